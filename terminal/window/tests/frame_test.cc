// The frame of the main window: scroll bars over a smaller client, maximising
// as exactly 80 x 25 cells, sizing in whole cells, function keys for the
// host, fonts and the saved position.
#include "terminal/window/fonts.h"
#include "terminal/window/tests/window_fixture.h"

using namespace twy;

namespace {

// Sizes, scrolls, maximises and restores a frame window and compares the result in pixels, cells
// and profile entries. The helpers ask the window system for positions afresh on each call, while
// the terminal's own view (cell size, scroll origin, maximised flag, saved position) is read from
// the fixture's t. A test first changes the window, then pumps messages, and reads sizes only
// after that. Window coordinates count up from the lower left corner, so a top edge is y plus cy.
class Frame : public twytest::Window {
  protected:
    SWP pos(HWND hwnd) const {
        // Starts zeroed, so a query that writes nothing yields an empty position rather than stray
        // values.
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    // What the frame adds around its client at this moment, in pixels. Scroll bars count as part
    // of it, so figures taken with them do not hold for the maximised form, which has none.
    POINTL margins() const {
        const SWP f = pos(t.frame), c = pos(t.client);
        return {f.cx - c.cx, f.cy - c.cy};
    }
    /// The client's size in cells (the remainder must be 0).
    POINTL cells() const {
        const SWP c = pos(t.client);
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns
        // void. After a failure the division below still runs and rounds down.
        EXPECT_EQ(c.cx % t.cellWidth, 0) << c.cx;
        EXPECT_EQ(c.cy % t.cellHeight, 0) << c.cy;
        return {c.cx / t.cellWidth, c.cy / t.cellHeight};
    }
    // Looks for the bars among the frame's children and needs both: the answer is false as soon as
    // one of them is no longer there.
    bool scrollBars() const {
        return WinWindowFromID(t.frame, FID_HORZSCROLL) && WinWindowFromID(t.frame, FID_VERTSCROLL);
    }
    void sizeClient(LONG cols, LONG rows) {
        // The size change takes the outer frame, so the margins of the present layout are added to
        // the wanted cells. With cells 8 wide and a margin of 20, 40 columns ask for 340 pixels.
        const POINTL m = margins();
        WinTestWindowSystemChange(t.frame, SWP_SIZE, m.x + cols * t.cellWidth,
                                  m.y + rows * t.cellHeight);
        // Messages left in the queue by the change are handled here, before the caller reads the
        // new sizes.
        pumpFor(0.1);
    }
};

TEST_F(Frame, StartsWithTheWholeScreenInWholeCells) {
    const POINTL c = cells();
    EXPECT_EQ(c.x, 80);
    EXPECT_EQ(c.y, 25);
    EXPECT_TRUE(scrollBars());
    EXPECT_TRUE(WinWindowFromID(t.frame, FID_CLIENT) == t.client);
    // Keystrokes go to the focus window, so the client has to hold the focus, not the frame around
    // it.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), t.client);
}

TEST_F(Frame, ANarrowClientScrollsToItsLastColumn) {
    // Foreground colour in the low four bits (14), background in the high four (0). The pixel
    // checks below therefore expect 0xFFFF00 inside a block and 0 in a blank cell.
    const BYTE yellow = 0x0E;
    // Row comes before column, both from 0: 24 and 79 are the last of 25 by 80.
    VioWrtCharStrAtt("\xDB", 1, 24, 79, &yellow, t.hvps);  // full blocks in the last cell
    VioWrtCharStrAtt("\xDB", 1, 15, 40, &yellow, t.hvps);  // and where the scrolled view starts
    sizeClient(40, 10);
    const POINTL c = cells();
    ASSERT_EQ(c.x, 40);
    ASSERT_EQ(c.y, 10);
    const HWND horz = WinWindowFromID(t.frame, FID_HORZSCROLL);
    // The range holds the first position in the low word and the last in the high word. With 40 of
    // 80 columns visible, the origin can go from 0 to 80 - 40 = 40.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(horz, SBM_QUERYRANGE, nullptr, nullptr)), MAKEULONG(0, 40));
    // The thumb covers the visible half of the bar.
    const SWP bar = pos(horz);
    const LONG y = bar.cy / 2;
    // Samples the groove three quarters along the bar. At position 0 the thumb fills only the left
    // half, so this point lies clear of it.
    const LONG groove = WinTestQueryPel(horz, bar.cx / 2 + bar.cx / 4, y);
    LONG thumb = 0;
    // Counts the pixels on the middle line that differ from the groove. The arrow buttons are
    // counted too, which is why twice the bar's height comes off below.
    for (LONG x = 0; x < bar.cx; ++x)
        if (WinTestQueryPel(horz, x, y) != groove) ++thumb;
    const LONG track = bar.cx - 2 * bar.cy;  // without the two arrow buttons
    // For a bar of 320 by 16 the track is 288, so the thumb should be 144 wide, give or take 36.
    EXPECT_NEAR(thumb - 2 * bar.cy, track / 2, track / 8) << "thumb " << thumb << " of " << bar.cx;

    // Scrolled a page right and a page down, column 79 and row 24 show at the edges.
    WinSendMsg(t.frame, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_PAGERIGHT));
    // A second page to the right must still leave the origin at 40, the end of the range.
    WinSendMsg(t.frame, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_PAGERIGHT));
    WinSendMsg(t.frame, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_PAGEDOWN));
    // Back to row 0 first, so that the final row 15 comes from the absolute position sent next and
    // not from the page down.
    WinSendMsg(t.frame, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
               MPFROM2SHORT(0, SB_SLIDERPOSITION));
    WinSendMsg(t.frame, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
               MPFROM2SHORT(15, SB_SLIDERPOSITION));
    pumpFor(0.1);
    EXPECT_EQ(t.originCol, 40);
    EXPECT_EQ(t.originRow, 15);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(horz, SBM_QUERYPOS, nullptr, nullptr)), 40);
    const SWP client = pos(t.client);
    // The client's y also counts from the bottom, so its top row of cells lies just under
    // client.cy - 1, and row 24, the last one shown, has its middle at half a cell height.
    const LONG top = client.cy - 1, right = client.cx - 1;
    EXPECT_EQ(WinTestQueryPel(t.client, right - t.cellWidth / 2, t.cellHeight / 2), 0xFFFF00)
        << "column 79 of row 24 at the lower right";
    EXPECT_EQ(WinTestQueryPel(t.client, t.cellWidth / 2, top - t.cellHeight / 2), 0xFFFF00)
        << "column 40 of row 15 at the upper left";
    // The upper right cell, column 79 of row 15, was not written. Its black shows that the two
    // blocks sit in their own cells and the client is not simply yellow all over.
    EXPECT_EQ(WinTestQueryPel(t.client, right - t.cellWidth / 2, top - t.cellHeight / 2), 0);
    EXPECT_TRUE(WinTestRenderToFile(t.frame, (dir_ + "/narrow.png").c_str()));

    // Growing again keeps the origin within the screen.
    sizeClient(80, 25);
    // With all 80 columns and 25 rows visible nothing is left to scroll, so the old origin of 40
    // and 15 must fall back to 0.
    EXPECT_EQ(t.originCol, 0);
    EXPECT_EQ(t.originRow, 0);
}

