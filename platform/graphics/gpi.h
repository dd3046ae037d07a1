// The graphics engine: presentation spaces, colours, lines, boxes, text, pels,
// bitmaps, bit transfers, the view matrix and boundary accumulation.
//
// Coordinates are the platform's: pels, origin at the lower-left corner, y up,
// both end points of a line and both corners of a box included. Handles are
// small integers owned by the engine; every call is thread-safe. Calls return
// the platform's results: BOOL TRUE/FALSE, a LONG with GPI_ERROR (0) on
// failure, or a handle with NULLHANDLE (0) on failure.
#pragma once

#include "platform/kernel/types.h"

#ifndef NULLHANDLE
#define NULLHANDLE 0
#endif

using LHANDLE = ULONG;
using HPS = LHANDLE;      ///< presentation space
using HDC = LHANDLE;      ///< device context
using HBITMAP = LHANDLE;  ///< bitmap
using HMF = LHANDLE;      ///< metafile
using PHPS = HPS*;
using PHBITMAP = HBITMAP*;
using COLOR = LONG;
using FIXED = LONG;  ///< 16.16 fixed point
using PLONG = LONG*;

constexpr FIXED MAKEFIXED(LONG intPart, ULONG fraction) {
    return static_cast<FIXED>((static_cast<ULONG>(intPart) << 16) | (fraction & 0xFFFFu));
}

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};
using PSIZEL = SIZEL*;

/// Transform: device = world * M (row vector), translation in lM31, lM32.
struct MATRIXLF {
    FIXED fxM11;
    FIXED fxM12;
    LONG lM13;
    FIXED fxM21;
    FIXED fxM22;
    LONG lM23;
    LONG lM31;
    LONG lM32;
    LONG lM33;
};
using PMATRIXLF = MATRIXLF*;

// --- Results -----------------------------------------------------------------
constexpr LONG GPI_ERROR = 0;
constexpr LONG GPI_OK = 1;
constexpr LONG GPI_ALTERROR = -1;
constexpr LONG GPI_HITS = 2;
constexpr HBITMAP HBM_ERROR = 0xFFFFFFFFu;

// --- Colour indexes ------------------------------------------------------------
constexpr LONG CLR_ERROR = -255;
constexpr LONG CLR_NOINDEX = -254;  ///< the pel's colour has no index in the table
constexpr LONG CLR_FALSE = -5;
constexpr LONG CLR_TRUE = -4;
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;  ///< white in the default table
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;  ///< black in the default table
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;

// RGB values: 0x00RRGGBB.
constexpr LONG RGB_BLACK = 0x000000;
constexpr LONG RGB_WHITE = 0xFFFFFF;
constexpr LONG RGB_ERROR = -255;

// System colours (answered from the desktop's palette).
constexpr LONG SYSCLR_HELPHILITE = -10;
constexpr LONG SYSCLR_HELPTEXT = -11;
constexpr LONG SYSCLR_HELPBACKGROUND = -12;
constexpr LONG SYSCLR_APPWORKSPACE = -13;
constexpr LONG SYSCLR_INACTIVEBORDER = -14;
constexpr LONG SYSCLR_ACTIVEBORDER = -15;
constexpr LONG SYSCLR_TITLETEXT = -16;
constexpr LONG SYSCLR_WINDOWTEXT = -17;
constexpr LONG SYSCLR_MENUTEXT = -18;
constexpr LONG SYSCLR_WINDOWFRAME = -19;
constexpr LONG SYSCLR_WINDOW = -20;
constexpr LONG SYSCLR_MENU = -21;
constexpr LONG SYSCLR_INACTIVETITLE = -22;
constexpr LONG SYSCLR_ACTIVETITLE = -23;
constexpr LONG SYSCLR_BACKGROUND = -24;
constexpr LONG SYSCLR_SCROLLBAR = -25;
constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
constexpr LONG SYSCLR_OUTPUTTEXT = -27;
constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
constexpr LONG SYSCLR_ACTIVETITLETEXTBGND = -30;
constexpr LONG SYSCLR_INACTIVETITLETEXTBGND = -31;
constexpr LONG SYSCLR_HILITEBACKGROUND = -32;
constexpr LONG SYSCLR_HILITEFOREGROUND = -33;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
constexpr LONG SYSCLR_ICONTEXT = -35;
constexpr LONG SYSCLR_SHADOW = -36;
constexpr LONG SYSCLR_BUTTONDEFAULT = -38;
constexpr LONG SYSCLR_BUTTONDARK = -39;
constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
constexpr LONG SYSCLR_BUTTONLIGHT = -41;
constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
constexpr LONG SYSCLR_PAGEBACKGROUND = -43;
constexpr LONG SYSCLR_MENUHILITEBGND = -44;
constexpr LONG SYSCLR_MENUHILITE = -45;
constexpr LONG SYSCLR_MENUDISABLEDTEXT = -46;
constexpr LONG SYSCLR_ENTRYFIELD = -47;
constexpr LONG SYSCLR_SHADOWTEXT = -48;
constexpr LONG SYSCLR_CSYSMAX = 41;

