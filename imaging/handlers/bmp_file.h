// What the readers and writers of the bitmap formats share: the byte forms
// of the file header (14 bytes: type, size, hot spots, image offset), the
// short information header (12 bytes: size 12, 16-bit width and height,
// planes, bit count; colour entries of 3 bytes) and the long one (16 to 64
// bytes: 32-bit width and height, planes, bit count, then compression and
// the colours used; entries of 4 bytes), the search of bitmap arrays ("BA"
// headers of 14 bytes chained by the offset of the next one, each followed
// by a file and an information header), and the load of the bits.
#pragma once

#include <cstdint>

#include "imaging/handlers/file_io.h"
#include "imaging/shared/pxl.h"
#include "platform/graphics/bitmap.h"

constexpr USHORT kTypeBitmap = 0x4D42;  ///< "BM"
constexpr USHORT kTypeArray = 0x4142;   ///< "BA"
constexpr ULONG kFileHeaderBytes = 14;
constexpr ULONG kArrayHeaderBytes = 14;
constexpr ULONG kShortInfoBytes = 12;
constexpr ULONG kShortEntryBytes = 40;  ///< array header, file header, short information header
constexpr ULONG kLongEntryBytes = 92;   ///< the same with up to 64 bytes of long header

bool ValidBitCount(ULONG bits);
/// 2^bits entries below 24 bits, 0 for 24.
ULONG ColorCount(ULONG bits);

/// One bitmap of a file as its headers describe it.
struct BitmapHeaders {
    ULONG imageOffset = 0;  ///< from the start of the file
    ULONG infoSize = 0;     ///< cbFix
    ULONG cx = 0;
    ULONG cy = 0;
    bool topDown = false;  ///< a long header with a negative height
    USHORT planes = 0;
    USHORT bitCount = 0;
    ULONG compression = 0;
    ULONG colorsUsed = 0;          ///< 0: 2^bits
    std::uint64_t colorTable = 0;  ///< file offset of the colour table
    bool shortForm = true;         ///< 3-byte colour entries
};

/// A file header and a short information header (26 bytes at header).
BitmapHeaders ParseShort(const BYTE* header, std::uint64_t at);
/// A file header and a long information header: size bytes at header (at
/// least 30); fields beyond them are 0.
BitmapHeaders ParseLong(const BYTE* header, ULONG size, std::uint64_t at);
/// planes 1 and a bit count of 1, 2, 4, 8 or 24.
bool Usable(const BitmapHeaders& h);

/// Searches a bitmap array from offset 0 for the entry to use: the first
/// for the screen's size, else the first device-independent one (0 x 0),
/// else the first usable one. longForm: entries carry long headers. Leaves
/// the chosen entry's bytes (kLongEntryBytes; the short form's 40 first) in
/// entry and its offset in *at; false when the file is not such an array.
bool SearchArray(FileReader& in, bool longForm, BYTE* entry, std::uint64_t* at);

/// Loads the bits of h (reader positioned anywhere): colour table, bitmap,
/// bits (uncompressed, or run-length for the 2.0 forms). Reports 2, 5, 6,
/// 7 (noPs), 8, 10, 18 as they come; the caller owns the bitmap.
HBITMAP LoadBitmapFile(HFORMAT format, FileReader& in, const BitmapHeaders& h, USHORT noPs);

/// The screen's width and height.
void ScreenSize(LONG* cx, LONG* cy);
