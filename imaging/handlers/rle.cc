/*
 * Expands run-length records into padded lines and passes them to a sink in rising order.
 * DecodeRle reads the records and drives Lines, which holds the position and a single line buffer.
 * The buffer is handed over when the position moves up or decoding ends, so an exit that skips
 * flush would lose the last line.
 */
#include "imaging/handlers/rle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics/bitmap.h"

USHORT RleBitCount(ULONG compression) {
    switch (compression) {
        case RLE_8:
            return 8;
        case RLE_4:
            return 4;
        case RLE_24:
            return 24;
        default:
            return 0;
    }
}

namespace {

// The decoder's position and the line it fills.
class Lines {
  public:
    Lines(USHORT bits, ULONG width, ULONG height, const RleLineSink& sink)
        : bits_(bits),
          width_(width),
          height_(height),
          sink_(sink),
          line_(BitmapLineBytes(bits, width)) {}

    bool done() const { return y_ >= height_; }
    /// Sets the pel at the position and moves right (beyond the width: dropped).
    void put(ULONG value) {
        if (x_ < width_) {
            switch (bits_) {
                case 8:
                    line_[x_] = static_cast<BYTE>(value);
                    break;
                case 4: {
                    BYTE& b = line_[x_ / 2];
                    // The even pel is the high half of the byte and the other half is preserved:
                    // pels 1 and 2 make 0x10, then 0x12.
                    b = x_ % 2 ? static_cast<BYTE>((b & 0xF0) | (value & 0x0F))
                               : static_cast<BYTE>((b & 0x0F) | (value & 0x0F) << 4);
                    break;
                }
                default:
                    line_[3 * x_] = static_cast<BYTE>(value);
                    line_[3 * x_ + 1] = static_cast<BYTE>(value >> 8);
                    line_[3 * x_ + 2] = static_cast<BYTE>(value >> 16);
            }
            touched_ = true;
            ++x_;
        }
    }
    // Stops at the width, where put drops pels until the next line starts.
    void right(ULONG n) { x_ = std::min<ULONG>(width_, x_ + std::min<ULONG>(n, width_)); }
    /// Leaves the current line for the one n lines up, at column 0 unless keepColumn.
    bool up(ULONG n, bool keepColumn) {
        // A delta without a rise stays on the line. Flushing here would pass a half-filled line
        // and later pass it again.
        if (n == 0) return true;
        if (!flush()) return false;
        // Stops at height_, which makes done() true and ends the decoding.
        y_ = std::min<ULONG>(height_, y_ + n);
        if (!keepColumn) x_ = 0;
        return true;
    }
    bool flush() {
        // Lines without a pel are not passed at all.
        if (!touched_) return true;
        touched_ = false;
        const bool ok = y_ >= height_ || sink_(y_, line_.data());
        // The buffer serves the next line too, and pels that line never sets must read as 0.
        std::fill(line_.begin(), line_.end(), 0);
        return ok;
    }

  private:
    USHORT bits_;
    ULONG width_, height_;
    const RleLineSink& sink_;
    std::vector<BYTE> line_;
    ULONG x_ = 0, y_ = 0;
    bool touched_ = false;
};

}  // namespace

bool DecodeRle(const BYTE* data, std::size_t size, ULONG compression, ULONG width, ULONG height,
               const RleLineSink& sink) {
    const USHORT bits = RleBitCount(compression);
    if (bits == 0 || width == 0 || height == 0) return true;
    const std::size_t pelBytes = bits == 24 ? 3 : 1;
    Lines lines(bits, width, height, sink);
    auto pelAt = [&](std::size_t at) -> ULONG {
        // Does no bounds check; for 24 bits the caller makes sure that at + 2 lies within the
        // data.
        return bits == 24 ? data[at] | data[at + 1] << 8 | data[at + 2] << 16 : data[at];
    };
    std::size_t i = 0;
    while (!lines.done() && i + 2 <= size) {
        const BYTE count = data[i], second = data[i + 1];
        i += 2;
        if (count > 0) {  // a run: for 24 bits the pel's last two bytes follow
            if (bits == 24 && i + 2 > size) break;
            // second is already the pel's first byte, so the pel starts at i - 1: for 02 01 02 03,
            // i is 2, the pel is 01 02 03, and i moves on to 4.
            const ULONG value = bits == 24 ? pelAt(i - 1) : second;
            if (bits == 24) i += 2;
            for (ULONG k = 0; k < count; ++k)
                lines.put(bits == 4 ? (k % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (second) {
            case 0:  // end of line
                if (!lines.up(1, false)) return false;
                break;
            case 1:  // end of bitmap
                return lines.flush();
            case 2:  // delta: right, then up
                if (i + 2 > size) return lines.flush();
                lines.right(data[i]);
                if (!lines.up(data[i + 1], true)) return false;
                i += 2;
                break;
            default: {  // literal pels, padded to an even number of bytes
                const std::size_t n = second;
                const std::size_t bytes = bits == 4 ? (n + 1) / 2 : n * pelBytes;
                // A literal cut off by the end of the data yields the pels that are there.
                const std::size_t take = std::min(bytes, size - i);
                if (bits == 4) {
                    for (std::size_t k = 0; k < n && k / 2 < take; ++k)
                        lines.put(k % 2 ? data[i + k / 2] & 0x0F : data[i + k / 2] >> 4);
                } else {
                    // Takes whole pels only; a 24-bit pel with a missing byte is left out.
                    for (std::size_t k = 0; (k + 1) * pelBytes <= take; ++k)
                        lines.put(pelAt(i + k * pelBytes));
                }
                // Skips the padding: three 4-bit pels take 2 bytes and no padding, three 24-bit
                // pels 9 and one more. After a cut literal i can pass size, which ends the loop.
                i += bytes + bytes % 2;
            }
        }
    }
    return lines.flush();
}
