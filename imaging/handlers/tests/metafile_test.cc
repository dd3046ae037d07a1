// The metafile format: saved bitmaps come back, pictures are sized by their
// boundary and scaled when larger than the screen.
#include <string>
#include <vector>

#include "imaging/handlers/tests/handlers_env.h"

namespace {

using namespace handlers_test;

// Supplies recorded pictures and the screen size to the tests below. The pictures go through a
// metafile device context, so the loader is given genuine recorded orders and not hand-made bytes.
class Metafiles : public Handlers {
  protected:
    /// A picture recorded here: a box in a colour, as metafile bytes.
    std::string picture(const RECTL& box, LONG rgb, bool draw = true) {
        // The count 2 given to DevOpenDC says that the first two fields of this structure are
        // used, which is why the driver name is the one field set.
        DEVOPENSTRUC open{};
        open.pszDriverName = "DISPLAY";
        HDC dc = DevOpenDC(hab_, OD_METAFILE, "*", 2, &open, NULLHANDLE);
        SIZEL size{0, 0};
        HPS ps = GpiCreatePS(hab_, dc, &size, PU_PELS | GPIA_ASSOC);
        // Puts the colour table in RGB mode, so that GpiSetColor takes 0x3060C0 as red 0x30, green
        // 0x60, blue 0xC0 and not as a colour index.
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(ps, rgb);
        POINTL from{box.xLeft, box.yBottom}, to{box.xRight, box.yTop};
        GpiMove(ps, &from);
        // Without the box the recording holds just a move and a colour, so it has no extent to
        // measure.
        if (draw) GpiBox(ps, DRO_FILL, &to, 0, 0);
        // The presentation space goes before the device context it is associated with. Closing the
        // context ends the recording and hands back the metafile, which must be deleted once its
        // bytes are copied out.
        GpiDestroyPS(ps);
        HMF hmf = DevCloseDC(dc);
        std::string bytes(static_cast<std::size_t>(GpiQueryMetaFileLength(hmf)), '\0');
        GpiQueryMetaFileBits(hmf, 0, static_cast<LONG>(bytes.size()),
                             reinterpret_cast<BYTE*>(bytes.data()));
        GpiDeleteMetaFile(hmf);
        return bytes;
    }
    void SetUp() override {
        Handlers::SetUp();
        screenX_ = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        screenY_ = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    }
    LONG screenX_ = 0, screenY_ = 0;
};

// The factors keep each colour within a byte (12 * 19 = 228, 8 * 28 = 224) and make every column
// and row differ, so a flipped or shifted picture can't compare equal.
TEST_F(Metafiles, ASavedBitmapComesBackWithItsSizeAndPels) {
    HBITMAP source = MakeBitmap(13, 9, [](ULONG x, ULONG y) {
        return Pel{BYTE(x * 19), BYTE(y * 28), 99};
    });
    const std::string file = save(MET, "A.MET", nullptr, source);
    ASSERT_GT(file.size(), 8u);
    // The length 6 is given because the literal contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(file.substr(2, 6), std::string("\xD3\xA8\xA8\x00\x00\x00", 6));
    EXPECT_EQ(PxlQueryFileFormat(instance_, Environment::path("A.MET").c_str()), format(MET));
    HBITMAP back = load(Environment::path("A.MET"));
    ASSERT_NE(back, 0u);
    EXPECT_EQ(Shape(back)[0], 13u);
    EXPECT_EQ(Shape(back)[1], 9u);
    EXPECT_EQ(Rgb(back), Rgb(source));
    GpiDeleteBitmap(back);
    GpiDeleteBitmap(source);
}

// Both corners belong to the box: 100 to 149 is 50 pels and 100 to 119 is 20. The offset of 100
// must not show up as an empty margin.
TEST_F(Metafiles, APictureLoadsAtItsBoundarysSizeWhereverItIsDrawn) {
    HBITMAP b = load(put("BOX.MET", picture({100, 100, 149, 119}, 0x3060C0)));
    ASSERT_NE(b, 0u);
    EXPECT_EQ(Shape(b)[0], 50u);
    EXPECT_EQ(Shape(b)[1], 20u);
    const std::string rgb = Rgb(b);
    EXPECT_EQ(rgb.substr(0, 3), "\x30\x60\xC0") << "the box's lower left corner is the origin";
    EXPECT_EQ(rgb.substr(rgb.size() - 3), "\x30\x60\xC0");
    GpiDeleteBitmap(b);
}

// On a 1024 by 768 screen the wide picture is 2048 by 192 and loads as 512 by 48. The tall one is
// 10 by 2304 and loads as 1 by 384: 10 * 384 / 2304 truncates to 1, and dividing first would give
// 0.
TEST_F(Metafiles, APictureWiderThanTheScreenIsScaledToHalfOfIt) {
    const LONG wide = 2 * screenX_, high = screenY_ / 4;
    HBITMAP b = load(put("WIDE.MET", picture({0, 0, wide - 1, high - 1}, 0xFF0000)));
    ASSERT_NE(b, 0u);
    EXPECT_EQ(LONG(Shape(b)[0]), screenX_ / 2);
    EXPECT_EQ(LONG(Shape(b)[1]), high * (screenX_ / 2) / wide) << "the aspect ratio kept";
    EXPECT_EQ(Rgb(b).substr(0, 3), std::string("\xFF\x00\x00", 3));
    GpiDeleteBitmap(b);
    HBITMAP tall = load(put("TALL.MET", picture({0, 0, 9, 3 * screenY_ - 1}, 0xFF0000)));
    ASSERT_NE(tall, 0u);
    EXPECT_EQ(LONG(Shape(tall)[1]), screenY_ / 2);
    EXPECT_EQ(LONG(Shape(tall)[0]), 10 * (screenY_ / 2) / (3 * screenY_));
    GpiDeleteBitmap(tall);
}

TEST_F(Metafiles, OtherFieldsAreNotMetafilesAndBrokenOnesFail) {
    std::string bytes = picture({0, 0, 4, 4}, 0);
    std::string other = bytes;
    // One changed byte within the six checked in the first test is enough for no handler to
    // recognise the file.
    other[4] = '\x5F';  // begin page segment
    EXPECT_EQ(PxlQueryFileFormat(instance_, put("OTHER.MET", other).c_str()), nullptr);
    // Half the file keeps its beginning, so it still reaches the metafile handler and fails there,
    // while the boundary is worked out.
    std::string broken = bytes.substr(0, bytes.size() / 2);
    EXPECT_EQ(load(put("BROKEN.MET", broken)), 0u);
    EXPECT_EQ(error(), HandlerError(MET, FMTERR_BOUNDARY));
    EXPECT_EQ(load(put("EMPTY.MET", picture({0, 0, 9, 9}, 0, false))), 0u) << "nothing drawn";
    EXPECT_EQ(error(), HandlerError(MET, FMTERR_BOUNDARY));
}

}  // namespace
