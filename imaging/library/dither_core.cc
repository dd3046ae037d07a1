/*
 * Turns 8-bit colour indices into monochrome bits: output sizes and source columns come from the
 * 16.16 scale, a colour table becomes 256 intensities, and Row compares these with the thresholds.
 * A RowDitherer keeps the pattern pointer without copying the thresholds, so the pattern must
 * outlive it. The pattern's order must not be 0, since Row takes y modulo the order.
 */
#include "imaging/library/dither_core.h"

#include <cstring>

namespace dither {

LONG ClampDarkness(LONG darkness) {
    return darkness > 5 ? 5 : darkness < 1 ? 1 : darkness;
}

BYTE Intensity(BYTE red, BYTE green, BYTE blue, LONG darkness) {
    LONG l = (4 * red + 5 * green + blue) / 10;
    // White at darkness 3 gives 255 x 3 x 85 / 255 = 255; at 5 it gives 85, and at 1 the 1275 is
    // clamped to 255.
    LONG i = l * (6 - darkness) * 85 / 255;
    return static_cast<BYTE>(i < 0 ? 0 : i > 255 ? 255 : i);
}

std::array<BYTE, 256> IntensityTable(const RGB2* table, LONG darkness) {
    std::array<BYTE, 256> out{};
    for (int i = 0; i < 256; ++i)
        out[i] = Intensity(table[i].bRed, table[i].bGreen, table[i].bBlue, darkness);
    return out;
}

ULONG ScaledSize(ULONG size, FIXED scale) {
    if (scale <= 0) return 0;
    std::uint64_t n = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(scale) >> 16;
    return n > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(n);
}

// The scale must not be 0. For i below ScaledSize(size, scale) the result stays below size: 100 at
// scale 0x8000 gives 50, and position 49 reads 98.
ULONG SourceIndex(ULONG i, FIXED scale) {
    return static_cast<ULONG>((static_cast<std::uint64_t>(i) << 16) /
                              static_cast<std::uint64_t>(scale));
}

RowDitherer::RowDitherer(const USHORT* pattern, ULONG, ULONG outWidth, FIXED scale)
    : pattern_(pattern), order_(pattern[0]), outWidth_(outWidth), columns_(outWidth) {
    for (ULONG x = 0; x < outWidth; ++x) columns_[x] = SourceIndex(x, scale);
}

void RowDitherer::Row(const BYTE* source, ULONG y, const std::array<BYTE, 256>& intensity,
                      BYTE* out) const {
    const USHORT* thresholds = pattern_ + 1 + (y % order_) * order_;
    const ULONG* column = columns_.data();
    ULONG j = 0;  // x mod order
    ULONG x = 0;
    for (ULONG byte = 0; x < outWidth_; ++byte) {
        unsigned bits = 0;
        for (unsigned bit = 0x80; bit != 0 && x < outWidth_; bit >>= 1, ++x) {
            if (thresholds[j] < intensity[source[column[x]]]) bits |= bit;
            if (++j == order_) j = 0;
        }
        out[byte] = static_cast<BYTE>(bits);
    }
}

}  // namespace dither