TEST_F(Frame, SizingGoesInWholeCellsFromOneCellToTheScreen) {
    const POINTL m = margins();
    // Three pixels too many still give 30 columns and two too few still give 7 rows, so a size
    // goes to the nearest cell and is not just cut down. The 5000 pixel drag is held to the
    // screen's 80 by 25.
    struct Row {
        LONG cx, cy, cols, rows;
    } drags[] = {{m.x + 30 * t.cellWidth + 3, m.y + 7 * t.cellHeight - 2, 30, 7},
                 {5000, 5000, 80, 25}};
    for (const Row& d : drags) {
        WinTestWindowSystemChange(t.frame, SWP_SIZE, d.cx, d.cy);
        pumpFor(0.1);
        const POINTL c = cells();
        EXPECT_EQ(c.x, d.cols) << d.cx;
        EXPECT_EQ(c.y, d.rows) << d.cy;
    }
    // The smallest frame is the one of a single cell (its controls may then crowd the client).
    WinTestWindowSystemChange(t.frame, SWP_SIZE, 1, 1);
    pumpFor(0.1);
    // Compared on the frame itself and not through cells(), since a crowded client need not
    // measure a whole cell.
    EXPECT_EQ(pos(t.frame).cx, m.x + t.cellWidth);
    EXPECT_EQ(pos(t.frame).cy, m.y + t.cellHeight);
}

