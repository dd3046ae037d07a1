// Ordered dithering of one row at a time: colour indices of an 8-bit source
// row become bits of a monochrome row by comparing each pel's intensity
// with the tiled threshold matrix. A bit is set (the pel is lighter than
// its threshold) when threshold < intensity.
#pragma once

#include <array>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace dither {

/// Darkness as the dithering call uses it: 1 (much lighter) to 5 (much darker).
LONG ClampDarkness(LONG darkness);

/// Intensity 0..255 of a colour: L = (4R + 5G + B) / 10, then
/// L x (6 - darkness) x 85 / 255, clamped.
BYTE Intensity(BYTE red, BYTE green, BYTE blue, LONG darkness);

/// The intensity of every entry of a 256-entry colour table.
std::array<BYTE, 256> IntensityTable(const RGB2* table, LONG darkness);

/// size x scale / 65536 (16.16 scale), 0 when that is not a positive size
/// that fits 32 bits.
ULONG ScaledSize(ULONG size, FIXED scale);

/// The source row or column of output position i: i x 65536 / scale.
ULONG SourceIndex(ULONG i, FIXED scale);

/// Dithers rows of a source sourceWidth pels wide into rows outWidth pels
/// wide with a pattern (order N, then N x N thresholds).
class RowDitherer {
  public:
    RowDitherer(const USHORT* pattern, ULONG sourceWidth, ULONG outWidth, FIXED scale);
    /// Output row y from the 8-bit source row that SourceIndex(y) names;
    /// out holds (outWidth + 7) / 8 bytes, which are overwritten.
    void Row(const BYTE* source, ULONG y, const std::array<BYTE, 256>& intensity, BYTE* out) const;

  private:
    const USHORT* pattern_;
    ULONG order_;
    ULONG outWidth_;
    std::vector<ULONG> columns_;  // source column of each output column
};

}  // namespace dither
