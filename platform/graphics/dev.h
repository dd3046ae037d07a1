// Device contexts: memory, information, queued (printer), direct (printer to a
// file), metafile; their capabilities and the escapes that frame print jobs.
#pragma once

#include "platform/graphics/gpi.h"

constexpr LONG OD_QUEUED = 2;    ///< a printer through the spooler
constexpr LONG OD_DIRECT = 5;    ///< a printer written straight to a file
constexpr LONG OD_INFO = 6;      ///< information only (page size, colours)
constexpr LONG OD_METAFILE = 7;  ///< records into a metafile
constexpr LONG OD_MEMORY = 8;    ///< bitmaps

/// The driver's job-property block: options passed to the printer (CUPS options
/// as "name=value" lines, NUL-terminated), preceded by its total size.
constexpr ULONG DRIVDATA_OPTIONS_MAX = 1024;
struct DRIVDATA {
    LONG cb;  ///< size of the whole block
    LONG lVersion;
    CHAR szDeviceName[32];
    CHAR abGeneralData[DRIVDATA_OPTIONS_MAX];
};
using PDRIVDATA = DRIVDATA*;

/// The device-open data, in the platform's order. Unused trailing fields are
/// given by the count passed to DevOpenDC.
struct DEVOPENSTRUC {
    PCSZ pszLogAddress;  ///< queue name (queued), file name (direct)
    PCSZ pszDriverName;
    const DRIVDATA* pdriv;
    PCSZ pszDataType;  ///< "VX_Q_RAW" (bytes passed through) or "VX_Q_STD" (drawing)
    PCSZ pszComment;
    PCSZ pszQueueProcName;
    PCSZ pszQueueProcParams;  ///< "COP=n" copies, "COL=C" colour
    PCSZ pszSpoolerParams;
    PCSZ pszNetworkParams;
};
using PDEVOPENSTRUC = DEVOPENSTRUC*;

/// Opens a device context. token is "*" or a printer name; count is the number
/// of DEVOPENSTRUC fields given; hdcComp is ignored (memory contexts are
/// compatible with every device). NULLHANDLE (DEV_ERROR) on failure.
HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, const DEVOPENSTRUC* data, HDC hdcComp);
/// Closes a device context. A metafile context yields its metafile (HMF);
/// others return DEV_OK (1); DEV_ERROR (0) on failure. A printer context with a
/// document still open aborts it.
HMF DevCloseDC(HDC hdc);

constexpr LONG DEV_ERROR = 0;
constexpr LONG DEV_OK = 1;
constexpr LONG DEVESC_ERROR = -1;
constexpr LONG DEVESC_NOTIMPLEMENTED = 0;

