/*
 * Checks drawing by reading pels, positions and bounds back from small memory spaces, and once
 * from a QImage behind a painter space. A test usually erases the space, sets a colour, moves to a
 * start point and draws, then looks at pels just inside and just outside the shape. Further tests
 * cover coordinates at the ends of LONG, view transforms, font metrics and device capabilities.
 */
#include <QImage>
#include <QPainter>

#include "platform/graphics/qt_bridge.h"
#include "platform/graphics/tests/gui_env.h"

namespace {

TEST(Drawing, LinesAndBoxesIncludeTheirEndPoints) {
    MemorySpace m(20, 20, 24);
    GpiErase(m.hps);
    GpiSetColor(m.hps, CLR_RED);
    POINTL a{2, 3}, b{12, 3};
    GpiMove(m.hps, &a);
    EXPECT_EQ(GpiLine(m.hps, &b), GPI_OK);
    EXPECT_EQ(m.pel(2, 3), CLR_RED);
    EXPECT_EQ(m.pel(12, 3), CLR_RED);
    // The line ends on x = 12, so 13 is the first pel that must stay untouched.
    EXPECT_EQ(m.pel(13, 3), CLR_BACKGROUND);
    EXPECT_EQ(m.pel(7, 4), CLR_BACKGROUND);
    POINTL cp{};
    GpiQueryCurrentPosition(m.hps, &cp);
    EXPECT_EQ(cp.x, 12);

    GpiSetColor(m.hps, CLR_BLUE);
    POINTL c{5, 8}, d{9, 15};
    GpiMove(m.hps, &c);
    EXPECT_EQ(GpiBox(m.hps, DRO_OUTLINE, &d, 0, 0), GPI_OK);
    EXPECT_EQ(m.pel(5, 8), CLR_BLUE);
    EXPECT_EQ(m.pel(9, 15), CLR_BLUE);
    EXPECT_EQ(m.pel(7, 15), CLR_BLUE);
    EXPECT_EQ(m.pel(7, 11), CLR_BACKGROUND) << "outline only";
    EXPECT_EQ(m.pel(10, 15), CLR_BACKGROUND);
    GpiSetColor(m.hps, CLR_GREEN);
    // No move is needed before this box: GpiBox leaves the current position at c, so the fill
    // covers the same rectangle as the outline.
    EXPECT_EQ(GpiBox(m.hps, DRO_FILL, &d, 0, 0), GPI_OK);
    EXPECT_EQ(m.pel(7, 11), CLR_GREEN);
    EXPECT_EQ(m.pel(9, 16), CLR_BACKGROUND);
}

// World coordinates at the ends of LONG are far outside any device: what is
// drawn is the part that falls on the space, as if the device were endless.
TEST(Drawing, CoordinatesAtTheLimitsDrawTheirVisiblePart) {
    constexpr LONG kMin = INT32_MIN, kMax = INT32_MAX;
    MemorySpace m(32, 32, 24);
    GpiErase(m.hps);
    GpiSetColor(m.hps, CLR_RED);
    POINTL corner{kMin, kMin}, opposite{kMax, kMax};
    GpiMove(m.hps, &corner);
    EXPECT_EQ(GpiBox(m.hps, DRO_FILL, &opposite, 0, 0), GPI_OK);
    // Checks two opposite corners of the space, (0, 31) and (31, 0).
    for (LONG v : {0, 31}) EXPECT_EQ(m.pel(v, 31 - v), CLR_RED) << v;

    // A line to a far point keeps its direction: slope 1/2 from the origin.
    GpiErase(m.hps);
    // The far point is (2147483646, 1073741823), exactly twice as far across as up, so the line
    // passes through (20, 10).
    POINTL origin{0, 0}, far{kMax - 1, kMax / 2};
    GpiMove(m.hps, &origin);
    EXPECT_EQ(GpiLine(m.hps, &far), GPI_OK);
    EXPECT_EQ(m.pel(20, 10), CLR_RED);
    EXPECT_EQ(m.pel(20, 20), CLR_BACKGROUND);
    POINTL from{10, kMin}, to{10, kMax};  // and one that crosses the whole space
    GpiMove(m.hps, &from);
    EXPECT_EQ(GpiLine(m.hps, &to), GPI_OK);
    for (LONG y : {0, 16, 31}) EXPECT_EQ(m.pel(10, y), CLR_RED) << y;

    // Text that would move the position past the end leaves it at the end.
    POINTL at{kMax - 1, 5}, pos{};
    // Only one unit is left before the end of the range, less than three characters advance, so
    // the position stops at kMax instead of wrapping round.
    EXPECT_EQ(GpiCharStringAt(m.hps, &at, 3, "abc"), GPI_OK);
    GpiQueryCurrentPosition(m.hps, &pos);
    EXPECT_EQ(pos.x, kMax);

    // A bitmap stretched over the whole world paints the space with its pels.
    BITMAPINFOHEADER2 h = bitmapHeader(1, 1, 24);
    auto info = bitmapInfo(24);
    // One pel in the order blue, green, red, followed by a byte of padding.
    const BYTE blue[4] = {255, 0, 0, 0};
    HBITMAP one = GpiCreateBitmap(NULLHANDLE, &h, CBM_INIT, blue, info.get());
    POINTL blit[4] = {{kMin, kMin}, {kMax, kMax}, {0, 0}, {1, 1}};
    EXPECT_EQ(GpiWCBitBlt(m.hps, one, 4, blit, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    for (LONG v : {0, 15, 31}) EXPECT_EQ(m.pel(v, v), CLR_BLUE) << v;
    GpiDeleteBitmap(one);

    // A result beyond the coordinate range fails the call and changes nothing.
    MATRIXLF shift{};
    shift.fxM11 = shift.fxM22 = MAKEFIXED(1, 0);
    // lM31 is the shift in x, so with scale 1 a point moves right by kMax.
    shift.lM31 = kMax;
    shift.lM33 = 1;
    ASSERT_TRUE(GpiSetDefaultViewMatrix(m.hps, 9, &shift, TRANSFORM_REPLACE));
    POINTL p[2] = {{-5, 0}, {kMax, 0}};
    // The first point would fit, as -5 + kMax is in range, but the second would be 2 * kMax. The
    // call fails as a whole and leaves even the first point unconverted.
    EXPECT_FALSE(GpiConvert(m.hps, CVTC_WORLD, CVTC_DEVICE, 2, p));
    EXPECT_EQ(p[0].x, -5);
    // Adding the matrix to itself would double the shift. The query below shows that the earlier
    // matrix is still in force.
    EXPECT_FALSE(GpiSetDefaultViewMatrix(m.hps, 9, &shift, TRANSFORM_ADD));
    MATRIXLF now{};
    ASSERT_TRUE(GpiQueryDefaultViewMatrix(m.hps, 9, &now));
    EXPECT_EQ(now.lM31, kMax);
    POINTL step{1, 0};
    EXPECT_FALSE(GpiTranslate(m.hps, &now, TRANSFORM_ADD, &step));
    EXPECT_EQ(now.lM31, kMax);
}

TEST(Drawing, PelQueryInIndexAndRgbMode) {
    MemorySpace m(4, 4, 24);
    GpiCreateLogColorTable(m.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(m.hps, 0x123456);
    POINTL p{1, 2};
    GpiSetPel(m.hps, &p);
    EXPECT_EQ(m.pel(1, 2), 0x123456);
    // Back to the default table, where a query returns an index; the pel still holds 0x123456.
    GpiCreateLogColorTable(m.hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
    EXPECT_EQ(m.pel(1, 2), CLR_NOINDEX) << "no table entry has that colour";
    GpiSetColor(m.hps, CLR_DARKCYAN);
    GpiSetPel(m.hps, &p);
    EXPECT_EQ(m.pel(1, 2), CLR_DARKCYAN);
    EXPECT_EQ(m.pel(4, 0), CLR_ERROR) << "outside";
    EXPECT_FALSE(GpiSetColor(m.hps, 16)) << "beyond the table";
}

TEST(Drawing, PainterSpaceUsesPlatformCoordinates) {
    testApp();
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    HPS hps = GpiCreatePainterPS(&painter, 10, 10);
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_EQ(GpiQueryPainter(hps), &painter);
    GpiSetColor(hps, CLR_NEUTRAL);
    POINTL p{0, 0};
    GpiSetPel(hps, &p);
    EXPECT_EQ(GpiColorFromIndex(hps, CLR_PALEGRAY), QColor(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(GpiQueryPel(hps, &p), CLR_NEUTRAL);
    GpiDestroyPainterPS(hps);
    painter.end();
    // Platform row 0 is Qt row 10 - 1 - 0 = 9.
    EXPECT_EQ(img.pixel(0, 9), qRgb(0, 0, 0)) << "lower left is the last Qt row";
}

TEST(Drawing, BoundaryAccumulatesWithDrawingOff) {
    MemorySpace m(50, 50, 8);
    GpiErase(m.hps);
    // The display is switched off and only the bounds are gathered, so shapes can be measured
    // without being painted.
    GpiSetDrawControl(m.hps, DCTL_DISPLAY, DCTL_OFF);
    GpiSetDrawControl(m.hps, DCTL_BOUNDARY, DCTL_ON);
    GpiResetBoundaryData(m.hps);
    RECTL r{};
    GpiQueryBoundaryData(m.hps, &r);
    // After a reset the left edge lies beyond the right one, which sets an empty result apart from
    // a single pel, where both are equal.
    EXPECT_GT(r.xLeft, r.xRight) << "empty";
    POINTL a{10, 20}, b{30, 5}, c{40, 45};
    GpiMove(m.hps, &a);
    GpiLine(m.hps, &b);
    GpiMove(m.hps, &c);
    // A box from c to c is a single pel, enough to extend the bounds to (40, 45).
    GpiBox(m.hps, DRO_FILL, &c, 0, 0);
    GpiQueryBoundaryData(m.hps, &r);
    EXPECT_EQ(r.xLeft, 10);
    EXPECT_EQ(r.yBottom, 5);
    EXPECT_EQ(r.xRight, 40);
    EXPECT_EQ(r.yTop, 45);
    // The line from (10, 20) to (30, 5) has its middle at (20, 12.5), so this pel would be beside
    // or on it.
    EXPECT_EQ(m.pel(20, 12), CLR_BACKGROUND) << "nothing drawn";
}

TEST(Drawing, ViewMatrixScalesAndTranslates) {
    MemorySpace m(20, 20, 24);
    GpiErase(m.hps);
    MATRIXLF mx{};
    FIXED scale[2] = {MAKEFIXED(2, 0), MAKEFIXED(2, 0)};
    POINTL origin{0, 0}, shift{3, 1};
    GpiScale(m.hps, &mx, TRANSFORM_REPLACE, scale, &origin);
    // The shift is applied after the scaling: x = 2 * 2 + 3 = 7 and y = 2 * 2 + 1 = 5. In the
    // other order x would be (2 + 3) * 2 = 10.
    GpiTranslate(m.hps, &mx, TRANSFORM_ADD, &shift);
    ASSERT_TRUE(GpiSetDefaultViewMatrix(m.hps, 9, &mx, TRANSFORM_REPLACE));
    GpiSetColor(m.hps, CLR_RED);
    POINTL p{2, 2};
    GpiSetPel(m.hps, &p);
    // No elements and no matrix restore the identity, so the pel below is named by its device
    // coordinates.
    GpiSetDefaultViewMatrix(m.hps, 0, nullptr, TRANSFORM_REPLACE);
    EXPECT_EQ(m.pel(7, 5), CLR_RED);
    POINTL conv[1] = {{2, 2}};
    GpiSetDefaultViewMatrix(m.hps, 9, &mx, TRANSFORM_REPLACE);
    GpiConvert(m.hps, CVTC_WORLD, CVTC_DEVICE, 1, conv);
    EXPECT_EQ(conv[0].x, 7);
    // The way back undoes the shift first: (7 - 3) / 2 = 2.
    GpiConvert(m.hps, CVTC_DEVICE, CVTC_WORLD, 1, conv);
    EXPECT_EQ(conv[0].x, 2);
}

TEST(Drawing, TextAndFontMetrics) {
    MemorySpace m(200, 40, 24);
    GpiErase(m.hps);
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(m.hps, sizeof fm, &fm));
    EXPECT_GT(fm.lMaxAscender, 0);
    EXPECT_GT(fm.lAveCharWidth, 0);
    EXPECT_GE(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
    GpiSetColor(m.hps, CLR_NEUTRAL);
    POINTL at{5, 10};
    ASSERT_EQ(GpiCharStringAt(m.hps, &at, 5, "HHHHH"), GPI_OK);
    int dark = 0;
    // Counts the pels above the baseline at y = 10, up to the tallest ascender. Fonts differ
    // between machines, so only a rough minimum is asked for.
    for (LONG y = 10; y < 10 + fm.lMaxAscender; ++y)
        for (LONG x = 5; x < 60; ++x) dark += m.pel(x, y) != CLR_BACKGROUND;
    EXPECT_GT(dark, 20);
    for (LONG x = 0; x < 60; ++x) EXPECT_EQ(m.pel(x, 9), CLR_BACKGROUND) << "H has no descender";
    POINTL cp{};
    GpiQueryCurrentPosition(m.hps, &cp);
    // A loose bound for the same reason: five characters must advance by more than two average
    // widths.
    EXPECT_GT(cp.x, 5 + 4 * fm.lAveCharWidth / 2);
}

TEST(Devices, DisplayCapabilities) {
    testApp();
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    LONG caps[CAPS_COUNT] = {};
    ASSERT_TRUE(DevQueryCaps(hdc, 0, CAPS_COUNT, caps));
    EXPECT_GT(caps[CAPS_WIDTH], 0);
    EXPECT_GT(caps[CAPS_HEIGHT], 0);
    EXPECT_EQ(caps[CAPS_COLOR_BITCOUNT], 24);
    EXPECT_EQ(caps[CAPS_HORIZONTAL_FONT_RES], 96);
    EXPECT_EQ(caps[CAPS_VERTICAL_FONT_RES], 96);
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    // The first close ends the handle, so closing it again is reported as an error.
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR);
}

}  // namespace
