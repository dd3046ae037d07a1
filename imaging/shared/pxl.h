// The imaging family's interface: handles and the records behind them, error
// codes, status words, the format handler interface and the records the
// exports exchange. Shared by the imaging library, its handler libraries, the
// installer and every client, which reach the library through binding.h.
//
// Every record the library hands out starts with a 16-bit type and the
// signature 0x1126; a handle is the record's address. Pointers, handles and
// procedure addresses are native; text fields keep their sizes.
#pragma once

#include "platform/graphics/dev.h"
#include "platform/graphics/gpi.h"
#include "platform/kernel/types.h"
#include "platform/window/wintypes.h"

// --- Records and handles --------------------------------------------------------------
constexpr USHORT PXL_SIGNATURE = 0x1126;
constexpr USHORT PXLT_INSTANCE = 1;
constexpr USHORT PXLT_FORMAT = 2;
constexpr USHORT PXLT_ENUMFORMAT = 3;
constexpr USHORT PXLT_LOG = 4;
constexpr USHORT PXLT_COLORMAP = 5;

struct PXLINSTANCE;
struct PXLFORMAT;
struct PXLENUMFORMAT;
struct PXLLOG;
struct PXLCOLORMAP;
using HIAB = PXLINSTANCE*;           ///< instance of a caller
using HFORMAT = PXLFORMAT*;          ///< one format of one handler library
using HENUMFORMAT = PXLENUMFORMAT*;  ///< enumeration of formats
using HLOG = PXLLOG*;                ///< log stream
using HCOLORMAP = PXLCOLORMAP*;      ///< reserved: no export creates one
using PHIAB = HIAB*;

struct POOL;
using HPOOL = POOL*;  ///< memory pool (pool.h)

// --- Error codes ----------------------------------------------------------------------
// A 32-bit error: low word the code, high word PXLERR_OWN for the library's
// own codes or the index of the format whose handler set it.
constexpr ULONG PXLERR_OWN = 0xFF000000u;
constexpr ULONG PxlOwnError(USHORT code) {
    return PXLERR_OWN | code;
}

constexpr USHORT PXLERR_NONE = 0xF000;
constexpr USHORT PXLERR_NOTSUPPORTED = 0xF001;
constexpr USHORT PXLERR_LOAD = 0xF002;
constexpr USHORT PXLERR_SAVE = 0xF003;
constexpr USHORT PXLERR_PRINT = 0xF004;
constexpr USHORT PXLERR_NOFORMATS = 0xF005;
constexpr USHORT PXLERR_NOMEMORY = 0xF006;
constexpr USHORT PXLERR_UNRECOGNIZED = 0xF007;
constexpr USHORT PXLERR_DISK = 0xF008;
constexpr USHORT PXLERR_PARAMETER = 0xF009;
constexpr USHORT PXLERR_INIT = 0xF00A;
constexpr USHORT PXLERR_BITMAP = 0xF00B;
constexpr USHORT PXLERR_DEVICECONTEXT = 0xF00C;
constexpr USHORT PXLERR_PRESSPACE = 0xF00D;
constexpr USHORT PXLERR_CREATEBITMAP = 0xF00E;
constexpr USHORT PXLERR_RESOLVE = 0xF00F;
constexpr USHORT PXLERR_MONOCHROME = 0xF010;
constexpr USHORT PXLERR_INTERNAL = 0xFFFE;
constexpr USHORT PXLERR_GENERAL = 0xFFFF;

// Results of _PXLINSTALLHANDLER (with high word PXLERR_OWN).
constexpr USHORT PXLINST_ALREADY = 0xE001;
constexpr USHORT PXLINST_NOTINSTALLED = 0xE002;
constexpr USHORT PXLINST_PERIOD = 0xE003;
constexpr USHORT PXLINST_NOFORMATS = 0xE004;
constexpr USHORT PXLINST_INTERNAL = 0xE005;

// Strings of the library's dialogs: message n, caption n + PXLSTR_CAPTION.
constexpr USHORT PXLSTR_DETERMINE = 0;  ///< "(Determine the file format)"
constexpr USHORT PXLSTR_NOMEMORY = 1;
constexpr USHORT PXLSTR_INVALIDDISK = 2;
constexpr USHORT PXLSTR_NOPRINTERS = 3;
constexpr USHORT PXLSTR_CAPTION = 0x1000;

