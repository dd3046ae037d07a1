// Byte-exact little-endian forms of the bitmap headers that cross files:
//   file header (14 bytes): type, size, hot spot x, hot spot y, offset of the bits
//   information header, 12-byte form: cbFix 12, cx, cy, planes, bits (16 bits each)
//     followed by 2^bits colour entries of 3 bytes (blue, green, red)
//   information header, long form (16 to 64 bytes; 40 for the 3.0 form):
//     cbFix, cx, cy (32 bits), planes, bits (16), then the optional fields
//     compression, image size, resolutions, colours used, colours important...
//     followed by the colour entries of 4 bytes (blue, green, red, reserved);
//     cclrUsed (when present and not 0) gives the number of entries.
// No colour table follows a 24-bit header.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/bitmap.h"

constexpr USHORT BFT_BMAP = 0x4D42;         ///< "BM"
constexpr USHORT BFT_BITMAPARRAY = 0x4142;  ///< "BA"

struct BITMAPFILEHEADER {
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
};

constexpr size_t BMP_FILEHEADER_SIZE = 14;

bool BmpReadFileHeader(const BYTE* data, size_t size, BITMAPFILEHEADER* header);
void BmpWriteFileHeader(const BITMAPFILEHEADER& header, std::vector<BYTE>* out);

/// Reads an information header of either form with its colour table into info
/// (the table as RGB2, cclrUsed = the entries read). Returns the bytes consumed,
/// 0 when the data are not a valid header (size, planes, bit count, table cut short).
size_t BmpReadInfo(const BYTE* data, size_t size, BITMAPINFO2* info);
/// Number of colour-table entries a header of this form carries.
ULONG BmpColorEntries(const BITMAPINFO2& info);
/// Appends the 12-byte header and 3-byte entries.
void BmpWriteInfo12(const BITMAPINFO2& info, std::vector<BYTE>* out);
/// Appends a long header of cbFix bytes (16 to 64) and 4-byte entries.
bool BmpWriteInfo2(const BITMAPINFO2& info, ULONG cbFix, std::vector<BYTE>* out);