/// RGB value of a colour index (CLR_*, SYSCLR_*) in the default table.
LONG GpiDefaultColorRGB(LONG index);

// --- Logical colour table -----------------------------------------------------
constexpr ULONG LCOL_RESET = 0x0001;
constexpr ULONG LCOL_REALIZABLE = 0x0002;
constexpr ULONG LCOL_PURECOLOR = 0x0004;
constexpr LONG LCOLF_DEFAULT = 0;
constexpr LONG LCOLF_INDRGB = 1;     ///< table: pairs of index, RGB
constexpr LONG LCOLF_CONSECRGB = 2;  ///< table: RGB values from start on
constexpr LONG LCOLF_RGB = 3;        ///< RGB mode: colours are RGB values
constexpr LONG LCOLF_PALETTE = 4;

/// LCOLF_RGB switches the space to RGB mode; LCOLF_DEFAULT (with LCOL_RESET)
/// back to the 16-colour default table; the other formats load table entries.
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table);
/// LCOLF_RGB while in RGB mode, else LCOLF_CONSECRGB / LCOLF_DEFAULT; GPI_ALTERROR on a bad PS.
LONG GpiQueryColorData(HPS hps, LONG count, PLONG data);
/// RGB value of an index in the space's table (in RGB mode: the index itself).
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG index);
/// Index of the nearest table colour to an RGB value.
LONG GpiQueryColorIndex(HPS hps, ULONG options, LONG rgb);

// --- Presentation spaces -----------------------------------------------------
constexpr ULONG PU_ARBITRARY = 0x0004;
constexpr ULONG PU_PELS = 0x0008;
constexpr ULONG PU_LOMETRIC = 0x000C;
constexpr ULONG GPIF_DEFAULT = 0x0000;
constexpr ULONG GPIF_LONG = 0x0100;
constexpr ULONG GPIT_NORMAL = 0x0000;
constexpr ULONG GPIT_MICRO = 0x1000;
constexpr ULONG GPIA_NOASSOC = 0x0000;
constexpr ULONG GPIA_ASSOC = 0x4000;

/// A presentation space of the given size (0 x 0: the device's size) on a
/// device context (memory, printer, metafile, information); with GPIA_ASSOC
/// the space is associated with hdc. NULLHANDLE on failure.
HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* size, ULONG options);
BOOL GpiDestroyPS(HPS hps);
/// Associates the space with a device context (NULLHANDLE dissociates).
BOOL GpiAssociate(HPS hps, HDC hdc);
HDC GpiQueryDevice(HPS hps);
/// Size of the space in pels.
BOOL GpiQueryPS(HPS hps, PSIZEL size);
/// Resets colours, mix, position, font and matrix to their defaults.
constexpr ULONG GRES_ATTRS = 0x0001;
constexpr ULONG GRES_ALL = 0x0004;
BOOL GpiResetPS(HPS hps, ULONG options);

// --- Attributes ----------------------------------------------------------------
BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG color);
LONG GpiQueryBackColor(HPS hps);

constexpr LONG FM_DEFAULT = 0;
constexpr LONG FM_OVERPAINT = 2;
constexpr LONG FM_XOR = 4;
constexpr LONG FM_INVERT = 10;  ///< invert the destination
constexpr LONG FM_LEAVEALONE = 5;
BOOL GpiSetMix(HPS hps, LONG mix);
LONG GpiQueryMix(HPS hps);
constexpr LONG BM_DEFAULT = 0;
constexpr LONG BM_OVERPAINT = 2;
constexpr LONG BM_LEAVEALONE = 5;
/// BM_OVERPAINT fills the character box of text with the back colour.
BOOL GpiSetBackMix(HPS hps, LONG mix);
LONG GpiQueryBackMix(HPS hps);

constexpr LONG LINETYPE_DEFAULT = 0;
constexpr LONG LINETYPE_DOT = 1;
constexpr LONG LINETYPE_SHORTDASH = 2;
constexpr LONG LINETYPE_SOLID = 7;
constexpr LONG LINETYPE_INVISIBLE = 8;
BOOL GpiSetLineType(HPS hps, LONG lineType);