TEST_F(Frame, MaximisingShowsExactly80By25CellsAndRestoringBringsTheScrollBarsBack) {
    sizeClient(50, 12);
    const SWP before = pos(t.frame);
    // Both ways must end in the same state. The second pass starts from the frame the first one
    // restored, so it also shows that restoring left nothing behind.
    for (int how = 0; how < 2; ++how) {
        if (how == 0)
            WinTestWindowSystemChange(t.frame, SWP_MAXIMIZE, 0, 0);  // the maximise button
        else
            WinSendMsg(t.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
        // Waits for the flag and for visibility, since the sizes below are to be read from a frame
        // that is on the screen.
        ASSERT_TRUE(pumpUntil([&] { return t.maximised && WinIsWindowVisible(t.frame); }));
        pumpFor(0.1);
        EXPECT_FALSE(scrollBars());
        const SWP c = pos(t.client);
        EXPECT_EQ(c.cx, 80 * t.cellWidth);
        EXPECT_EQ(c.cy, 25 * t.cellHeight);
        const SWP f = pos(t.frame);
        EXPECT_FALSE(f.fl & SWP_MAXIMIZE) << "the window system's maximised state is not used";
        EXPECT_EQ(f.x, 0);
        // The frame's top edge stays three cell heights below the top of the screen: with a screen
        // 768 high and cells of 16 it lies at 720.
        EXPECT_EQ(f.y + f.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 3 * t.cellHeight);
        EXPECT_EQ(t.saved.fl, SWP_MAXIMIZE) << "the position was remembered";
        if (how == 0) {
            EXPECT_TRUE(WinTestRenderToFile(t.frame, (dir_ + "/maximised.png").c_str()));
        }

        // Without SWP_MOVE and SWP_SIZE the zero coordinates are ignored. The old size has to come
        // from what was remembered when maximising.
        WinSetWindowPos(t.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
        ASSERT_TRUE(pumpUntil([&] { return !t.maximised; }));
        pumpFor(0.1);
        EXPECT_TRUE(scrollBars());
        const SWP again = pos(t.frame);
        EXPECT_EQ(again.cx, before.cx);
        EXPECT_EQ(again.cy, before.cy);
        EXPECT_EQ(cells().x, 50);
    }
}

TEST_F(Frame, FunctionKeysAndRightControlGoToTheHost) {
    // cat writes each byte it receives to the log, so hostLog() shows exactly what the keys sent.
    usePort("exec:cat > " + log_);
    HWND help = CreateHelp(t.hab);
    ASSERT_NE(help, 0u);
    // With a help instance attached, F1 has something it could open. Without one, the check for no
    // help panel below would prove nothing.
    WinAssociateHelpInstance(help, t.frame);
    useProfile(TYPE_VT100);
    ASSERT_TRUE(pumpUntil([&] { return t.session->port().portOpen(); }));
    pumpFor(0.6);
    WinTestKey(t.client, VK_F10, 0, 0);
    WinTestKey(t.client, VK_F1, 0, 0);
    WinTestKey(t.client, VK_F12, 0, 0);
    // 97 is right Control in Linux's input key codes; X key codes lie 8 higher, giving 105.
    ASSERT_TRUE(WinTestHostKey(t.client, 97 + 8, 0));  // right Control: a carriage return
    // Three function keys of two bytes each and one carriage return make 7.
    ASSERT_TRUE(pumpUntil([&] { return hostLog().size() >= 7; })) << hostLog();
    // The literal is broken after each \x1b because a hex escape takes in every hex digit that
    // follows: "\x1b0" would be read as a single character. The = is no hex digit, so the last one
    // needs no break.
    EXPECT_EQ(hostLog(),
              "\x1b"
              "0\x1b"
              "1\x1b=\r");
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0u) << "F1 opened no help";
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), t.client);
    WinDestroyHelpInstance(help);
}

