// Run-length decoding of the compressed bits of bitmap files: the 8-bit,
// 4-bit and 24-bit forms. A record is a count byte n > 0 and a value (one
// byte; two 4-bit pels taken in turn; one 24-bit pel of blue, green, red)
// repeated n times, or an escape 0 followed by 0 (end of line), 1 (end of
// bitmap), 2 and two bytes (move right and up), or n >= 3 and n literal
// pels padded to an even number of bytes. Lines go from the bottom up.
//
// Departures from common practice: pels beyond the line's width are dropped
// (never wrapped into the next line), and data that end without the end of
// bitmap end it there (what was decoded is kept).
#pragma once

#include <cstddef>
#include <functional>

#include "platform/kernel/types.h"

constexpr ULONG RLE_8 = 1;
constexpr ULONG RLE_4 = 2;
constexpr ULONG RLE_24 = 4;

/// The bit count of a run-length form (8, 4, 24), 0 for another compression.
USHORT RleBitCount(ULONG compression);

/// Receives line y (padded to 4 bytes), y rising; false stops the decoding.
using RleLineSink = std::function<bool(ULONG y, const BYTE* line)>;

/// Decodes data into lines of width pels of the form's bit count. Every
/// line that received a pel is passed once, complete; the others stay 0.
/// False only when the sink refused a line.
bool DecodeRle(const BYTE* data, std::size_t size, ULONG compression, ULONG width, ULONG height,
               const RleLineSink& sink);