// --- Drawing -------------------------------------------------------------------
BOOL GpiMove(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL point);
/// Line from the current position to point (both included); point becomes current.
LONG GpiLine(HPS hps, const POINTL* point);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);

constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_OUTLINEFILL = 3;
/// Box from the current position to the opposite corner (both included).
/// Rounding is ignored: corners are square.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
/// Sets one pel in the current colour.
LONG GpiSetPel(HPS hps, const POINTL* point);
/// Colour of a pel: an index of the space's table (CLR_NOINDEX when the colour
/// has none), or an RGB value in RGB mode; CLR_ERROR outside the space or for a
/// space without readable pels.
LONG GpiQueryPel(HPS hps, const POINTL* point);
/// Fills the rectangle (xRight and yTop excluded, as a window rectangle) with a colour.
BOOL GpiFillRect(HPS hps, const RECTL* rect, LONG color);
/// Fills the whole space with CLR_BACKGROUND (white in the default table).
BOOL GpiErase(HPS hps);

// --- Text ----------------------------------------------------------------------
/// Strings are single-byte characters of the current code page (437 or 850).
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text);
LONG GpiCharString(HPS hps, LONG count, PCSZ text);

constexpr LONG FACESIZE = 32;
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
};
using PFONTMETRICS = FONTMETRICS*;
constexpr USHORT FM_TYPE_FIXED = 0x0001;

/// Metrics of the space's current font (the system proportional font unless
/// GpiSetFont chose another). count: bytes of *metrics to fill.
BOOL GpiQueryFontMetrics(HPS hps, LONG count, PFONTMETRICS metrics);
/// Chooses the space's font by family name and size in points (0: default);
/// fixed pitch when the family is "System Monospaced" or a monospaced family.
BOOL GpiSetFont(HPS hps, PCSZ family, LONG pointSize);
constexpr LONG TXTBOX_TOPLEFT = 0;
constexpr LONG TXTBOX_BOTTOMLEFT = 1;
constexpr LONG TXTBOX_TOPRIGHT = 2;
constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
constexpr LONG TXTBOX_CONCAT = 4;  ///< where the next string would start
constexpr LONG TXTBOX_COUNT = 5;
/// Corners of a string's box relative to its start point on the baseline.
BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG points, PPOINTL box);
/// Width and height of a string in the current font.
BOOL GpiQueryTextSize(HPS hps, LONG count, PCSZ text, PSIZEL size);

// --- View matrix ------------------------------------------------------------------
constexpr LONG TRANSFORM_REPLACE = 0;
constexpr LONG TRANSFORM_ADD = 1;
constexpr LONG TRANSFORM_PREEMPT = 2;
/// The default view matrix maps world to device coordinates (scale and
/// translation are honoured; rotation and shear terms are applied too).
BOOL GpiSetDefaultViewMatrix(HPS hps, LONG count, const MATRIXLF* matrix, LONG options);
BOOL GpiQueryDefaultViewMatrix(HPS hps, LONG count, PMATRIXLF matrix);
/// Matrix helpers: result = matrix then scale about centre / then translation.
BOOL GpiScale(HPS hps, PMATRIXLF matrix, LONG options, const FIXED* scale, const POINTL* centre);
BOOL GpiTranslate(HPS hps, PMATRIXLF matrix, LONG options, const POINTL* translation);

constexpr LONG CVTC_WORLD = 1;
constexpr LONG CVTC_MODEL = 2;
constexpr LONG CVTC_DEFAULTPAGE = 3;
constexpr LONG CVTC_PAGE = 4;
constexpr LONG CVTC_DEVICE = 5;
/// Converts points between world (= model = page) and device coordinates.
BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, PPOINTL points);

// --- Draw control and boundary accumulation -----------------------------------------
constexpr LONG DCTL_ERASE = 1;
constexpr LONG DCTL_DISPLAY = 2;
constexpr LONG DCTL_BOUNDARY = 3;
constexpr LONG DCTL_DYNAMIC = 4;
constexpr LONG DCTL_CORRELATE = 5;
constexpr LONG DCTL_OFF = 0;
constexpr LONG DCTL_ON = 1;
constexpr LONG DCTL_ERROR = -1;
BOOL GpiSetDrawControl(HPS hps, LONG control, LONG value);
LONG GpiQueryDrawControl(HPS hps, LONG control);
/// Empties the accumulated boundary.
BOOL GpiResetBoundaryData(HPS hps);
/// Bounding box (world coordinates, inclusive) of what was drawn since the last
/// reset while accumulation was on; an empty boundary gives xLeft > xRight.
BOOL GpiQueryBoundaryData(HPS hps, PRECTL boundary);

#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"
#include "platform/graphics/metafile.h"
