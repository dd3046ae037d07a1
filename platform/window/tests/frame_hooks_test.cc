// The hooks a program's frame subclass takes: keys before their
// accelerators (WM_TRANSLATEACCEL), state changes before they happen
// (WM_MINMAXFRAME), the track grid and limits when the frame is sized
// (WM_QUERYTRACKINFO, WinTrackRect), frame controls made again, and the help
// manager's word that extended help is undefined.
#include <string>
#include <vector>

#include "platform/window/tests/harness.h"

namespace {

// Messages the tests post to the client. UM_DONE ends a run of the message loop; UM_TRACKKEYS is
// queued before tracking starts, so that the tracking loop itself delivers it and the client can
// play the user from inside.
constexpr ULONG UM_DONE = WM_USER + 1;
constexpr ULONG UM_TRACKKEYS = WM_USER + 2;
// One number ties the parts together: it is the frame's id, the id of its menu and accelerator
// table, and the frame's key in the help table.
constexpr ULONG ID_FRAME = 1;
constexpr LONG kCellX = 8;
constexpr LONG kCellY = 16;

// One message the client received. For WM_CHAR the key flags are in the low half of mp1 and the
// virtual key in the high half of mp2.
struct Seen {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
std::vector<Seen> gSeen;
std::vector<RECTL> gOutlines;  // the tracking outline seen from inside the tracking
// Keys to play during tracking; 0 stands for a pointer event instead of a key.
std::vector<USHORT> gTrackKeys;

// Records the messages the tests ask about and answers them as handled; the rest goes to the
// default procedure, apart from the two private messages.
MRESULT EXPENTRY Client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CHAR:
        case WM_COMMAND:
        case HM_EXT_HELP_UNDEFINED:
        case HM_ERROR:
            gSeen.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            return MRFROMLONG(TRUE);
        case UM_TRACKKEYS: {  // arrives inside the tracking loop
            RECTL r;
            // Records the outline once before the first key and again after each one while it
            // still shows. The key that ends the tracking therefore adds no entry.
            if (WinTestQueryTrackRect(&r)) gOutlines.push_back(r);
            for (USHORT vk : gTrackKeys) {
                if (vk == 0) {  // the pointer "moves" where it is, as after a window shows
                    POINTL p;
                    WinQueryPointerPos(HWND_DESKTOP, &p);
                    // The pointer's position is relative to the desktop, but WinTestMouse is given
                    // a point in the client.
                    WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
                    WinTestMouse(hwnd, WM_MOUSEMOVE, p.x, p.y);
                } else {
                    WinTestKey(hwnd, vk, 0, 0);
                }
                if (WinTestQueryTrackRect(&r)) gOutlines.push_back(r);
            }
            return nullptr;
        }
        case UM_DONE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A standard frame with the client above, shown and holding the focus once constructed. Its
// destructor destroys the windows, so each test starts with new ones.
struct Frame {
    HWND frame = 0;
    HWND client = 0;
    explicit Frame(ULONG extra = 0) {
        gSeen.clear();
        WinRegisterClass(TestAnchor(), "HookClient", Client, 0, 4);
        // The menu and accelerator table have to be defined before the frame is made, since
        // FCF_MENU and FCF_ACCELTABLE look them up by ID_FRAME.
        WinDefineMenu(0, ID_FRAME, {{10, "~File", MIS_SUBMENU, 0, {{11, "~Send\tF9"}}}});
        // F9 gives command 11, the same as the menu item, and Ctrl+A gives command 12.
        WinDefineAccelTable(0, ID_FRAME,
                            {{AF_VIRTUALKEY, VK_F9, 11}, {AF_CHAR | AF_CONTROL, 'a', 12}});
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                    FCF_ACCELTABLE | extra;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "HookClient", "Hooks", 0, 0, ID_FRAME,
                                   &client);
        WinSetWindowPos(frame, 0, 20, 20, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinSetFocus(HWND_DESKTOP, client);
        WinTestProcessEvents();
    }
    ~Frame() { WinDestroyWindow(frame); }
    // UM_DONE queues behind what is already waiting and the client answers it with WM_QUIT, so the
    // loop handles the earlier messages first and then returns. Tests call this before they look
    // at gSeen.
    void flush() const {
        WinPostMsg(client, UM_DONE, nullptr, nullptr);
        RunLoop();
    }
    SWP pos() const {
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        return swp;
    }
    SWP clientPos() const {
        SWP swp{};
        WinQueryWindowPos(client, &swp);
        return swp;
    }
};

/// The messages msg seen (for WM_CHAR the presses only).
std::vector<Seen> Only(ULONG msg) {
    std::vector<Seen> out;
    // Leaving out key releases makes one keystroke count once.
    for (const Seen& s : gSeen)
        if (s.msg == msg && !(msg == WM_CHAR && (s.mp1 & KC_KEYUP))) out.push_back(s);
    return out;
}

// --- WM_TRANSLATEACCEL -------------------------------------------------------------------

PFNWP gOldFrame = nullptr;
// gClient has to be set before KeepFunctionKeys is installed, as the procedure compares against
// it. gOldFrame is shared by the subclass procedures here, so just one frame can be subclassed at
// a time.
HWND gClient = 0;

/// As the terminal does: function keys pressed in the client go to the client.
MRESULT EXPENTRY KeepFunctionKeys(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TRANSLATEACCEL) {
        // mp1 points to the queued message itself, so a change made here is what gets dispatched.
        auto* q = static_cast<QMSG*>(mp1);
        USHORT vk = SHORT2FROMMP(q->mp2);
        // FALSE means not translated: the key goes on to the client as WM_CHAR. The old procedure
        // is not called, so neither the accelerator table nor help gets to see it.
        if (q->hwnd == gClient && vk >= VK_F1 && vk <= VK_F12) return MRFROMLONG(FALSE);
        // Setting bit 0x20 folds the case: 'X' (0x58) becomes 'x' (0x78), so Alt+X works with
        // Shift too.
        if ((SHORT1FROMMP(q->mp1) & KC_ALT) && (SHORT1FROMMP(q->mp2) | 0x20) == 'x') {
            *q = QMSG{hwnd,   WM_COMMAND, MPFROMSHORT(777), MPFROM2SHORT(CMDSRC_OTHER, FALSE), 0,
                      {0, 0}, 0};
            // TRUE says that the message was translated; it now carries command 777 for the frame.
            return MRFROMLONG(TRUE);
        }
    }
    return gOldFrame(hwnd, msg, mp1, mp2);
}

// A zero entry ends the list, so the frame has no help for single items and F1 falls back on the
// extended panel.
const HELPSUBTABLE_ENTRY kNoSubitems[] = {{0, 0}};

/// A help instance for the frame whose table names extended help panel ext (0: none).
HWND HelpFor(HWND frame, USHORT ext) {
    static HELPTABLE table[] = {{ID_FRAME, kNoSubitems, 0}, {0, nullptr, 0}};
    // The table is static and shared, so each call replaces the panel named by the one before.
    table[0].idExtPanel = ext;
    static const std::string path = std::string(TESSARO_TEST_DATA) + "/VELL.HLP";
    HELPINIT hi;
    hi.phtHelpTable = table;
    hi.pszHelpLibraryName = path.c_str();
    HWND help = WinCreateHelpInstance(TestAnchor(), &hi);
    // Without the association the frame's F1 would not find this instance. The caller destroys the
    // instance.
    if (help != 0) WinAssociateHelpInstance(help, frame);
    return help;
}

TEST(TranslateAccel, TheFrameTakesKeysBeforeItsAcceleratorsAndHelp) {
    Frame f;
    HWND help = HelpFor(f.frame, 100);
    ASSERT_NE(help, 0u);

    // Without the subclass F9 is its accelerator and F1 shows help.
    WinTestKey(f.client, VK_F9, 0, 0);
    WinTestKey(f.client, VK_F1, 0, 0);
    f.flush();
    // F9 arrives as its command and F1 goes to help, so the client sees no key at all.
    ASSERT_EQ(Only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(Only(WM_COMMAND)[0].mp1, 11u);
    EXPECT_EQ(Only(WM_CHAR).size(), 0u);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 100u);
    // Closes the panel, so that a 0 from the later query proves that F1 did not open it again.
    WinSendMsg(help, HM_DISMISS_WINDOW, nullptr, nullptr);

    gClient = f.client;
    gOldFrame = WinSubclassWindow(f.frame, KeepFunctionKeys);
    ASSERT_NE(gOldFrame, nullptr);
    gSeen.clear();
    WinTestKey(f.client, VK_F9, 0, 0);
    WinTestKey(f.client, VK_F1, 0, 0);
    WinTestKey(f.client, 0, 'a', KC_CTRL);
    WinTestKey(f.client, 0, 'x', KC_ALT);
    f.flush();
    // Of the four keys, F9 and F1 come through as characters; Ctrl+A and Alt+X come as commands,
    // in the order they were pressed.
    std::vector<Seen> chars = Only(WM_CHAR);
    ASSERT_EQ(chars.size(), 2u) << "F9 and F1 reach the client";
    EXPECT_EQ(chars[0].mp2 >> 16, VK_F9);
    EXPECT_EQ(chars[1].mp2 >> 16, VK_F1);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0u) << "F1 went to the client, not to help";
    std::vector<Seen> commands = Only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    // Ctrl+A matches neither test in KeepFunctionKeys, so the old frame procedure looks it up as
    // before.
    EXPECT_EQ(commands[0].mp1, 12u) << "other accelerators still work";
    EXPECT_EQ(commands[0].mp2 & 0xFFFF, CMDSRC_ACCELERATOR);
    EXPECT_EQ(commands[1].mp1, 777u) << "the frame's own translation";
    WinDestroyHelpInstance(help);
}

