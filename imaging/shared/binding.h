// The binding layer: one procedure per export of the imaging library, which
// no deliverable links to. PxlInitialize loads the module "PAXEL16" by name;
// every other procedure checks the type of its handle (null, wrong, freed and
// unreadable handles are refused with the failure value, calling nothing),
// resolves the export by name through the module handle kept in the instance
// and calls it with the same arguments. A failed resolution stores
// 0xFF00F00F in the instance. Flag PXLF_BINDING is set while the outermost
// call through the layer runs on an instance.
//
// Each procedure is the export's name in mixed case: PxlQueryStatus calls
// _PXLQUERYSTATUS.
#pragma once

#include "imaging/shared/pxl.h"

// Instance and errors. Failure values: 0, or -1 where noted.
/// Loads "PAXEL16" and creates an instance; 0xFF00F00F when the module or the
/// export cannot be found. The module stays loaded until PxlTerminate.
ULONG PxlInitialize(HAB hab, PHIAB instance);
BOOL PxlTerminate(HIAB instance);
HAB PxlQueryHab(HIAB instance);
ULONG PxlQueryStatus(HIAB instance);                               ///< -1 on failure
ULONG PxlQueryErrorCode(HIAB instance);                            ///< -1 on failure
LONG PxlQueryErrorString(HIAB instance, PSZ buffer, USHORT size);  ///< -1 on failure
BOOL PxlSetErrorCode(HFORMAT format, USHORT code);
HIAB PxlQueryHiab(HFORMAT format);

// Formats and the registry.
BOOL PxlQueryUserPointer(HFORMAT format, PVOID* value);
BOOL PxlSetUserPointer(HFORMAT format, PVOID value);
ULONG PxlInstallHandler(HIAB instance, PCSZ library, USHORT install);
LONG PxlQueryNumFormats(HIAB instance, USHORT mask);  ///< -1 on failure
HENUMFORMAT PxlCreateEnumFormat(HIAB instance, USHORT mask);
HFORMAT PxlQueryEnumFormat(HENUMFORMAT enumeration, SHORT position);
BOOL PxlDestroyEnumFormat(HENUMFORMAT enumeration);
LONG PxlQueryFormatIndex(HFORMAT format);  ///< -1 on failure
BOOL PxlQueryFormatInfo(HFORMAT format, PFORMATINFO info);
LONG PxlQueryFormatProperties(HFORMAT format, PVOID buffer, USHORT action);  ///< -1 on failure

// Images. The caller owns every bitmap it receives.
HFORMAT PxlQueryFileFormat(HIAB instance, PCSZ fileName);
HBITMAP PxlLoadImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter);
HBITMAP PxlLoadImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter);
BOOL PxlSaveImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties, HBITMAP bitmap);
BOOL PxlSaveImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties,
                       HBITMAP bitmap);
BOOL PxlPrintImage(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer);
BOOL PxlPrintImageAsync(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer);
HBITMAP PxlDitherImage(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN pattern);
HBITMAP PxlDitherImageAsync(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN pattern);

// Dialogs.
ULONG PxlPrintDialog(HIAB instance, HWND parent, HWND owner, PPXLPRINTSETTINGS settings);
ULONG PxlFileDialog(HIAB instance, HWND parent, HWND owner, PPXLFILEDLG settings);

// Reserved: they do nothing and return 0.
HBITMAP PxlHalftoneImage(HIAB instance, HBITMAP bitmap);
HBITMAP PxlSmoothImage(HIAB instance, HBITMAP bitmap);
HCOLORMAP PxlCreateColorMap(HIAB instance, USHORT a, USHORT b, USHORT c, USHORT d, USHORT e);
ULONG PxlMapImageColors(ULONG value, HCOLORMAP colorMap);
BOOL PxlDestroyColorMap(HCOLORMAP colorMap);

// Log.
HLOG PxlOpenLog(HIAB instance, PCSZ streamName);
BOOL PxlWriteLog(HLOG log, const void* data, USHORT length, USHORT reserved, USHORT flags);
BOOL PxlCloseLog(HLOG log);
BOOL PxlQueryLogFile(HIAB instance, PSZ buffer, USHORT size);
