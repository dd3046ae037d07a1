// Dithering through the library: the profile's patterns, thresholds,
// darkness, scale and the failures.
#include <string>
#include <vector>

#include "imaging/library/tests/library_env.h"

namespace {

using namespace imaging_test;

// Gives each test a running library instance to dither with. The failed assertion in SetUp keeps a
// test body from running with a null instance. A test that changes the profile starts a further
// instance after the write, because this one was started before it.
class Dither : public Library {
  protected:
    void SetUp() override {
        Library::SetUp();
        instance_ = Start();
        ASSERT_NE(instance_, nullptr);
    }
    HIAB instance_ = nullptr;
};

// The rows for grey 128 through slot 9, whose intensity is 128 at darkness 3 and 42 at darkness 5.
// The 4 x 4 tile appears twice across the 8 pels.
const std::vector<std::string> kSquareHighAt3 = {"00010001", "00010001", "00010001", "11111111"};
const std::vector<std::string> kSquareHighAt5 = {"00000000", "00000000", "00000000", "00110011"};

TEST_F(Dither, Grey128WithSlot9AtDarkness3And5) {
    HBITMAP grey = SolidBitmap(8, 4, 128, 128, 128);
    PXLDITHER settings{0x10000, 3};
    HBITMAP out = PxlDitherImage(instance_, grey, &settings, PxlPredefinedPattern(9));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(MonoRows(out), kSquareHighAt3) << "the seven thresholds below 128 of each tile";
    GpiDeleteBitmap(out);

    // 9 is out of range. The call treats it as 5 and also writes 5 back into the structure, so a
    // caller's settings can change during a call.
    settings.darkness = 9;
    out = PxlDitherImage(instance_, grey, &settings, PxlPredefinedPattern(9));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(settings.darkness, 5) << "clamped in the caller's settings";
    EXPECT_EQ(MonoRows(out), kSquareHighAt5) << "intensity 42: two per tile";
    GpiDeleteBitmap(out);

    settings.darkness = 5;
    // The asynchronous form still returns the finished bitmap itself, so the result can be
    // compared at once.
    out = PxlDitherImageAsync(instance_, grey, &settings, PxlPredefinedPattern(9));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(MonoRows(out), kSquareHighAt5) << "the same on a worker thread";
    GpiDeleteBitmap(out);
    GpiDeleteBitmap(grey);
}

TEST_F(Dither, ScaleMultipliesBothSides) {
    HBITMAP source = SolidBitmap(5, 3, 200, 10, 10, 8);
    struct Case {
        FIXED scale;
        LONG cx, cy;
    };
    for (const Case& c : {Case{0x20000, 10, 6}, Case{0x8000, 2, 1}, Case{0x10000, 5, 3}}) {
        PXLDITHER settings{c.scale, 3};
        HBITMAP out = PxlDitherImage(instance_, source, &settings, PxlPredefinedPattern(0));
        ASSERT_NE(out, 0u) << c.scale;
        BITMAPINFOHEADER2 h = PxlBitmapHeader(0, 0, 0);
        GpiQueryBitmapInfoHeader(out, &h);
        EXPECT_EQ(LONG(h.cx), c.cx);
        EXPECT_EQ(LONG(h.cy), c.cy);
        EXPECT_EQ(h.cBitCount, 1);
        GpiDeleteBitmap(out);
    }
    // 5 columns at 0.25 still give 1, but 3 rows give 0.75, cut to 0. One empty side is enough to
    // fail, and the error reported is the one for creating the bitmap.
    PXLDITHER tiny{0x4000, 3};  // a quarter of 3 rows is no row
    EXPECT_EQ(PxlDitherImage(instance_, source, &tiny, PxlPredefinedPattern(0)), 0u);
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_CREATEBITMAP));
    GpiDeleteBitmap(source);
}

TEST_F(Dither, Failures) {
    HBITMAP mono = SolidBitmap(8, 8, 255, 255, 255, 1);
    HBITMAP colour = SolidBitmap(8, 8, 1, 2, 3);
    PXLDITHER settings{0x10000, 3};
    // A pattern begins with its order, the side of its square tile, so this one describes a tile
    // without any thresholds.
    const USHORT zeroOrder[] = {0};
    struct Case {
        const char* what;
        HBITMAP bitmap;
        PPXLDITHER settings;
        PXLPATTERN pattern;
        USHORT expected;
    };
    // Each case spoils one argument and keeps the others usable, so the error code can be traced
    // to that argument.
    const Case cases[] = {
        {"monochrome source", mono, &settings, PxlPredefinedPattern(3), PXLERR_MONOCHROME},
        {"no settings", colour, nullptr, PxlPredefinedPattern(3), PXLERR_PARAMETER},
        {"no pattern", colour, &settings, 0, PXLERR_PARAMETER},
        {"slot 12", colour, &settings, PxlPredefinedPattern(12), PXLERR_PARAMETER},
        {"order 0", colour, &settings, reinterpret_cast<PXLPATTERN>(zeroOrder), PXLERR_PARAMETER},
        {"no bitmap", 0, &settings, PxlPredefinedPattern(3), PXLERR_BITMAP},
    };
    // The error code is read straight after the failing call, before another call on the instance
    // can replace it.
    for (const Case& c : cases) {
        EXPECT_EQ(PxlDitherImage(instance_, c.bitmap, c.settings, c.pattern), 0u) << c.what;
        EXPECT_EQ(PxlQueryErrorCode(instance_), Own(c.expected)) << c.what;
    }
    GpiDeleteBitmap(mono);
    GpiDeleteBitmap(colour);
}

// The profile data is a run of 16-bit words, low byte first: an order, then order * order
// thresholds, then the next pattern. Here the words are 2, 0, 255, 255, 127, and then 4 with a
// single threshold where 16 would be needed.
TEST_F(Dither, PatternsOfTheProfileAndOfTheCaller) {
    // One pattern of order 2, then one cut short by the end of the data.
    const BYTE data[] = {2, 0, 0, 0, 255, 0, 255, 0, 127, 0, 4, 0, 1, 0};
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", data, sizeof data);
    // The instance must be started after the write to see the new patterns.
    HIAB own = Start();
    ASSERT_NE(own, nullptr);
    HBITMAP grey = SolidBitmap(4, 2, 128, 128, 128);
    PXLDITHER settings{0x10000, 3};
    HBITMAP out = PxlDitherImage(own, grey, &settings, PxlPredefinedPattern(0));
    ASSERT_NE(out, 0u);
    // Grey 128 against the thresholds 0 and 255 gives 1 0, and against 255 and 127 gives 0 1; each
    // pair repeats once across the 4 pels.
    EXPECT_EQ(MonoRows(out), (std::vector<std::string>{"1010", "0101"}))
        << "thresholds 0 255 / 255 127 tiled";
    GpiDeleteBitmap(out);
    EXPECT_EQ(PxlDitherImage(own, grey, &settings, PxlPredefinedPattern(1)), 0u)
        << "the cut pattern is not used";
    EXPECT_EQ(PxlQueryErrorCode(own), Own(PXLERR_PARAMETER));

    // A caller's own pattern has the same layout as one in the profile and is passed by its
    // address. Order 1 means one threshold for the entire picture, and 127 is below 128, so every
    // pel is set.
    const USHORT mine[] = {1, 127};
    out = PxlDitherImage(own, grey, &settings, reinterpret_cast<PXLPATTERN>(mine));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(MonoRows(out), (std::vector<std::string>{"1111", "1111"}));
    GpiDeleteBitmap(out);
    GpiDeleteBitmap(grey);
}

}  // namespace