// --- Status word (_PXLQUERYSTATUS: status low, flags high) -----------------------------
constexpr USHORT PXLS_LOADING = 0x0001;
constexpr USHORT PXLS_SAVING = 0x0002;
constexpr USHORT PXLS_PRINTING = 0x0004;
constexpr USHORT PXLF_BINDING = 0x1000;       ///< a call through the binding layer runs
constexpr USHORT PXLF_HANDLER = 0x2000;       ///< a handler's procedure runs
constexpr USHORT PXLF_PAGECLASS = 0x4000;     ///< the print dialog's page class is registered
constexpr USHORT PXLF_HANDLERERROR = 0x8000;  ///< the error was set by a handler

// --- Format handler interface ----------------------------------------------------------
constexpr USHORT PXLFMT_LOADABLE = 0x0001;
constexpr USHORT PXLFMT_SAVEABLE = 0x0002;
constexpr USHORT PXLFMT_COMPOSITE = 0x0004;
constexpr USHORT PXLFMT_RASTER = 0x0008;

/// What _PXLQUERYFORMATINFO copies out (646 bytes of text and numbers).
struct FORMATINFO {
    CHAR szShortName[64];     ///< shown in format lists
    CHAR szDescription[256];  ///< one line
    CHAR szAuthor[256];
    CHAR szExtension[64];  ///< default file extension without dot ("BMP")
    USHORT usVersionMajor;
    USHORT usVersionMinor;  ///< shown with two digits: 1.00
    USHORT fsProperties;    ///< PXLFMT_*
};
using PFORMATINFO = FORMATINFO*;

// Handler procedures. A file handle is open and positioned at offset 0.
using PFNPXLINIT = BOOL (*)(HFORMAT format);  ///< result ignored
using PFNPXLTERM = BOOL (*)(HFORMAT format);  ///< result ignored
using PFNPXLRECOGNIZE = BOOL (*)(HFORMAT format, HFILE file);
using PFNPXLLOAD = HBITMAP (*)(HFORMAT format, HFILE file, PVOID loadParameter);
/// The file is new and empty; the bitmap is left untouched.
using PFNPXLSAVE = BOOL (*)(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);
/// Null buffer: the size of the properties block (0 for none). Action
/// PXLPROP_QUERY fills the buffer, PXLPROP_DIALOG shows the handler's dialog.
using PFNPXLPROPERTIES = LONG (*)(HFORMAT format, PVOID buffer, USHORT action);
using PFNPXLERRORTEXT = BOOL (*)(HFORMAT format, USHORT code, PSZ buffer, USHORT size);
/// installed 1 after installation, 0 before removal; result ignored.
using PFNPXLINSTALL = BOOL (*)(HFORMAT format, USHORT installed);

constexpr USHORT PXLPROP_QUERY = 0;
constexpr USHORT PXLPROP_DIALOG = 1;
constexpr LONG PXLPROP_CANCELLED = -1;
constexpr LONG PXLPROP_DONE = -2;
constexpr LONG PXLPROP_FAILED = -3;

/// One entry of a handler library's table (PXLQUERYHANDLERINFO).
struct HANDLERENTRY {
    HMODULE hmod;  ///< 0 in the handler; the library stores the handler's module here
    FORMATINFO info;
    PFNPXLINIT pfnInitialize;
    PFNPXLTERM pfnTerminate;
    PFNPXLRECOGNIZE pfnRecognize;
    PFNPXLLOAD pfnLoad;
    PFNPXLSAVE pfnSave;
    PFNPXLPROPERTIES pfnProperties;
    PFNPXLERRORTEXT pfnErrorText;
    PFNPXLINSTALL pfnInstallNotify;
};
using PHANDLERENTRY = HANDLERENTRY*;

/// A handler library's one export: stores its table's address, returns the count.
using PFNPXLQUERYHANDLERINFO = USHORT (*)(HANDLERENTRY** table);
constexpr const char* PXL_HANDLER_EXPORT = "PXLQUERYHANDLERINFO";

// --- The records ---------------------------------------------------------------------
constexpr USHORT PXL_MAX_FORMATS = 256;
constexpr USHORT PXL_DITHER_SLOTS = 12;

