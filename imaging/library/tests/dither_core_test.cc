// Ordered dithering of rows: intensities, thresholds, scaling.
#include <gtest/gtest.h>

#include <bitset>
#include <vector>

#include "imaging/library/dither_core.h"

namespace {

// Slot 9 of the standard patterns (square, high contrast).
const USHORT kSquareHigh[] = {4,   255, 240, 192, 112, 224, 208, 176, 96,
                              160, 144, 128, 80,  64,  48,  32,  16};

// Checks how a colour and a darkness become one intensity from 0 to 255. Darkness 3 leaves the
// grey 128 unchanged, 5 lowers it to 42 and 1 raises it to 213, so a larger number gives a darker
// picture. White stays 255 at darkness 1 as well as 3.
TEST(DitherIntensity, LuminanceAndDarkness) {
    struct Case {
        BYTE r, g, b;
        LONG darkness;
        int expected;
    };
    // The pure colours show the weights at darkness 3: red gives 255 * 0.4 = 102, green 255 * 0.5
    // = 127.5 cut to 127, and blue 255 * 0.1 = 25.5 cut to 25.
    const Case cases[] = {
        {128, 128, 128, 3, 128}, {128, 128, 128, 5, 42},  {128, 128, 128, 1, 213},
        {255, 255, 255, 1, 255}, {255, 255, 255, 3, 255}, {0, 0, 0, 3, 0},
        {255, 0, 0, 3, 102},     {0, 255, 0, 3, 127},     {0, 0, 255, 3, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dither::Intensity(c.r, c.g, c.b, c.darkness), c.expected)
            << int(c.r) << "," << int(c.g) << "," << int(c.b) << " d" << c.darkness;
}

TEST(DitherIntensity, DarknessIsClampedTo1To5) {
    EXPECT_EQ(dither::ClampDarkness(9), 5);
    EXPECT_EQ(dither::ClampDarkness(0), 1);
    EXPECT_EQ(dither::ClampDarkness(-4), 1);
    EXPECT_EQ(dither::ClampDarkness(3), 3);
}

// Bits of a 4 x 4 tile of grey 128 dithered at a darkness.
std::vector<std::string> GreyTile(LONG darkness) {
    std::array<BYTE, 256> intensity{};
    // Source bytes are indexes into the intensity table, not intensities. The pels below all hold
    // 7, so this one entry decides the whole tile and the zeros elsewhere are not used.
    intensity[7] = dither::Intensity(128, 128, 128, darkness);
    std::vector<BYTE> source(8, 7);
    // The arguments after the pattern are the source width, the output width and the scale as
    // 16.16 fixed point; 0x10000 is 1.0, so both widths are 8.
    dither::RowDitherer d(kSquareHigh, 8, 8, 0x10000);
    std::vector<std::string> rows;
    for (ULONG y = 0; y < 4; ++y) {
        BYTE out = 0;
        d.Row(source.data(), y, intensity, &out);
        // Eight output pels fill one byte with the leftmost pel in the highest bit, and bitset
        // prints the highest bit first, so each string reads from left to right.
        rows.push_back(std::bitset<8>(out).to_string());
    }
    return rows;
}

// Row 0 has the thresholds 255 240 192 112, and only 112 lies below 128, which gives 0001. Row 2
// holds 128 itself and that position stays clear, so the comparison is strict.
TEST(DitherRow, Grey128SetsTheSevenPositionsBelow128AtDarkness3) {
    // Thresholds below 128: 112, 96, 80, 64, 48, 32, 16; the tile repeats at x = 4.
    EXPECT_EQ(GreyTile(3),
              (std::vector<std::string>{"00010001", "00010001", "00010001", "11111111"}));
}

// In row 3 the thresholds are 64 48 32 16; 32 and 16 lie below 42, so each tile gives 0011. The
// other rows start at 80 or higher and stay empty.
TEST(DitherRow, Grey128SetsOnlyThresholdsBelow42AtDarkness5) {
    EXPECT_EQ(GreyTile(5),
              (std::vector<std::string>{"00000000", "00000000", "00000000", "00110011"}));
}

// Scales are 16.16 fixed point. 101 * 0.5 = 50.5 is cut to 50, and a zero or negative scale gives
// size 0. SourceIndex goes the other way by dividing: output 5 at scale 2 comes from source 2, and
// at scale 0.5 from source 10.
TEST(DitherScale, SizesAndSourcePositions) {
    EXPECT_EQ(dither::ScaledSize(101, 0x20000), 202u);
    EXPECT_EQ(dither::ScaledSize(101, 0x8000), 50u) << "truncated";
    EXPECT_EQ(dither::ScaledSize(1, 0x8000), 0u);
    EXPECT_EQ(dither::ScaledSize(100, 0), 0u);
    EXPECT_EQ(dither::ScaledSize(100, -0x10000), 0u);
    EXPECT_EQ(dither::ScaledSize(0xFFFFFFFFu, 0x7FFFFFFF), 0u) << "too large for 32 bits";
    EXPECT_EQ(dither::SourceIndex(5, 0x20000), 2u);
    EXPECT_EQ(dither::SourceIndex(5, 0x8000), 10u);
    // The last output position stays inside the source for odd scales.
    for (FIXED scale : {0x10000, 0x18000, 0x2AAAA, 0x5555, 0x20001}) {
        for (ULONG w : {1u, 7u, 100u, 4001u}) {
            ULONG out = dither::ScaledSize(w, scale);
            // A width of 1 at 0x5555, about a third, scales to 0; out - 1 would then wrap around
            // to the largest ULONG.
            if (out > 0) {
                // Cutting the size down is what keeps the last index inside. For a width of 7 at
                // 1.5 the output has 10 pels, and output 9 comes from source 9 / 1.5 = 6.
                EXPECT_LT(dither::SourceIndex(out - 1, scale), w) << scale << " " << w;
            }
        }
    }
}

TEST(DitherRow, DoubledSourceRepeatsEachPel) {
    // Source pels alternate white and black; at scale 2 each covers two outputs.
    std::array<BYTE, 256> intensity{};
    // Row 3 is used below because 255 exceeds each of its thresholds and 0 exceeds none, so the
    // bits show the source pels alone. In row 0 the first threshold is 255, which is not below
    // 255, and a white pel there would stay clear.
    intensity[1] = 255;
    std::vector<BYTE> source = {1, 0, 1, 0};
    dither::RowDitherer d(kSquareHigh, 4, 8, 0x20000);
    BYTE out = 0;
    d.Row(source.data(), 3, intensity, &out);  // thresholds of row 3: 64 48 32 16
    EXPECT_EQ(std::bitset<8>(out).to_string(), "11001100");
}

}  // namespace