// Capability indexes for DevQueryCaps.
constexpr LONG CAPS_FAMILY = 0;
constexpr LONG CAPS_IO_CAPS = 1;
constexpr LONG CAPS_TECHNOLOGY = 2;
constexpr LONG CAPS_DRIVER_VERSION = 3;
constexpr LONG CAPS_HEIGHT = 4;  ///< pels
constexpr LONG CAPS_WIDTH = 5;   ///< pels
constexpr LONG CAPS_HEIGHT_IN_CHARS = 6;
constexpr LONG CAPS_WIDTH_IN_CHARS = 7;
constexpr LONG CAPS_VERTICAL_RESOLUTION = 8;    ///< pels per metre
constexpr LONG CAPS_HORIZONTAL_RESOLUTION = 9;  ///< pels per metre
constexpr LONG CAPS_CHAR_HEIGHT = 10;
constexpr LONG CAPS_CHAR_WIDTH = 11;
constexpr LONG CAPS_SMALL_CHAR_HEIGHT = 12;
constexpr LONG CAPS_SMALL_CHAR_WIDTH = 13;
constexpr LONG CAPS_COLORS = 14;  ///< distinct colours
constexpr LONG CAPS_COLOR_PLANES = 15;
constexpr LONG CAPS_COLOR_BITCOUNT = 16;
constexpr LONG CAPS_COLOR_TABLE_SUPPORT = 17;
constexpr LONG CAPS_MOUSE_BUTTONS = 18;
constexpr LONG CAPS_FOREGROUND_MIX_SUPPORT = 19;
constexpr LONG CAPS_BACKGROUND_MIX_SUPPORT = 20;
constexpr LONG CAPS_VIO_LOADABLE_FONTS = 21;
constexpr LONG CAPS_WINDOW_BYTE_ALIGNMENT = 22;
constexpr LONG CAPS_BITMAP_FORMATS = 23;
constexpr LONG CAPS_RASTER_CAPS = 24;
constexpr LONG CAPS_MARKER_HEIGHT = 25;
constexpr LONG CAPS_MARKER_WIDTH = 26;
constexpr LONG CAPS_DEVICE_FONTS = 27;
constexpr LONG CAPS_GRAPHICS_SUBSET = 28;
constexpr LONG CAPS_GRAPHICS_VERSION = 29;
constexpr LONG CAPS_GRAPHICS_VECTOR_SUBSET = 30;
constexpr LONG CAPS_DEVICE_WINDOWING = 31;
constexpr LONG CAPS_ADDITIONAL_GRAPHICS = 32;
constexpr LONG CAPS_PHYS_COLORS = 33;
constexpr LONG CAPS_COLOR_INDEX = 34;
constexpr LONG CAPS_GRAPHICS_CHAR_WIDTH = 35;
constexpr LONG CAPS_GRAPHICS_CHAR_HEIGHT = 36;
constexpr LONG CAPS_HORIZONTAL_FONT_RES = 37;  ///< dots per inch
constexpr LONG CAPS_VERTICAL_FONT_RES = 38;    ///< dots per inch
constexpr LONG CAPS_DEVICE_FONT_SIM = 39;
constexpr LONG CAPS_LINEWIDTH_THICK = 40;
constexpr LONG CAPS_DEVICE_POLYSET_POINTS = 41;
constexpr LONG CAPS_COUNT = 42;

/// Fills count capabilities from index start. The display's (memory, window and
/// metafile contexts) come from the screen: width, height, 24-bit colour, font
/// resolution; a printer's from its page size at its resolution.
BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, PLONG array);
/// Capabilities of the display, for callers without a device context.
BOOL DevQueryDisplayCaps(LONG start, LONG count, PLONG array);

// Escapes.
constexpr LONG DEVESC_QUERYESCSUPPORT = 0;
constexpr LONG DEVESC_QUERYVIOCELLSIZES = 2;  ///< window contexts: VIOSIZECOUNT + VIOFONTCELLSIZEs
constexpr LONG DEVESC_STARTDOC = 8150;        ///< in: document name (bytes, NUL optional)
constexpr LONG DEVESC_ENDDOC = 8151;          ///< out: job id (ULONG) when there is room
constexpr LONG DEVESC_ABORTDOC = 8153;
constexpr LONG DEVESC_NEWFRAME = 16300;  ///< a new page of a drawn job
constexpr LONG DEVESC_RAWDATA = 16303;   ///< raw bytes of a "VX_Q_RAW" job

/// Output of DEVESC_QUERYVIOCELLSIZES: this header, then count cell sizes.
struct VIOSIZECOUNT {
    LONG maxcount;
    LONG count;
};
struct VIOFONTCELLSIZE {
    LONG cx;
    LONG cy;
};

/// Performs an escape. Returns DEV_OK, DEVESC_NOTIMPLEMENTED or DEVESC_ERROR.
LONG DevEscape(HDC hdc, LONG code, LONG inCount, const BYTE* inData, PLONG outCount, PBYTE outData);

constexpr ULONG DPDM_POSTJOBPROP = 0;  ///< show the job-properties dialog
constexpr ULONG DPDM_CHANGEPROP = 1;
constexpr ULONG DPDM_QUERYJOBPROP = 4;  ///< fill the block with the defaults, no dialog
/// The driver's job properties. drivData null: returns the size of the block.
/// Otherwise fills it (DPDM_QUERYJOBPROP: the printer's default options) and
/// returns DEV_OK; DPDM_POSTJOBPROP shows the options in a dialog when a GUI is
/// running (DEV_OK, or 2 when cancelled). DEV_ERROR on failure.
LONG DevPostDeviceModes(HAB hab, PDRIVDATA drivData, PCSZ driverName, PCSZ deviceName,
                        PCSZ logAddress, ULONG options);
