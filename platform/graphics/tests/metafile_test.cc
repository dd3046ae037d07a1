/*
 * Checks that a picture recorded into a metafile comes back unchanged when played. One helper
 * draws a fixed picture into whatever space it is given, so the same calls can go straight to a
 * bitmap or into a recording, and the two results are compared pel by pel. The recorded bytes are
 * also set into a second metafile in pieces, or damaged on purpose to see playback refuse them.
 * The last test plays stored files from the test data directory. Metafile and bitmap handles are
 * not freed by themselves, so the tests delete them at their end.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/graphics/tests/gui_env.h"

namespace {

// Draws a small picture: a bitmap blit (a 3 x 2 colour block) and lines.
void drawPicture(HPS hps, HBITMAP block) {
    // The target corners are inclusive, the source's upper corner is not: x 4..9 is 6 pels for 3,
    // y 4..7 is 4 rows for 2. Source row 0 lands on y 4 and 5, row 1 on y 6 and 7.
    POINTL blit[4] = {{4, 4}, {9, 7}, {0, 0}, {3, 2}};  // stretched 2x
    GpiWCBitBlt(hps, block, 4, blit, ROP_SRCCOPY, BBO_IGNORE);
    GpiSetColor(hps, CLR_RED);
    POINTL a{1, 1}, b{18, 1}, c{18, 14};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    GpiLine(hps, &c);
    GpiSetColor(hps, CLR_DARKGREEN);
    POINTL d{12, 9}, e{15, 12};
    GpiMove(hps, &d);
    GpiBox(hps, DRO_OUTLINEFILL, &e, 0, 0);
}

HBITMAP makeBlock() {
    BITMAPINFOHEADER2 h = bitmapHeader(3, 2, 24);
    auto info = bitmapInfo(24);
    // Rows run bottom up, each pel as blue, green, red, and are padded to a multiple of 4 bytes: 3
    // x 3 = 9 becomes 12, and two rows make 24.
    const BYTE bits[24] = {0,   0,   255, 0, 255, 0,   255, 0, 0,   0, 0, 0,
                           255, 255, 0,   0, 255, 255, 255, 0, 255, 0, 0, 0};
    return GpiCreateBitmap(NULLHANDLE, &h, CBM_INIT, bits, info.get());
}

HMF record(HBITMAP block) {
    HDC hdc = DevOpenDC(0, OD_METAFILE, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{20, 16};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
    drawPicture(hps, block);
    // The space is associated with the context, so it goes first. Closing a metafile context
    // yields the metafile handle, which the caller has to delete.
    GpiDestroyPS(hps);
    return DevCloseDC(hdc);
}

std::vector<LONG> pels(MemorySpace& m) {
    std::vector<LONG> out;
    // With an RGB colour table pels read as 0xRRGGBB instead of colour indexes. The table stays in
    // force after the call, so drawing with CLR_ indexes has to come before reading.
    GpiCreateLogColorTable(m.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 20; ++x) out.push_back(m.pel(x, y));
    return out;
}

// An option is known by its position, so the order matters. RES_NORESET leaves the target space as
// the test has set it up.
const LONG kPlayOptions[10] = {0,
                               LT_NOMODIFY,
                               0,
                               LC_LOADDISC,
                               RES_NORESET,
                               SUP_NOSUPPRESS,
                               CTAB_REPLACE,
                               CREA_NOREALIZE,
                               DDEF_LOADDISC,
                               0};

TEST(Metafile, PlayedPictureEqualsDirectDrawing) {
    testApp();
    HBITMAP block = makeBlock();
    ASSERT_NE(block, NULLHANDLE);
    HMF hmf = record(block);
    ASSERT_NE(hmf, NULLHANDLE);
    const LONG length = GpiQueryMetaFileLength(hmf);
    ASSERT_GT(length, 16);
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    ASSERT_EQ(GpiQueryMetaFileBits(hmf, 0, length, bytes.data()), length);
    const BYTE signature[6] = {0xD3, 0xA8, 0xA8, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 2, signature, 6), 0);

    MemorySpace direct(20, 16, 24), played(20, 16, 24);
    // The bitmaps are created without initial bits; erasing both gives the comparison the same
    // ground.
    GpiErase(direct.hps);
    drawPicture(direct.hps, block);
    GpiErase(played.hps);
    LONG segments = 0;
    char desc[256] = {};
    ASSERT_EQ(GpiPlayMetaFile(played.hps, hmf, 10, kPlayOptions, &segments, sizeof desc, desc),
              GPI_OK);
    EXPECT_EQ(pels(direct), pels(played));
    // Index 5 * 20 + 4 is x 4, y 5; the next check is one row higher, where the second source row
    // starts. Fixed colours catch a block that is upside down in both drawings alike.
    EXPECT_EQ(pels(played)[5 * 20 + 4], 0xFF0000) << "bottom row of the block";
    EXPECT_EQ(pels(played)[6 * 20 + 4], 0x00FFFF) << "top row of the block";

    // The bytes set into another metafile play the same.
    HDC empty = DevOpenDC(0, OD_METAFILE, "*", 0, nullptr, NULLHANDLE);
    HMF copy = DevCloseDC(empty);
    // Pieces of 100 bytes go in by rising offset; a length of 250 would give 100, 100 and 50.
    for (LONG off = 0; off < length; off += 100)
        ASSERT_TRUE(
            GpiSetMetaFileBits(copy, off, std::min<LONG>(100, length - off), bytes.data() + off));
    MemorySpace again(20, 16, 24);
    GpiErase(again.hps);
    ASSERT_EQ(GpiPlayMetaFile(again.hps, copy, 10, kPlayOptions, &segments, 0, nullptr), GPI_OK);
    EXPECT_EQ(pels(direct), pels(again));
    GpiDeleteMetaFile(copy);
    GpiDeleteMetaFile(hmf);
    GpiDeleteBitmap(block);
}

TEST(Metafile, BoundaryOfPlayedPicture) {
    testApp();
    HBITMAP block = makeBlock();
    HMF hmf = record(block);
    MemorySpace m(1, 1, 1);
    // With display off and boundary on, playback only gathers extents, so a bitmap of one pel is
    // enough.
    GpiSetDrawControl(m.hps, DCTL_DISPLAY, DCTL_OFF);
    GpiSetDrawControl(m.hps, DCTL_BOUNDARY, DCTL_ON);
    GpiResetBoundaryData(m.hps);
    LONG segments = 0;
    ASSERT_EQ(GpiPlayMetaFile(m.hps, hmf, 10, kPlayOptions, &segments, 0, nullptr), GPI_OK);
    RECTL r{};
    GpiQueryBoundaryData(m.hps, &r);
    // The red lines set all four limits, x 1..18 and y 1..14; the block and the box lie inside
    // them.
    EXPECT_EQ(r.xLeft, 1);
    EXPECT_EQ(r.yBottom, 1);
    EXPECT_EQ(r.xRight, 18);
    EXPECT_EQ(r.yTop, 14);
    GpiDeleteMetaFile(hmf);
    GpiDeleteBitmap(block);
}

TEST(Metafile, ForeignOrDamagedDataAreRefused) {
    testApp();
    HBITMAP block = makeBlock();
    HMF hmf = record(block);
    const LONG length = GpiQueryMetaFileLength(hmf);
    std::vector<BYTE> good(static_cast<size_t>(length));
    GpiQueryMetaFileBits(hmf, 0, length, good.data());
    MemorySpace m(20, 16, 24);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases = {{"empty", {}}, {"cut", {good.begin(), good.end() - 3}}};
    auto other = good;
    // The type takes the three bytes at offsets 2 to 4, so this changes its last byte.
    other[4] = 0xA9;  // another field type at offset 2
    cases.push_back({"other type", other});
    auto noEnd = std::vector<BYTE>(good.begin(), good.end() - 16);
    cases.push_back({"no end", noEnd});
    auto badLength = good;
    badLength[0] = 0xFF;
    cases.push_back({"bad length", badLength});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from offset 0 and must replace the whole contents: if the old bytes
        // stayed, the empty case would still play.
        ASSERT_TRUE(GpiSetMetaFileBits(hmf, 0, static_cast<LONG>(c.bytes.size()), c.bytes.data()));
        GpiErase(m.hps);
        EXPECT_EQ(GpiPlayMetaFile(m.hps, hmf, 10, kPlayOptions, nullptr, 0, nullptr), GPI_ERROR);
        // The red line starts at (1, 1), so a line played before the refusal would show here.
        EXPECT_EQ(m.pel(1, 1), CLR_BACKGROUND) << "nothing drawn";
    }
    GpiDeleteMetaFile(hmf);
    GpiDeleteBitmap(block);
}

// Metafiles the fuzz target found to overflow during playback
// (tests/data/metafiles): they play, or are refused, without undefined
// behaviour (the sanitizer build fails on any).
TEST(Metafile, FarCoordinatesFoundByFuzzingPlay) {
    MemorySpace m(32, 32, 8);
    HDC mdc = DevOpenDC(0, OD_METAFILE, "*", 0, nullptr, NULLHANDLE);
    HMF hmf = DevCloseDC(mdc);
    int played = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TESSARO_TEST_DATA) + "/metafiles")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_TRUE(GpiSetMetaFileBits(hmf, 0, static_cast<LONG>(bytes.size()), bytes.data()));
        EXPECT_NE(GpiPlayMetaFile(m.hps, hmf, 10, kPlayOptions, nullptr, 0, nullptr), GPI_ERROR);
        ++played;
    }
    // An empty directory would skip the loop and check nothing.
    EXPECT_GT(played, 0);
    GpiDeleteMetaFile(hmf);
}

}  // namespace
