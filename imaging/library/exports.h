// The 38 exports of the module "PAXEL16". Each is a C++ function of the
// library whose symbol is the export's name (_PXLINITIALIZE and so on);
// nothing else of the module is exported. Callers, the library itself
// included, reach them through the binding layer (imaging/shared/binding.h),
// which checks every handle before an export sees it.
#pragma once

#include "imaging/shared/pxl.h"

// The asm label replaces the mangled C++ name with the literal export name, and default visibility
// exports it even when the build hides symbols. A definition must see this declaration first, or
// it would be emitted under its mangled name.
#define PXL_EXPORT(symbol) __asm__(symbol) __attribute__((visibility("default")))

// Instance and errors.
ULONG ExpInitialize(HAB hab, PHIAB instance, HMODULE module) PXL_EXPORT("_PXLINITIALIZE");
BOOL ExpTerminate(HIAB instance) PXL_EXPORT("_PXLTERMINATE");
HAB ExpQueryHab(HIAB instance) PXL_EXPORT("_PXLQUERYHAB");
ULONG ExpQueryStatus(HIAB instance) PXL_EXPORT("_PXLQUERYSTATUS");
// The file dialog calls this after listing the formats and drops the result, so that the end of
// the enumeration is not left behind as an error.
ULONG ExpQueryErrorCode(HIAB instance) PXL_EXPORT("_PXLQUERYERRORCODE");
LONG ExpQueryErrorString(HIAB instance, PSZ buffer, USHORT size) PXL_EXPORT("_PXLQUERYERRORSTRING");
BOOL ExpSetErrorCode(HFORMAT format, USHORT code) PXL_EXPORT("_PXLSETERRORCODE");
HIAB ExpQueryHiab(HFORMAT format) PXL_EXPORT("_PXLQUERYHIAB");

// Formats and the registry.
BOOL ExpQueryUserPointer(HFORMAT format, PVOID* value) PXL_EXPORT("_PXLQUERYUSERPOINTER");
BOOL ExpSetUserPointer(HFORMAT format, PVOID value) PXL_EXPORT("_PXLSETUSERPOINTER");
ULONG ExpInstallHandler(HIAB instance, PCSZ library, USHORT install)
    PXL_EXPORT("_PXLINSTALLHANDLER");
LONG ExpQueryNumFormats(HIAB instance, USHORT mask) PXL_EXPORT("_PXLQUERYNUMFORMATS");
// The file dialog passes PXLFMT_LOADABLE or PXLFMT_SAVEABLE as the mask and takes a null result to
// mean that no format matches. A handle it gets is given back with ExpDestroyEnumFormat.
HENUMFORMAT ExpCreateEnumFormat(HIAB instance, USHORT mask) PXL_EXPORT("_PXLCREATEENUMFORMAT");
// Position 0 starts the walk and PXLENUM_NEXT continues it; the file dialog stops at the first
// null.
HFORMAT ExpQueryEnumFormat(HENUMFORMAT enumeration, SHORT position)
    PXL_EXPORT("_PXLQUERYENUMFORMAT");
BOOL ExpDestroyEnumFormat(HENUMFORMAT enumeration) PXL_EXPORT("_PXLDESTROYENUMFORMAT");
LONG ExpQueryFormatIndex(HFORMAT format) PXL_EXPORT("_PXLQUERYFORMATINDEX");
// The file dialog puts "*." or "." in front of szExtension itself, and shows szShortName in its
// list of formats.
BOOL ExpQueryFormatInfo(HFORMAT format, PFORMATINFO info) PXL_EXPORT("_PXLQUERYFORMATINFO");
// The file dialog uses this in three ways: PXLPROP_QUERY with a null buffer for the size,
// PXLPROP_QUERY with a block of that size to fill it, and PXLPROP_DIALOG to let the user edit a
// filled block. It takes a size of 0 or less as a format without properties.
LONG ExpQueryFormatProperties(HFORMAT format, PVOID buffer, USHORT action)
    PXL_EXPORT("_PXLQUERYFORMATPROPERTIES");

// Images.
HFORMAT ExpQueryFileFormat(HIAB instance, PCSZ fileName) PXL_EXPORT("_PXLQUERYFILEFORMAT");
HBITMAP ExpLoadImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter)
    PXL_EXPORT("_PXLLOADIMAGE");
HBITMAP ExpLoadImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter)
    PXL_EXPORT("_PXLLOADIMAGEASYNC");
BOOL ExpSaveImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties, HBITMAP bitmap)
    PXL_EXPORT("_PXLSAVEIMAGE");
BOOL ExpSaveImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties,
                       HBITMAP bitmap) PXL_EXPORT("_PXLSAVEIMAGEASYNC");
BOOL ExpPrintImage(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer)
    PXL_EXPORT("_PXLPRINTIMAGE");
BOOL ExpPrintImageAsync(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer)
    PXL_EXPORT("_PXLPRINTIMAGEASYNC");
// The pattern is a slot handle or the address of a pattern. A null settings pointer, an empty slot
// or a pattern of order 0 gives PXLERR_PARAMETER, and settings->darkness is clamped in place.
HBITMAP ExpDitherImage(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN pattern)
    PXL_EXPORT("_PXLDITHERIMAGE");
HBITMAP ExpDitherImageAsync(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN pattern)
    PXL_EXPORT("_PXLDITHERIMAGEASYNC");

// Dialogs.
ULONG ExpPrintDialog(HIAB instance, HWND parent, HWND owner, PPXLPRINTSETTINGS settings)
    PXL_EXPORT("_PXLPRINTDIALOG");
// Returns 1 when a file was chosen, with the name, format and properties stored in settings, and 0
// otherwise. The properties are null or a segment of their own, which the dialog leaves to the
// caller.
ULONG ExpFileDialog(HIAB instance, HWND parent, HWND owner, PPXLFILEDLG settings)
    PXL_EXPORT("_PXLFILEDIALOG");

// Reserved.
HBITMAP ExpHalftoneImage(HIAB instance, HBITMAP bitmap) PXL_EXPORT("_PXLHALFTONEIMAGE");
HBITMAP ExpSmoothImage(HIAB instance, HBITMAP bitmap) PXL_EXPORT("_PXLSMOOTHIMAGE");
HCOLORMAP ExpCreateColorMap(HIAB instance, USHORT a, USHORT b, USHORT c, USHORT d, USHORT e)
    PXL_EXPORT("_PXLCREATECOLORMAP");
ULONG ExpMapImageColors(ULONG value, HCOLORMAP colorMap) PXL_EXPORT("_PXLMAPIMAGECOLORS");
BOOL ExpDestroyColorMap(HCOLORMAP colorMap) PXL_EXPORT("_PXLDESTROYCOLORMAP");

// Log.
HLOG ExpOpenLog(HIAB instance, PCSZ streamName) PXL_EXPORT("_PXLOPENLOG");
BOOL ExpWriteLog(HLOG log, const void* data, USHORT length, USHORT reserved, USHORT flags)
    PXL_EXPORT("_PXLWRITELOG");
BOOL ExpCloseLog(HLOG log) PXL_EXPORT("_PXLCLOSELOG");
BOOL ExpQueryLogFile(HIAB instance, PSZ buffer, USHORT size) PXL_EXPORT("_PXLQUERYLOGFILE");