/// Instance record (type 1): one per caller of _PXLINITIALIZE.
struct PXLINSTANCE {
    USHORT type;
    USHORT signature;
    HMODULE module;  ///< "PAXEL16"; the binding layer resolves through it
    HAB hab;
    USHORT status;  ///< PXLS_*
    USHORT flags;   ///< PXLF_*
    ULONG error;
    HPOOL formatPool;
    HPOOL generalPool;  ///< enumerations, logs, dialog data, buffers, dither patterns
    USHORT formatCount;
    HFORMAT formats[PXL_MAX_FORMATS];          ///< in registration order
    USHORT* ditherPatterns[PXL_DITHER_SLOTS];  ///< order N, then N x N thresholds; null: none
};

/// Format record (type 2), from the instance's format pool.
struct PXLFORMAT {
    USHORT type;
    USHORT signature;
    HIAB instance;
    HANDLERENTRY entry;  ///< copy of the handler's entry, hmod filled in
    PVOID userPointer;   ///< the handler's own (_PXLSETUSERPOINTER)
};

/// Enumeration record (type 3), from the general pool.
struct PXLENUMFORMAT {
    USHORT type;
    USHORT signature;
    HIAB instance;
    USHORT count;
    USHORT position;
    HFORMAT formats[PXL_MAX_FORMATS];  ///< the first count used
};

constexpr SHORT PXLENUM_NEXT = -1;
constexpr SHORT PXLENUM_CURRENT = -2;
constexpr SHORT PXLENUM_PREVIOUS = -3;

/// Log record (type 4), from the general pool.
struct PXLLOG {
    USHORT type;
    USHORT signature;
    HIAB instance;
    HFILE file;
    CHAR name[9];  ///< stream name: up to 8 characters
    HSEM lock;     ///< "\SEM\PAXEL\LOG": one entry at a time among all writers
};

constexpr USHORT PXLLOG_HEX = 0x0001;        ///< write the data as a hexadecimal dump
constexpr USHORT PXLLOG_TIMESTAMP = 0x0002;  ///< prefix the entry with date and time

/// Colour map (type 5): reserved, never created.
struct PXLCOLORMAP {
    USHORT type;
    USHORT signature;
    HIAB instance;
};

// --- Dithering ---------------------------------------------------------------------
/// A dither pattern: order N, then N x N thresholds row by row (in memory and
/// in the profile entry "Dither patterns", as little-endian 16-bit words).
/// A pattern handle is a pattern's address or a predefined pattern:
/// 0xFFFF0000 + n names slot n (0 to 11) of the instance.
using PXLPATTERN = ULONG_PTR;
constexpr PXLPATTERN PxlPredefinedPattern(USHORT slot) {
    return 0xFFFF0000u | slot;
}

struct PXLDITHER {
    FIXED scale;    ///< 16.16 factor for width and height (0x00010000 = 1.0)
    LONG darkness;  ///< 1 much lighter .. 5 much darker; 3 leaves intensities unchanged
};
using PPXLDITHER = PXLDITHER*;

// --- Printing and file dialog --------------------------------------------------------
/// One defined printer, filled by the print dialog from the profile.
struct PXLPRINTER {
    CHAR szPrinterName[64];  ///< key in "VX_SPOOLER_PRINTER"
    CHAR szQueueName[64];
    CHAR szDriverName[64];
    CHAR szDeviceName[64];
    CHAR szPortName[8];
    PDRIVDATA pJobProperties;  ///< null until queried
    CHAR szDocumentName[256];
    CHAR szComment[256];
    CHAR szFileName[260];  ///< output file; empty for queued output
};
using PPXLPRINTER = PXLPRINTER*;

struct PXLPRINTSETTINGS {
    USHORT usHelpPanel;  ///< 0 disables Help
    HBITMAP bitmap;      ///< previewed on the page miniature
    RECTL placement;     ///< device pels, inclusive; set by the dialog
    PXLPRINTER printer;  ///< set by the dialog
};
using PPXLPRINTSETTINGS = PXLPRINTSETTINGS*;

struct PXLFILEDLG {
    USHORT usHelpPanel;    ///< 0 disables Help
    USHORT fOpen;          ///< nonzero: open (loadable formats); 0: save
    CHAR szFileName[256];  ///< in: name or pattern; out: full path
    HFORMAT format;        ///< out: null for "(Determine the file format)"
    PVOID properties;      ///< out: properties block owned by the caller, or null
};
using PPXLFILEDLG = PXLFILEDLG*;