// --- WM_MINMAXFRAME ------------------------------------------------------------------------

struct MinMax {
    SWP swp;
    ULONG stateBefore;  // the frame's state when the message came
};
std::vector<MinMax> gMinMax;

// Notes each announced change together with the frame's present state, then refuses a maximise by
// answering TRUE. Other changes go on to the old procedure.
MRESULT EXPENTRY NoMaximise(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MINMAXFRAME) {
        SWP now;
        WinQueryWindowPos(hwnd, &now);
        // The SWP is copied, since the pointer belongs to the sender of the message.
        gMinMax.push_back({*static_cast<SWP*>(mp1), now.fl});
        if (static_cast<SWP*>(mp1)->fl & SWP_MAXIMIZE) return MRFROMLONG(TRUE);
    }
    return gOldFrame(hwnd, msg, mp1, mp2);
}

TEST(MinMaxFrame, ArrivesBeforeTheChangeWithItsPositionAndVetoesAMaximise) {
    Frame f;
    gOldFrame = WinSubclassWindow(f.frame, NoMaximise);
    gMinMax.clear();
    SWP before = f.pos();

    // Three ways to the same change: the program's call, the system command and the window system.
    // Each must ask the frame first.
    WinSetWindowPos(f.frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    WinSendMsg(f.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
    WinTestWindowSystemChange(f.frame, SWP_MAXIMIZE, 0, 0);  // its maximise button
    WinTestProcessEvents();
    // (The window system may report its change twice: the frame is asked again.)
    ASSERT_GE(gMinMax.size(), 3u);
    for (const MinMax& m : gMinMax) {
        EXPECT_TRUE(m.swp.fl & SWP_MAXIMIZE);
        EXPECT_EQ(m.swp.hwnd, f.frame);
        EXPECT_EQ(m.swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN)) << "where it would go";
    }
    // Checked on the first record, which comes from the program's call on a frame still at its
    // normal size.
    EXPECT_FALSE(gMinMax[0].stateBefore & SWP_MAXIMIZE) << "the message comes before the change";
    SWP after = f.pos();
    EXPECT_FALSE(after.fl & SWP_MAXIMIZE) << "vetoed, also when the window system did it";
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);

    // Minimising and restoring go through, announced the same way.
    gMinMax.clear();
    WinSetWindowPos(f.frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    EXPECT_TRUE(f.pos().fl & SWP_MINIMIZE);
    WinSetWindowPos(f.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    EXPECT_FALSE(f.pos().fl & SWP_MINIMIZE);
    // Here the count is exact: one message for each call. The second finds the frame minimised but
    // already names the size it will return to.
    ASSERT_EQ(gMinMax.size(), 2u);
    EXPECT_TRUE(gMinMax[0].swp.fl & SWP_MINIMIZE);
    EXPECT_TRUE(gMinMax[1].swp.fl & SWP_RESTORE);
    EXPECT_TRUE(gMinMax[1].stateBefore & SWP_MINIMIZE);
    EXPECT_EQ(gMinMax[1].swp.cx, before.cx) << "restoring names the normal size";
}

// --- WM_QUERYTRACKINFO and WinTrackRect ------------------------------------------------------

/// As the terminal does: sizing in whole cells, from one cell to 80 x 25.
MRESULT EXPENTRY CellTracking(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_QUERYTRACKINFO) {
        // The old procedure fills in the structure first; called last, it could overwrite the
        // values set below.
        MRESULT r = gOldFrame(hwnd, msg, mp1, mp2);
        auto* ti = static_cast<TRACKINFO*>(mp2);
        SWP frame, client;
        WinQueryWindowPos(hwnd, &frame);
        WinQueryWindowPos(WinWindowFromID(hwnd, FID_CLIENT), &client);
        // Tracking limits are for the whole frame, so the parts around the client are added: the
        // client may run from 8 by 16 up to 640 by 400.
        LONG ncx = frame.cx - client.cx, ncy = frame.cy - client.cy;
        ti->cxGrid = kCellX;
        ti->cyGrid = kCellY;
        ti->cxKeyboard = 5;  // less than a cell: a key still moves one cell
        ti->cyKeyboard = 5;
        // Added to the flags already there, as they also say which edges move.
        ti->fs |= TF_GRID;
        ti->ptlMinTrackSize = POINTL{ncx + kCellX, ncy + kCellY};
        ti->ptlMaxTrackSize = POINTL{ncx + 80 * kCellX, ncy + 25 * kCellY};
        return r;
    }
    return gOldFrame(hwnd, msg, mp1, mp2);
}

// A frame subclassed with CellTracking and sized so that its client is 40 by 10 cells, 320 by 160
// pels. The sizes of the borders are kept so the tests can express frame sizes in cells.
struct CellFrame : Frame {
    LONG ncx = 0, ncy = 0;  // the frame's parts around the client
    CellFrame() {
        gOldFrame = WinSubclassWindow(frame, CellTracking);
        SWP fr = pos(), cl = clientPos();
        ncx = fr.cx - cl.cx;
        ncy = fr.cy - cl.cy;
        WinSetWindowPos(frame, 0, 0, 0, ncx + 40 * kCellX, ncy + 10 * kCellY, SWP_SIZE);
        WinTestProcessEvents();
    }
    /// The client's size in cells; the remainder must be 0.
    void cells(LONG* cols, LONG* rows) const {
        // The remainders are checked here, as the divisions below would hide a client that is not
        // a whole number of cells.
        SWP cl = clientPos();
        EXPECT_EQ(cl.cx % kCellX, 0) << cl.cx;
        EXPECT_EQ(cl.cy % kCellY, 0) << cl.cy;
        *cols = cl.cx / kCellX;
        *rows = cl.cy / kCellY;
    }
};

TEST(TrackInfo, TheUserSizesTheFrameInWholeCellsWithinItsLimits) {
    CellFrame f;
    LONG cols, rows;
    f.cells(&cols, &rows);
    ASSERT_EQ(cols, 40);
    ASSERT_EQ(rows, 10);
    // In the first row 21 extra pels are 2.6 columns and round to 3, giving 43; 37 are 2.3 rows
    // and round to 2, giving 12. The second row is 3 pels short and 7 over, both less than half a
    // cell, so it stays at 43 by 12.
    struct Row {
        LONG cx, cy;  // the size the user drags to
        LONG cols, rows;
    } drags[] = {
        {f.ncx + 40 * kCellX + 21, f.ncy + 10 * kCellY + 37, 43, 12},  // to the nearest cell
        {f.ncx + 43 * kCellX - 3, f.ncy + 12 * kCellY + 7, 43, 12},
        {5000, 5000, 80, 25},          // the largest is 80 x 25
        {f.ncx + 2, f.ncy + 3, 1, 1},  // the smallest one cell
    };
    for (const Row& d : drags) {
        // Plays the window system's resize, the path on which the grid and limits apply. Each drag
        // starts from the size the previous one left.
        WinTestWindowSystemChange(f.frame, SWP_SIZE, d.cx, d.cy);
        WinTestProcessEvents();
        f.cells(&cols, &rows);
        EXPECT_EQ(cols, d.cols) << d.cx;
        EXPECT_EQ(rows, d.rows) << d.cy;
    }
    // The program's own size is its own, also beyond the limits the user's sizing has.
    WinSetWindowPos(f.frame, 0, 0, 0, f.ncx + 100, f.ncy + 50, SWP_SIZE);
    WinTestProcessEvents();
    // 100 is twelve and a half columns, so cells(), which insists on whole ones, cannot be used
    // here.
    EXPECT_EQ(f.clientPos().cx, 100);
    WinSetWindowPos(f.frame, 0, 0, 0, f.ncx + 90 * kCellX, f.ncy + 30 * kCellY, SWP_SIZE);
    WinTestProcessEvents();
    EXPECT_EQ(f.clientPos().cx, 90 * kCellX);
    EXPECT_EQ(f.clientPos().cy, 30 * kCellY);
}

TEST(TrackInfo, TrackingAFrameFollowsTheGridAndLimitsAndShowsAnOutline) {
    CellFrame f;
    SWP start = f.pos();
    // Two steps right, a pointer event in place, one step down, then the key that accepts.
    gTrackKeys = {VK_RIGHT, VK_RIGHT, 0, VK_DOWN, VK_NEWLINE};
    gOutlines.clear();
    // Posted first because WM_TRACKFRAME does not return until the tracking ends; sent later, the
    // keys would come too late.
    WinPostMsg(f.client, UM_TRACKKEYS, nullptr, nullptr);
    ASSERT_TRUE(WinSendMsg(f.frame, WM_TRACKFRAME, MPFROMLONG(TF_RIGHT | TF_BOTTOM), nullptr));
    SWP now = f.pos();
    EXPECT_EQ(now.cx, start.cx + 2 * kCellX) << "a key moves one cell";
    EXPECT_EQ(now.cy, start.cy + kCellY) << "the bottom edge went down";
    // y counts from the bottom, so when the bottom edge goes down y falls by 16 while the height
    // grows by 16, and the top edge stays.
    EXPECT_EQ(now.y, start.y - kCellY);
    EXPECT_EQ(now.x, start.x);
    // One outline before the first key and one after each of the next four events; the accepting
    // key leaves none.
    ASSERT_EQ(gOutlines.size(), 5u) << "the outline shows until Enter";
    EXPECT_EQ(gOutlines[0].xRight - gOutlines[0].xLeft, start.cx);
    EXPECT_EQ(gOutlines[2].xRight - gOutlines[2].xLeft, start.cx + 2 * kCellX);
    EXPECT_EQ(gOutlines[3].xRight - gOutlines[3].xLeft, start.cx + 2 * kCellX)
        << "a pointer event where the pointer is keeps the keys' moves";
    EXPECT_EQ(gOutlines[4].yTop - gOutlines[4].yBottom, start.cy + kCellY);
    RECTL none;
    EXPECT_FALSE(WinTestQueryTrackRect(&none)) << "gone after the tracking";

    // Growing past 80 columns stops at the limit; Esc leaves the frame as it was.
    gTrackKeys = std::vector<USHORT>(60, VK_RIGHT);
    // The frame is at 42 columns by now, so 38 of the 60 steps reach the limit of 80 and the other
    // 22 must change nothing.
    gTrackKeys.push_back(VK_ENTER);
    WinPostMsg(f.client, UM_TRACKKEYS, nullptr, nullptr);
    ASSERT_TRUE(WinSendMsg(f.frame, WM_TRACKFRAME, MPFROMLONG(TF_RIGHT), nullptr));
    WinTestProcessEvents();
    EXPECT_EQ(f.clientPos().cx, 80 * kCellX);
    SWP held = f.pos();
    // The two steps left move the outline alone. After Esc the message answers FALSE and the frame
    // keeps its held size.
    gTrackKeys = {VK_LEFT, VK_LEFT, VK_ESC};
    WinPostMsg(f.client, UM_TRACKKEYS, nullptr, nullptr);
    EXPECT_FALSE(WinSendMsg(f.frame, WM_TRACKFRAME, MPFROMLONG(TF_RIGHT), nullptr));
    EXPECT_EQ(f.pos().cx, held.cx);
}

// --- Frame controls -------------------------------------------------------------------------

TEST(FrameControls, ScrollBarsAProgramDestroyedAreMadeAgain) {
    // The scroll bars are asked for on top of the usual controls, and the client's size with them
    // is kept for comparison.
    Frame f(FCF_VERTSCROLL | FCF_HORZSCROLL);
    SWP with = f.clientPos();
    for (USHORT id : {FID_VERTSCROLL, FID_HORZSCROLL}) {
        HWND bar = WinWindowFromID(f.frame, id);
        ASSERT_NE(bar, 0u);
        EXPECT_TRUE(WinDestroyWindow(bar));
        EXPECT_EQ(WinWindowFromID(f.frame, id), 0u);
    }
    // The client's new size is read after pending events are handled, so the frame has had the
    // chance to lay itself out again.
    WinTestProcessEvents();
    SWP without = f.clientPos();
    EXPECT_GT(without.cx, with.cx) << "the client takes the room";
    EXPECT_GT(without.cy, with.cy);

    // Names just the two missing controls, so the title bar and the others are not made a second
    // time.
    FRAMECDATA fc{sizeof(FRAMECDATA), FCF_VERTSCROLL | FCF_HORZSCROLL, 0, 0};
    ASSERT_TRUE(WinCreateFrameControls(f.frame, &fc, nullptr));
    // Tells the frame that these controls have changed, so that it gives them their room and
    // shrinks the client back.
    WinSendMsg(f.frame, WM_UPDATEFRAME, MPFROMLONG(FCF_VERTSCROLL | FCF_HORZSCROLL), nullptr);
    WinTestProcessEvents();
    HWND vert = WinWindowFromID(f.frame, FID_VERTSCROLL);
    ASSERT_NE(vert, 0u);
    ASSERT_NE(WinWindowFromID(f.frame, FID_HORZSCROLL), 0u);
    EXPECT_TRUE(WinIsWindowVisible(vert));
    SWP again = f.clientPos();
    EXPECT_EQ(again.cx, with.cx);
    EXPECT_EQ(again.cy, with.cy);
    // The new bar works as a scroll bar and its owner is the frame.
    WinSendMsg(vert, SBM_SETSCROLLBAR, MPFROMSHORT(3), MPFROM2SHORT(0, 10));
    // Position 3 of the range 0 to 10 comes back, so the window really is a working scroll bar.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(vert, SBM_QUERYPOS, nullptr, nullptr)), 3);
    EXPECT_EQ(WinQueryWindow(vert, QW_OWNER), f.frame);
}

// --- Help ----------------------------------------------------------------------------------------

TEST(ExtendedHelp, AFrameWithoutExtendedHelpIsToldSo) {
    Frame f;
    // Panel 0 means that the table names no extended help for the frame.
    HWND help = HelpFor(f.frame, 0);
    ASSERT_NE(help, 0u);
    // Makes the frame the window that help works for, so HM_EXT_HELP looks up this frame's entry.
    WinSendMsg(help, HM_SET_ACTIVE_WINDOW, MPFROMHWND(f.frame), MPFROMHWND(f.frame));
    WinSendMsg(help, HM_EXT_HELP, nullptr, nullptr);
    WinTestKey(f.client, VK_F1, 0, 0);  // no subitem, no extended panel either
    f.flush();
    // Asking directly and pressing F1 give one message each. It reaches the client as a plain
    // statement, not as an HM_ERROR, and no panel opens.
    EXPECT_EQ(Only(HM_EXT_HELP_UNDEFINED).size(), 2u);
    EXPECT_TRUE(Only(HM_ERROR).empty());
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0u);
    WinDestroyHelpInstance(help);
}

}  // namespace
