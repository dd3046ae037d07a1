// Bitmaps: device-independent pels (1, 4, 8 or 24 bits per pel with a colour
// table; rows bottom-up, each padded to 4 bytes), owned by handle, selected into
// memory presentation spaces and transferred between spaces.
//
// These are the in-memory forms of the platform's bitmap information headers.
// The byte forms that cross files are read and written by bitmap_format.h.
#pragma once

#include "platform/graphics/gpi.h"

/// One colour-table entry of the 1.x (12-byte header) form.
struct RGB {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
};

/// One colour-table entry of the 2.0 (16..64-byte header) form.
struct RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
};

constexpr ULONG BITMAP_MAX_COLORS = 256;

/// The 12-byte header form (cbFix = 12).
struct BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

/// The 12-byte header with its colour table (2^cBitCount entries are used).
struct BITMAPINFO {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
    RGB argbColor[BITMAP_MAX_COLORS];
};
using PBITMAPINFO = BITMAPINFO*;

constexpr ULONG BCA_UNCOMP = 0;
constexpr ULONG BCA_RLE8 = 1;
constexpr ULONG BCA_RLE4 = 2;
constexpr ULONG BCA_RLE24 = 4;

/// The long header form (cbFix 16 to 64; fields beyond cbFix are taken as 0).
struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

/// The long header with its colour table. cclrUsed 0 means 2^cBitCount entries.
struct BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[BITMAP_MAX_COLORS];
};
using PBITMAPINFO2 = BITMAPINFO2*;

/// Bytes of one scan line: ((bits * width + 31) / 32) * 4.
constexpr ULONG BitmapLineBytes(ULONG bitCount, ULONG width) {
    return static_cast<ULONG>(((static_cast<std::uint64_t>(bitCount) * width + 31) / 32) * 4);
}

constexpr ULONG CBM_INIT = 0x0004;  ///< initialise the bitmap from the given bits

/// Creates a bitmap of the header's size and bit count (1, 4, 8 or 24; 2 is
/// taken as 4). With CBM_INIT the bits (described by info, which carries the
/// colour table) initialise it; without, every pel is 0 (index 0; black at 24 bits).
/// hps may be NULLHANDLE. The bitmap's own colour table is info's table when
/// info has the same bit count, else the standard table of that bit count.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* bits,
                        const BITMAPINFO2* info);
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER* header, ULONG options, const BYTE* bits,
                        const BITMAPINFO* info);
/// Fails while the bitmap is selected into a presentation space.
BOOL GpiDeleteBitmap(HBITMAP hbm);
/// A 24-bit bitmap from bitmap resource id of module hmod (0: the program; see
/// platform/kernel/resources.h), stretched to cx x cy pels unless they are 0.
/// GPI_ERROR (0) when the module has no such bitmap or it does not decode.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG cx, LONG cy);
/// Selects a bitmap into a memory presentation space (NULLHANDLE deselects);
/// returns the previously selected bitmap (NULLHANDLE for none) or HBM_ERROR.
/// A bitmap can be selected into one space at a time.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
/// The bitmap selected into a memory space, NULLHANDLE for none.
HBITMAP GpiQueryBitmapHandle(HPS hps);

BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER header);
/// Fills header->cbFix bytes' worth of fields (16 to 64); cbFix must be set.
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header);
/// Width and height (cx, cy) of a bitmap.
BOOL GpiQueryBitmapDimension(HBITMAP hbm, PSIZEL size);

/// Sets scan lines [start, start + count) of the bitmap selected into hps from
/// bits in info's format (bit count, colour table); the engine converts to the
/// bitmap's own format (nearest colour of its table when reducing). Returns
/// the number of lines set, GPI_ALTERROR on failure.
LONG GpiSetBitmapBits(HPS hps, LONG start, LONG count, const BYTE* bits, const BITMAPINFO2* info);
/// Reads scan lines at info->cBitCount (1, 4, 8 or 24; cx and cy are filled
/// in). For fewer than 24 bits the colour table used is stored in info: the
/// bitmap's own table when the bit count equals its own, else the standard
/// table of that bit count (nearest colour of it is chosen per pel). bits may
/// be null to query only the header and table. Returns lines read or GPI_ALTERROR.
LONG GpiQueryBitmapBits(HPS hps, LONG start, LONG count, PBYTE bits, PBITMAPINFO2 info);

/// The standard colour table of a bit count (1: black, white; 4: the 16 PC
/// colours; 8: the 16 PC colours, a 6x6x6 cube and grey steps). Returns entries.
ULONG GpiStandardColorTable(ULONG bitCount, RGB2* table);

// --- Bit transfers ----------------------------------------------------------------
constexpr LONG ROP_SRCCOPY = 0x00CC;
constexpr LONG ROP_SRCPAINT = 0x00EE;
constexpr LONG ROP_SRCAND = 0x0088;
constexpr LONG ROP_SRCINVERT = 0x0066;
constexpr LONG ROP_NOTSRCCOPY = 0x0033;
constexpr LONG ROP_DSTINVERT = 0x0055;
constexpr LONG ROP_ZERO = 0x0000;
constexpr LONG ROP_ONE = 0x00FF;
constexpr LONG ROP_PATCOPY = 0x00F0;

constexpr LONG BBO_OR = 0;      ///< keep set pels when shrinking (row/column OR)
constexpr LONG BBO_AND = 1;     ///< keep clear pels when shrinking
constexpr LONG BBO_IGNORE = 2;  ///< eliminate rows and columns when shrinking

/// Transfers pels. count 3: target rectangle (lower left, upper right; both
/// included) and source lower left, no stretching. count 4: target rectangle
/// (inclusive) and source rectangle (lower left inclusive, upper right
/// exclusive), stretched or compressed: the target pel at (x, y) takes source
/// pel (x * sw / tw, y * sh / th), so shrinking eliminates rows and columns.
/// Returns GPI_OK or GPI_ERROR.
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);
/// Transfers a bitmap that need not be selected anywhere; same point rules.
LONG GpiWCBitBlt(HPS target, HBITMAP source, LONG count, const POINTL* points, LONG rop,
                 ULONG options);