TEST_F(Frame, FontsListTheCellSizesAndAChoiceRefitsTheFrame) {
    ASSERT_GE(t.cellSizes.size(), 2u);
    ASSERT_LE(t.cellSizes.size(), 16u);
    ASSERT_GE(t.fontIndex, 0);
    char text[32] = {};
    WinSendMsg(menu(), MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_FONT_FIRST, sizeof text), text);
    // Height comes first: a cell 8 wide and 16 high is listed as 16x8.
    EXPECT_EQ(std::string(text),
              std::to_string(t.cellSizes[0].cy) + "x" + std::to_string(t.cellSizes[0].cx));
    EXPECT_TRUE(WinIsMenuItemChecked(menu(), IDM_FONT_FIRST + t.fontIndex));

    sizeClient(60, 20);
    const SWP before = pos(t.frame);
    // Picks an entry that is not the current one, so the command really changes the font. Both 0
    // and 1 exist, as at least two sizes were asserted above.
    const int other = t.fontIndex == 0 ? 1 : 0;
    command(static_cast<USHORT>(IDM_FONT_FIRST + other));
    // The 60 columns stay and the client's pixel width follows the new cell.
    ASSERT_TRUE(pumpUntil([&] { return pos(t.client).cx == 60 * t.cellSizes[other].cx; }, 2))
        << pos(t.client).cx << " " << pos(t.client).cy << " cell " << t.cellSizes[other].cx << "x"
        << t.cellSizes[other].cy << " before " << t.cellSizes[t.fontIndex].cx;
    EXPECT_EQ(t.fontIndex, other);
    EXPECT_EQ(t.cellWidth, t.cellSizes[other].cx);
    const POINTL c = cells();
    EXPECT_EQ(c.x, 60);
    EXPECT_EQ(c.y, 20);
    const SWP after = pos(t.frame);
    // A change of height moves the bottom edge, so y alone may differ; the sum is what has to
    // hold.
    EXPECT_EQ(after.y + after.cy, before.y + before.cy) << "the top edge stays";
    // Exactly one entry may be checked, so the old font's mark must have gone.
    for (int i = 0; i < static_cast<int>(t.cellSizes.size()); ++i)
        EXPECT_EQ(WinIsMenuItemChecked(menu(), IDM_FONT_FIRST + i) != FALSE, i == other);
    BYTE stored[8] = {};
    ULONG cb = sizeof stored;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYFONT", stored, &cb));
    EXPECT_EQ(cb, 8u);
    // Width at offset 0 and height at offset 4, low byte first: a height of 16 has 0x10 in byte 4
    // and 0 in byte 5.
    EXPECT_EQ(stored[0] | stored[1] << 8, t.cellSizes[other].cx);
    EXPECT_EQ(stored[4] | stored[5] << 8, t.cellSizes[other].cy);
    VIOCURSORINFO cursor{};
    VioGetCurType(&cursor, t.hvps);
    EXPECT_EQ(cursor.cEnd, t.cellSizes[other].cy);
}

TEST_F(Frame, PositionIsSavedOnRequestAndTakenAtTheNextStart) {
    // Set directly in pixels, not as a drag: the size is kept as given, without rounding to whole
    // cells, so the saved figures can be compared exactly.
    WinSetWindowPos(t.frame, 0, 30, 40, 500, 300, SWP_MOVE | SWP_SIZE);
    pumpFor(0.1);
    // Sent, not posted, so the saving is finished when the call returns and the profile can be
    // read at once.
    WinSendMsg(t.client, WM_SAVEAPPLICATION, nullptr, nullptr);
    const FramePosition saved = LoadFramePosition();
    ASSERT_TRUE(saved.valid);
    // 0 stands for a normal frame; the maximised form is saved as SWP_MAXIMIZE, as checked further
    // down.
    EXPECT_EQ(saved.fl, 0);
    EXPECT_EQ(saved.x, 30);
    EXPECT_EQ(saved.y, 40);
    EXPECT_EQ(saved.cx, 500);
    EXPECT_EQ(saved.cy, 300);
    ULONG cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "TALKWYN", "_TWYColors", &cb));

    // Another position now; the next start (UM_FITFRAME 1) takes the saved one.
    WinSetWindowPos(t.frame, 0, 200, 100, 400, 200, SWP_MOVE | SWP_SIZE);
    t.saved = LoadFramePosition();
    WinPostMsg(t.client, UM_FITFRAME, MPFROMSHORT(1), nullptr);
    // The fit request was posted and is handled only while messages are pumped, hence the wait for
    // the saved x.
    ASSERT_TRUE(pumpUntil([&] { return pos(t.frame).x == 30; }));
    const SWP f = pos(t.frame);
    EXPECT_EQ(f.y, 40);
    EXPECT_EQ(f.cx, 500);
    EXPECT_EQ(f.cy, 300);

    // Saved while maximised: the next start shows the maximised form.
    WinSendMsg(t.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return t.maximised && WinIsWindowVisible(t.frame); }));
    // Saved first and restored afterwards: the window is normal again while the profile still says
    // maximised, so the next fit has to act on the profile alone.
    SaveFramePosition(t);
    WinSetWindowPos(t.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    ASSERT_TRUE(pumpUntil([&] { return !t.maximised; }));
    t.saved = LoadFramePosition();
    EXPECT_EQ(t.saved.fl, SWP_MAXIMIZE);
    WinPostMsg(t.client, UM_FITFRAME, MPFROMSHORT(1), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return t.maximised; }));
    EXPECT_FALSE(scrollBars());
    EXPECT_EQ(pos(t.client).cx, 80 * t.cellWidth);
}

}  // namespace
