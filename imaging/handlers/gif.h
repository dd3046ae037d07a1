// The GIF reader's parts below the handler procedures (gif.cc), open to
// tests and fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/handlers/file_io.h"
#include "imaging/shared/pool.h"
#include "imaging/shared/pxl.h"

/// A string of the decoder's table: its pels stand at out[offset] on.
struct LzwEntry {
    std::uint32_t offset;
    std::uint16_t length;
};
constexpr std::size_t kLzwEntries = 4096;
/// Bytes out must hold beyond capacity: short strings are copied 16 bytes at a time.
constexpr std::size_t kLzwSlack = 16;

/// Decodes the LZW data sub-blocks of one image (in positioned at the first
/// sub-block's length byte) into at most capacity colour indices (out holds
/// capacity + kLzwSlack bytes); the count decoded. Decoding ends at the end code, at the end of the
/// data or of the file, at an impossible code, or when capacity is reached.
std::size_t DecodeLzw(FileReader& in, int minimumCodeSize, BYTE* out, std::size_t capacity,
                      LzwEntry* table);

/// The row of the image that the n-th decoded row of an interlaced image of
/// the given height is (passes start at 0, 4, 2, 1 and step 8, 8, 4, 2).
ULONG InterlacedRow(ULONG n, ULONG height);

/// Reads a GIF from in into a new 24-bit bitmap, or 0; the decoder's table
/// comes from pool.
HBITMAP LoadGif(HAB hab, FileReader& in, HPOOL pool);
