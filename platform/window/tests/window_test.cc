// The window manager through its calls: frames, menus, accelerators,
// messages across threads, dialogs, message boxes, timers, coordinates,
// clipboard, help and drawing.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/qt_bridge.h"
#include "platform/kernel/tones.h"
#include "platform/window/tests/harness.h"

namespace {

// Private messages count up from WM_USER so that they stay clear of the system messages handled by
// the same window procedures. UM_DONE ends a message loop, UM_RECORD only leaves a trace, and
// UM_ADD and UM_PING give results a sender can check.
constexpr ULONG UM_RECORD = WM_USER + 1;
constexpr ULONG UM_DONE = WM_USER + 2;
constexpr ULONG UM_ADD = WM_USER + 3;
constexpr ULONG UM_PING = WM_USER + 4;
constexpr ULONG UM_TRACKKEYS = WM_USER + 5;

// One recorded message. Both parameters are flattened to ULONG so that tests can compare them
// directly with ids, handles and counters.
struct Seen {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
// ClientProc appends here and the tests read it. Both run on the thread that created the client
// window, even when a worker posted or sent the message, so there is no lock.
std::vector<Seen> gSeen;
// Set by the worker before it sends UM_PING, because ClientProc sends its answer to this handle.
HWND gObjectWindow = 0;
// Focus changes are left out of gSeen by default. Otherwise those caused by setting up a frame or
// a child would mix with the entries that other tests count.
bool gRecordFocus = false;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_TIMER:
            gSeen.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            // The comparison is with exactly 3, so a fourth tick that arrives before the loop has
            // ended posts no second UM_DONE.
            if (gSeen.size() == 3) WinPostMsg(hwnd, UM_DONE, nullptr, nullptr);
            return nullptr;
        case WM_COMMAND:
        case UM_RECORD:
        case WM_INITMENU:
        case HM_ERROR:
            gSeen.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            return nullptr;
        case WM_SETFOCUS:
            if (!gRecordFocus) return nullptr;
            // With recording on, a focus change is stored by the same lines as a key.
            [[fallthrough]];
        case WM_CHAR:
            gSeen.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            // TRUE marks the key as processed, so it is not offered to another window.
            return MRFROMLONG(TRUE);
        case UM_TRACKKEYS:  // arrives inside the tracking loop
            // Two steps right and one up, then the key in mp1 ends the tracking: VK_NEWLINE
            // accepts the new place, VK_ESC gives it up.
            WinTestKey(hwnd, VK_RIGHT, 0, 0);
            WinTestKey(hwnd, VK_RIGHT, 0, 0);
            WinTestKey(hwnd, VK_UP, 0, 0);
            WinTestKey(hwnd, LONGFROMMP(mp1), 0, 0);
            return nullptr;
        case UM_DONE:
            // Quitting takes two hops. What was queued before UM_DONE is handled first, and what
            // those handlers posted in turn still comes ahead of this WM_QUIT.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case UM_ADD:
            return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
        case UM_PING:
            // Sends back to the sender's thread while the sender waits for us.
            return WinSendMsg(gObjectWindow, UM_ADD, mp1, mp2);
        // The answer is a help panel number. The help test expects to see panel 5380 after it
        // sends HM_KEYS_HELP.
        case HM_QUERY_KEYS_HELP:
            return MRFROMSHORT(5380);
        // The drawing test depends on this picture: a red strip 20 pels high at the bottom with
        // centred black text, and white above it. The origin is lower left, so the strip starts at
        // y 0.
        case WM_PAINT: {
            RECTL r;
            // WinBeginPaint also marks the update region as painted. Without the pair of begin and
            // end calls the window would keep receiving WM_PAINT.
            HPS hps = WinBeginPaint(hwnd, 0, &r);
            RECTL all;
            // The whole window is drawn rather than the rectangle returned in r, so the text is
            // centred the same way however small the invalid part is.
            WinQueryWindowRect(hwnd, &all);
            WinFillRect(hps, &all, CLR_WHITE);
            RECTL strip{0, 0, all.xRight, 20};
            WinFillRect(hps, &strip, CLR_RED);
            WinDrawText(hps, -1, "Status: Running macro", &strip, CLR_BLACK, CLR_RED,
                        DT_CENTER | DT_VCENTER);
            RECTL top{0, 20, all.xRight, all.yTop};
            // The escapes are line-drawing bytes of code page 437. The space after \xCD matters in
            // such literals, because a hex escape swallows each hex digit that follows it
            // directly.
            WinDrawText(hps, -1, "\xC9\xCD\xCD Vell \xCD\xCD\xBB", &top, CLR_BLUE, CLR_WHITE,
                        DT_CENTER | DT_VCENTER);
            WinEndPaint(hps);
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Runs on the worker's thread. Its UM_ADD weighs mp1 by 100, so the result shows which procedure
// answered: 4 and 2 give 402 here but 6 in ClientProc.
MRESULT EXPENTRY ObjectProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_ADD) return MRFROMLONG(LONGFROMMP(mp1) * 100 + LONGFROMMP(mp2));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One id ties the frame to its menu, its accelerator table and its row in kHelpTable. Changing it
// in one place only would break those lookups.
constexpr ULONG ID_FRAME = 4096;

// A shown, active frame with the focus in its client, torn down at the end of the test's scope.
// Most of the tests start from one.
struct TestFrame {
    HWND frame = 0;
    HWND client = 0;
    TestFrame() {
        TestAnchor();
        // Cleared before the window exists, so messages recorded during setup remain in the list.
        // Tests that expect an exact count after some action clear it again first.
        gSeen.clear();
        WinRegisterClass(TestAnchor(), "TestClient", ClientProc, CS_SIZEREDRAW | CS_SYNCPAINT, 4);
        // Menu and accelerator table are defined before the window, because FCF_MENU and
        // FCF_ACCELTABLE make the frame look them up by ID_FRAME while it is created. The text
        // after a tab is only a label; the key itself works through the accelerator table.
        WinDefineMenu(
            0, ID_FRAME,
            {{5120,
              "~Actions",
              MIS_SUBMENU,
              0,
              {{5121, "Set / unset ~breakpoint\tF9"},
               {5122, "~Add watch\tCtrl+A"},
               {5123, "~Jump\tF6"},
               {5124, "~Paste\tShift+Ins"},
               {5125, "~Write\tAlt+W"},
               {5126, "~Erase\tEsc"}}},
             {4353, "~Step!"},
             {5376, "~Help", MIS_SUBMENU, 0, {{5377, "Help ~index..."}, {5380, "~Keys help..."}}}});
        // Id 5127 has no menu item. Its Alt+S competes with the mnemonic of "~Step!" on purpose,
        // and the accelerator is expected to win. Alt+W is defined with a capital but pressed as
        // 'w' in the test.
        WinDefineAccelTable(0, ID_FRAME,
                            {{AF_VIRTUALKEY, VK_F9, 5121},
                             {AF_CHAR | AF_CONTROL, 'a', 5122},
                             {AF_VIRTUALKEY, VK_F6, 5123},
                             {AF_VIRTUALKEY | AF_SHIFT, VK_INSERT, 5124},
                             {AF_CHAR | AF_ALT, 'W', 5125},
                             {AF_VIRTUALKEY, VK_ESC, 5126},
                             {AF_VIRTUALKEY, VK_F8, 4353},
                             {AF_CHAR | AF_ALT, 's', 5127}});
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                    FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
        // The style is 0, so the frame starts hidden and is shown only once it has its size. The
        // client handle comes back through the last argument.
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TestClient", "Vell Source - test.rex", 0,
                                   0, ID_FRAME, &client);
        WinSetWindowPos(frame, 0, 40, 60, 420, 260, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        WinSetFocus(HWND_DESKTOP, client);
        // Handles the events caused by showing and activating, so a test starts with a settled
        // window.
        WinTestProcessEvents();
    }
    // The client and the menu go with the frame, as destroying a window destroys its children.
    ~TestFrame() { WinDestroyWindow(frame); }
    HWND menu() const { return WinWindowFromID(frame, FID_MENU); }
};

// Picks the commands out of gSeen in order of arrival, so a test need not care about key or menu
// messages recorded between them.
std::vector<Seen> Commands() {
    std::vector<Seen> out;
    for (const Seen& s : gSeen)
        if (s.msg == WM_COMMAND) out.push_back(s);
    return out;
}

// Dispatches what is queued: a sentinel posted last ends the loop.
void Flush(HWND client) {
    // UM_DONE makes the client post WM_QUIT, which is what lets RunLoop return. Without it the
    // loop would wait for further messages.
    WinPostMsg(client, UM_DONE, nullptr, nullptr);
    RunLoop();
}

// Presses each key of the table and expects one command with the right id and source. It then
// checks that an unmapped key and a disabled item's key stay silent.
TEST(Frame, AcceleratorsGiveTheirCommandsFromTheAcceleratorSource) {
    TestFrame f;
    ASSERT_NE(f.frame, 0u);
    ASSERT_NE(f.client, 0u);
    // A row gives either a virtual key or a character, with the other left at 0, plus the shift
    // state.
    struct Row {
        USHORT vk;
        UCHAR ch;
        USHORT fs;
        ULONG command;
    } rows[] = {
        {VK_F9, 0, 0, 5121},
        {0, 'a', KC_CTRL, 5122},
        {VK_F6, 0, 0, 5123},
        {VK_INSERT, 0, KC_SHIFT, 5124},
        {0, 'w', KC_ALT, 5125},
        {VK_ESC, 0, 0, 5126},
        {VK_F8, 0, 0, 4353},
        {0, 's', KC_ALT, 5127},  // the accelerator, not the menu bar's "~Step!"
    };
    for (const Row& r : rows) {
        gSeen.clear();
        ASSERT_TRUE(WinTestKey(f.client, r.vk, r.ch, r.fs));
        Flush(f.client);
        std::vector<Seen> commands = Commands();
        // WinTestKey plays a press and a release, so exactly one command also proves that the
        // release gives none.
        ASSERT_EQ(commands.size(), 1u) << r.command;
        // The command id is in the low 16 bits of mp1 and its source in the low 16 bits of mp2, so
        // the upper halves are masked off.
        EXPECT_EQ(commands[0].mp1 & 0xFFFF, r.command);
        EXPECT_EQ(commands[0].mp2 & 0xFFFF, CMDSRC_ACCELERATOR);
    }
    // A key without an accelerator gives no command; a disabled item's key neither.
    gSeen.clear();
    WinTestKey(f.client, VK_F7, 0, 0);
    WinEnableMenuItem(f.menu(), 5121, FALSE);
    WinTestKey(f.client, VK_F9, 0, 0);
    Flush(f.client);
    EXPECT_TRUE(Commands().empty());
}

TEST(Frame, EveryPressOfAnAcceleratorGivesItsCommand) {
    TestFrame f;
    // Pressed and released, then held down (repeats come without releases).
    const USHORT presses[] = {0, 0, KC_PREVDOWN, KC_PREVDOWN, KC_PREVDOWN, 0};
    for (USHORT fs : presses) ASSERT_TRUE(WinTestKey(f.client, VK_F9, 0, fs));
    Flush(f.client);
    std::vector<Seen> commands = Commands();
    // Six presses give six commands: the three marked KC_PREVDOWN count like fresh ones, so
    // holding the key down repeats the command.
    ASSERT_EQ(commands.size(), 6u);
    for (const Seen& c : commands) EXPECT_EQ(c.mp1 & 0xFFFF, 5121u);
}

// Checks how a key is packed into WM_CHAR. None of these keys is in the accelerator table, so they
// reach the client as characters.
TEST(Keys, CharMessagesCarryFlagsCharacterAndVirtualKey) {
    TestFrame f;
    struct Row {
        USHORT vk;
        UCHAR ch;
        USHORT fs;
        USHORT wantFlags;  // flags that must be set
        UCHAR wantChar;
        USHORT wantVk;
    } rows[] = {
        {0, 'x', 0, KC_CHAR, 'x', 0},
        {0, 0x81, 0, KC_CHAR, 0x81, 0},  // u-umlaut in the code page
        {VK_F24, 0, 0, KC_VIRTUALKEY, 0, VK_F24},
        {VK_F1 + 10, 0, KC_SHIFT, KC_VIRTUALKEY | KC_SHIFT, 0, VK_F11},
        {VK_NEWLINE, 0, 0, KC_VIRTUALKEY | KC_CHAR, '\r', VK_NEWLINE},
        {VK_ENTER, 0, 0, KC_VIRTUALKEY | KC_CHAR, '\r', VK_ENTER},
        {VK_BACKTAB, 0, KC_SHIFT, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB},
        {VK_TAB, 0, 0, KC_VIRTUALKEY, 0, VK_TAB},
        {VK_PAUSE, 0, 0, KC_VIRTUALKEY, 0, VK_PAUSE},
        {VK_PRINTSCRN, 0, 0, KC_VIRTUALKEY, 0, VK_PRINTSCRN},
        {VK_HOME, 0, KC_CTRL, KC_VIRTUALKEY | KC_CTRL, 0, VK_HOME},
        {VK_DELETE, 0, 0, KC_VIRTUALKEY, 0, VK_DELETE},
        {VK_INSERT, 0, 0, KC_VIRTUALKEY, 0, VK_INSERT},
        {VK_UP, 0, 0, KC_VIRTUALKEY, 0, VK_UP},
    };
    for (const Row& r : rows) {
        gSeen.clear();
        WinTestKey(f.client, r.vk, r.ch, r.fs);
        // No Flush is needed here: both messages have reached the client by the time WinTestKey
        // returns.
        ASSERT_EQ(gSeen.size(), 2u) << "press and release of " << r.vk;
        // The flags are the low word of mp1. In mp2 the character is the low byte and the virtual
        // key the high word, so for VK_NEWLINE the low byte is 0x0D and the upper half VK_NEWLINE.
        USHORT fs = static_cast<USHORT>(gSeen[0].mp1);
        // Only the wanted bits are compared, so a message may carry further flags.
        EXPECT_EQ(fs & r.wantFlags, r.wantFlags) << r.vk;
        EXPECT_FALSE(fs & KC_KEYUP);
        EXPECT_TRUE(static_cast<USHORT>(gSeen[1].mp1) & KC_KEYUP);
        EXPECT_EQ(gSeen[0].mp2 & 0xFF, r.wantChar) << r.vk;
        EXPECT_EQ(gSeen[0].mp2 >> 16, r.wantVk) << r.vk;
    }
}

// The client sees WM_SETFOCUS both when it gains and when it loses the focus. In both cases mp1
// names the other window, here the entry field, and mp2 tells the direction.
TEST(Frame, FocusMessagesNameTheOtherWindow) {
    TestFrame f;
    HWND entry = WinCreateWindow(f.client, WC_ENTRYFIELD, "", WS_VISIBLE, 5, 5, 80, 20, f.client,
                                 HWND_TOP, 30, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, entry);
    WinTestProcessEvents();
    // The focus already sits in the entry field and its events are done, so the first entry
    // recorded from here on belongs to the switch under test.
    gSeen.clear();
    gRecordFocus = true;
    WinSetFocus(HWND_DESKTOP, f.client);
    WinTestProcessEvents();
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), f.client);
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f.frame);
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen[0].msg, WM_SETFOCUS);
    EXPECT_EQ(gSeen[0].mp1, entry);
    EXPECT_EQ(gSeen[0].mp2, static_cast<ULONG>(TRUE));
    gSeen.clear();
    WinSetFocus(HWND_DESKTOP, entry);
    WinTestProcessEvents();
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen[0].mp1, entry);
    EXPECT_EQ(gSeen[0].mp2, static_cast<ULONG>(FALSE));
    // The flag is global and outlives the test, so it is switched off for those that follow.
    gRecordFocus = false;
}

TEST(Frame, SubclassingChainsToTheOldProcedure) {
    TestFrame f;
    // Static because the lambda must convert to a plain procedure pointer and so cannot capture
    // locals.
    static PFNWP old;
    static int seen;
    seen = 0;
    old = WinSubclassWindow(f.client, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (m == UM_ADD) ++seen;
        return old(h, m, a, b);
    });
    ASSERT_EQ(old, ClientProc);
    // The sum 5 comes from ClientProc, reached through old, while seen proves that the new
    // procedure ran first.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(f.client, UM_ADD, MPFROMLONG(2), MPFROMLONG(3))), 5u);
    EXPECT_EQ(seen, 1);
    // The window's stored procedure must now be something other than ClientProc.
    EXPECT_EQ(WinQueryWindowPtr(f.client, QWP_PFNWP) == reinterpret_cast<PVOID>(ClientProc), false);
}

TEST(Frame, MenuItemsKeepCheckDisableFrameAndText) {
    TestFrame f;
    HWND menu = f.menu();
    ASSERT_NE(menu, 0u);
    EXPECT_FALSE(WinIsMenuItemChecked(menu, 5122));
    EXPECT_TRUE(WinCheckMenuItem(menu, 5122, TRUE));
    EXPECT_TRUE(WinIsMenuItemChecked(menu, 5122));
    EXPECT_TRUE(WinIsMenuItemEnabled(menu, 5123));
    WinEnableMenuItem(menu, 5123, FALSE);
    EXPECT_FALSE(WinIsMenuItemEnabled(menu, 5123));
    EXPECT_TRUE(WinIsMenuItemChecked(menu, 5122)) << "another item's state is untouched";

    // A menu-bar command item turned into "~Restart", framed and highlighted, and back.
    WinSetMenuItemText(menu, 4353, "~Restart");
    // The first parameter is the item id and whether to search submenus, the second is a mask and
    // the new values. Only bits in the mask change.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(4353, TRUE),
               MPFROM2SHORT(MIA_FRAMED | MIA_HILITED, MIA_FRAMED | MIA_HILITED));
    char text[32];
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(4353, sizeof text), text);
    EXPECT_STREQ(text, "~Restart");
    // The mask 0xFFFF reads all attribute bits, so equality also proves that no other attribute
    // was set.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(4353, TRUE),
                                      MPFROMSHORT(0xFFFF))),
              MIA_FRAMED | MIA_HILITED);
    // The same mask with value 0 clears both bits again.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(4353, TRUE),
               MPFROM2SHORT(MIA_FRAMED | MIA_HILITED, 0));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(4353, TRUE),
                                      MPFROMSHORT(0xFFFF))),
              0);

    // Insertion and deletion in a submenu.
    MENUITEM actions{};
    // The submenu's handle is needed to insert into it directly. FALSE is enough because 5120 is
    // on the bar itself.
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(5120, FALSE), &actions));
    // MIT_END appends the item after the six defined in the constructor, which makes seven.
    MENUITEM mi{MIT_END, MIS_TEXT, 0, 5199, 0, 0};
    WinSendMsg(actions.hwndSubMenu, MM_INSERTITEM, &mi, MPFROMP("~Extra"));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(actions.hwndSubMenu, MM_QUERYITEMCOUNT, nullptr, nullptr)),
              7);
    // The item is deleted through the bar, with TRUE to search submenus. The reply counts the
    // bar's own three items, not those of the submenu, which the next check finds back at six.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(5199, TRUE), nullptr)), 3);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(actions.hwndSubMenu, MM_QUERYITEMCOUNT, nullptr, nullptr)),
              6);

    // The system menu's Close item, disabled, keeps the frame from closing.
    HWND sys = WinWindowFromID(f.frame, FID_SYSMENU);
    ASSERT_NE(sys, 0u);
    WinSendMsg(sys, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, TRUE),
               MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    WinSendMsg(f.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr);
    // Lets anything the close request queued run before the window is checked, so a delayed close
    // would be noticed.
    Flush(f.client);
    EXPECT_TRUE(WinIsWindow(TestAnchor(), f.client));
}

// The worker numbers its posts from 0 to 1999, and the position in gSeen must match the number.
TEST(Messages, PostsFromAWorkerArriveInOrder) {
    TestFrame f;
    constexpr ULONG kCount = 2000;
    std::thread worker([&] {
        // A thread needs its own anchor and message queue before it can use window calls.
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        WinCancelShutdown(hmq, TRUE);
        for (ULONG i = 0; i < kCount; ++i) WinPostMsg(f.client, UM_RECORD, MPFROMLONG(i), nullptr);
        // Posted last, so the loop cannot end before all 2000 records have been handled.
        WinPostMsg(f.client, UM_DONE, nullptr, nullptr);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
    RunLoop();
    worker.join();
    ASSERT_EQ(gSeen.size(), kCount);
    for (ULONG i = 0; i < kCount; ++i) ASSERT_EQ(gSeen[i].mp1, i);
}

TEST(Messages, SendFromAWorkerReturnsTheResultAndServesSendsBack) {
    TestFrame f;
    // Written by the worker and read by the test thread, hence atomic.
    std::atomic<ULONG> sum{0}, ping{0};
    std::thread worker([&] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "TestObject", ObjectProc, 0, 0);
        // An object window is never shown. It belongs to the worker, so messages sent to it run on
        // the worker's thread, even while that thread waits inside its own WinSendMsg.
        gObjectWindow = WinCreateWindow(HWND_OBJECT, "TestObject", "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                                        1, nullptr, nullptr);
        sum = LONGFROMMR(WinSendMsg(f.client, UM_ADD, MPFROMLONG(20), MPFROMLONG(22)));
        // The client answers by sending to this thread's object window while we wait.
        ping = LONGFROMMR(WinSendMsg(f.client, UM_PING, MPFROMLONG(4), MPFROMLONG(2)));
        // Destroyed by the thread that created it, and while that thread still has its queue.
        WinDestroyWindow(gObjectWindow);
        WinPostMsg(f.client, UM_DONE, nullptr, nullptr);
        WinDestroyMsgQueue(hmq);
    });
    // The loop must run before the join. The worker's sends are answered only while this thread
    // handles messages, so joining first would leave both threads waiting for each other.
    RunLoop();
    worker.join();
    EXPECT_EQ(sum.load(), 42u);
    // 4 * 100 + 2, which only ObjectProc computes, so the call went to the worker and back.
    EXPECT_EQ(ping.load(), 402u);
}

TEST(Messages, ADestroyedWindowRefusesMessagesAndCalls) {
    TestFrame f;
    HWND client = f.client;
    ASSERT_TRUE(WinDestroyWindow(f.frame));
    // The frame is already gone, so the destructor must not be left with its old handle.
    f.frame = 0;
    EXPECT_FALSE(WinIsWindow(TestAnchor(), client));
    EXPECT_FALSE(WinPostMsg(client, UM_RECORD, nullptr, nullptr));
    // A living client would have answered 3.
    EXPECT_EQ(WinSendMsg(client, UM_ADD, MPFROMLONG(1), MPFROMLONG(2)), nullptr);
    SWP swp;
    EXPECT_FALSE(WinQueryWindowPos(client, &swp));
    EXPECT_FALSE(WinSetWindowText(client, "x"));
    EXPECT_FALSE(WinPostMsg(0x80001234u, UM_RECORD, nullptr, nullptr));
}

// Ending the session sends WM_QUIT to queues that have not opted out. The worker opts out, then
// reports which message ended its loop.
TEST(Messages, ShutdownSkipsExcludedQueues) {
    TestFrame f;
    std::atomic<bool> workerQuit{false};
    std::atomic<bool> ready{false};
    HMQ workerQueue = 0;
    std::thread worker([&] {
        HAB hab = WinInitialize(0);
        workerQueue = WinCreateMsgQueue(hab, 0);
        WinCancelShutdown(workerQueue, TRUE);
        // Set only after the queue exists and is excluded. The atomic store also makes
        // workerQueue, a plain variable, visible to the waiting thread.
        ready = true;
        QMSG q;
        // WinGetMsg returns false on WM_QUIT, so the loop ends in one of two ways and q.msg tells
        // which.
        while (WinGetMsg(hab, &q, 0, 0, 0)) {
            if (q.msg == UM_DONE) break;
        }
        workerQuit = q.msg == WM_QUIT;
        WinDestroyMsgQueue(workerQueue);
    });
    while (!ready) std::this_thread::yield();
    WinShutdownSession();  // the main queue gets WM_QUIT, the worker's does not
    // No UM_DONE is posted here; the loop returns through the WM_QUIT from the shutdown.
    RunLoop();
    // Posted to the queue, as the worker has no window. It comes after the shutdown, so a WM_QUIT
    // sent to the worker by mistake would be ahead of it and be caught.
    WinPostQueueMsg(workerQueue, UM_DONE, nullptr, nullptr);
    worker.join();
    EXPECT_FALSE(workerQuit.load());
}

TEST(Timers, TicksArriveUntilStopped) {
    TestFrame f;
    // Starts timer 7 with an interval of 5 milliseconds; success returns the timer's id.
    ASSERT_EQ(WinStartTimer(TestAnchor(), f.client, 7, 5), 7u);
    RunLoop();  // the third tick ends the loop
    // More than three ticks may arrive before the loop ends, so only the first three are examined.
    ASSERT_GE(gSeen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gSeen[i].msg, WM_TIMER);
        EXPECT_EQ(gSeen[i].mp1, 7u);
    }
    EXPECT_TRUE(WinStopTimer(TestAnchor(), f.client, 7));
    // Stopping it again fails, because the first call removed the timer.
    EXPECT_FALSE(WinStopTimer(TestAnchor(), f.client, 7));
}

TEST(Geometry, PlatformCoordinatesHaveTheirOriginLowerLeft) {
    TestFrame f;
    ASSERT_TRUE(WinSetWindowPos(f.frame, 0, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE));
    WinTestProcessEvents();
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(f.frame, &swp));
    EXPECT_EQ(swp.x, 10);
    EXPECT_EQ(swp.y, 20);
    EXPECT_EQ(swp.cx, 300);
    EXPECT_EQ(swp.cy, 200);
    // The client sits at the bottom of the frame inside its border, under the menu bar.
    SWP client;
    WinQueryWindowPos(f.client, &client);
    // The client is narrower than the frame by the left and right borders, taken as equal, so half
    // the difference is one border.
    LONG border = (swp.cx - client.cx) / 2;
    POINTL p{0, 0};
    WinMapWindowPoints(f.client, HWND_DESKTOP, &p, 1);
    EXPECT_EQ(p.x, 10 + border);
    EXPECT_EQ(p.y, 20 + border);
    // A child placed at (5, 7) in the client is found there on the desktop.
    HWND child = WinCreateWindow(f.client, WC_STATIC, "x", WS_VISIBLE | SS_TEXT, 5, 7, 30, 12,
                                 f.client, HWND_TOP, 99, nullptr, nullptr);
    WinTestProcessEvents();
    POINTL c{0, 0};
    WinMapWindowPoints(child, HWND_DESKTOP, &c, 1);
    // Frame 10 plus 5 within the client is 15, and 20 plus 7 is 27, each shifted by the border.
    EXPECT_EQ(c.x, 15 + border);
    EXPECT_EQ(c.y, 27 + border);
    // One pel inside the child, so the hit does not depend on how its edge is treated.
    POINTL probe{c.x + 1, c.y + 1};
    // TRUE descends to the innermost child, while FALSE stops at the desktop's direct child, the
    // frame.
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &probe, TRUE), child);
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &probe, FALSE), f.frame);
    // Growing the frame keeps the child's distance from the bottom.
    WinSetWindowPos(f.frame, 0, 0, 0, 300, 320, SWP_SIZE);
    WinTestProcessEvents();
    SWP cs;
    WinQueryWindowPos(child, &cs);
    // The frame grew by 120 pels, from 200 to 320. Measured from the top the child has moved down,
    // but its y from the bottom must stay 7.
    EXPECT_EQ(cs.y, 7);
    ASSERT_TRUE(WinQueryWindowPos(f.frame, &swp));
    // The zeros given for x and y are ignored, since SWP_MOVE is not among the flags.
    EXPECT_EQ(swp.y, 20) << "a size change keeps the lower-left corner";
    // Minimised and restored states are reported.
    WinSetWindowPos(f.frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    WinQueryWindowPos(f.frame, &swp);
    EXPECT_TRUE(swp.fl & SWP_MINIMIZE);
    WinSetWindowPos(f.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(f.frame, &swp);
    EXPECT_FALSE(swp.fl & SWP_MINIMIZE);
}

TEST(Tracking, TheKeyboardMovesAFrameWithinTheScreen) {
    TestFrame f;
    WinSetWindowPos(f.frame, 0, 100, 100, 200, 100, SWP_MOVE | SWP_SIZE);
    WinTestProcessEvents();
    // Posted before the send below, because WM_TRACKFRAME does not return until tracking ends. The
    // message waits in the queue until the tracking loop dispatches it.
    WinPostMsg(f.client, UM_TRACKKEYS, MPFROMLONG(VK_NEWLINE), nullptr);
    EXPECT_TRUE(
        WinSendMsg(f.frame, WM_TRACKFRAME, MPFROMLONG(TF_MOVE | TF_ALLINBOUNDARY), nullptr));
    SWP swp;
    WinQueryWindowPos(f.frame, &swp);
    // An arrow key moves the frame by 8 pels: two to the right give 100 + 16 = 116, one up gives
    // 108.
    EXPECT_EQ(swp.x, 116);
    EXPECT_EQ(swp.y, 108);
    EXPECT_EQ(swp.cx, 200);
    // Esc leaves the frame where it was.
    WinPostMsg(f.client, UM_TRACKKEYS, MPFROMLONG(VK_ESC), nullptr);
    // Esc makes the call return false. The same arrow keys would have led to 132, so x at 116
    // shows the move was undone.
    EXPECT_FALSE(WinSendMsg(f.frame, WM_TRACKFRAME, MPFROMLONG(TF_MOVE), nullptr));
    WinQueryWindowPos(f.frame, &swp);
    EXPECT_EQ(swp.x, 116);
}

TEST(Pointer, ShapesCaptureAndPosition) {
    TestFrame f;
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE)));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_WAIT));
    const char* const cross[] = {"..X..", "..X..", "XXOXX", "..X..", "..X.."};
    // The picture is five rows of five cells. The point 2, 2 is the centre cell, the one marked O,
    // whichever edge the rows are counted from.
    HPOINTER own = WinCreatePointerFromText(cross, 5, 5, 2, 2);
    ASSERT_NE(own, 0u);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, own));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), own);
    // The arrow takes over first, so the pointer being destroyed is no longer in use. Afterwards
    // its old handle is refused.
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, SPTR_ARROW));
    EXPECT_TRUE(WinDestroyPointer(own));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, own));
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, f.client));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), f.client);
    // Window 0 releases the capture.
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, 0));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    WinSetPointerPos(HWND_DESKTOP, 30, 40);
    POINTL p;
    WinQueryPointerPos(HWND_DESKTOP, &p);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
}

TEST(Clipboard, TextRoundTripsInTheCodePage) {
    TestAnchor();
    const char box[] = "\xC9\xCD\xBB \x81 \x9B";  // box corners, u-umlaut, cent sign in 437
    ASSERT_TRUE(WinOpenClipbrd(TestAnchor()));
    // Taking over the clipboard starts by emptying it, and that requires it to be open.
    WinEmptyClipbrd(TestAnchor());
    ASSERT_TRUE(WinSetClipbrdData(TestAnchor(), box, CF_TEXT, CFI_POINTER));
    const char* back = WinQueryClipbrdData(TestAnchor(), CF_TEXT);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, box);
    // The clipboard holds characters, not bytes: in 850 the cent sign has another byte.
    WinSetCp(0, 850);
    // The text is queried again because it is converted at that moment: the cent sign, 0x9B in
    // 437, comes back as 0xBD in 850.
    back = WinQueryClipbrdData(TestAnchor(), CF_TEXT);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "\xC9\xCD\xBB \x81 \xBD");
    // The code page outlasts the test, so 437 is put back for the others.
    WinSetCp(0, 437);
    WinCloseClipbrd(TestAnchor());
    EXPECT_EQ(WinQueryClipbrdData(TestAnchor(), CF_TEXT), nullptr) << "closed";
}

TEST(CodePage, TranslatesStringsBetweenCodePages) {
    char out[16];
    ASSERT_TRUE(WinCpTranslateString(0, 437, "Az\x9B", 37, sizeof out, out));
    EXPECT_STREQ(out, "\xC1\xA9\x4A") << "cent sign in EBCDIC";
    // The same buffer is source and target, which carries the first result on to the next code
    // page: 0x4A becomes 0xBD.
    ASSERT_TRUE(WinCpTranslateString(0, 37, out, 850, sizeof out, out));
    EXPECT_STREQ(out, "Az\xBD");
    // A buffer of 4 holds three characters and the ending zero.
    ASSERT_TRUE(WinCpTranslateString(0, 437, "abcdef", 850, 4, out));
    EXPECT_STREQ(out, "abc") << "cut to the buffer";
    EXPECT_FALSE(WinCpTranslateString(0, 437, "a", 1252, sizeof out, out));
    EXPECT_EQ(WinCpTranslateChar(0, 437, 0xC4, 37), '?') << "no line drawing in EBCDIC";
}

// A box style, the button the hook pretends to press and the result the caller should get.
struct BoxRow {
    ULONG style;
    ULONG press;
    ULONG expected;
};

TEST(MessageBox, ReturnsThePressedButton) {
    TestAnchor();
    // Statics, because the hook is a plain function pointer and its lambda cannot capture.
    static std::string seenText;
    static ULONG press;
    // The hook answers in place of a user. Without it WinMessageBox would wait for someone to
    // press a button.
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ, ULONG, void*) {
            seenText = text;
            return press;
        },
        nullptr);
    const BoxRow rows[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, MBID_NO, MBID_NO},
        {MB_YESNO | MB_DEFBUTTON2, MBID_YES, MBID_YES},
        {MB_OKCANCEL | MB_WARNING, MBID_CANCEL, MBID_CANCEL},
        {MB_CANCEL | MB_WARNING | MB_SYSTEMMODAL, MBID_CANCEL, MBID_CANCEL},
        {MB_OK | MB_INFORMATION, MBID_OK, MBID_OK},
        {MB_OK, MBID_YES, MBID_ERROR},  // the box has no such button
        {MB_ENTERCANCEL | MB_ERROR, MBID_ENTER, MBID_ENTER},
    };
    for (const BoxRow& r : rows) {
        // Set before the call, since the hook runs inside WinMessageBox.
        press = r.press;
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Sorry - queue in use",
                                "Cannot start Murmur...", 0, r.style),
                  r.expected);
    }
    EXPECT_EQ(seenText, "Sorry - queue in use");
    // The hook is global, so it is removed before other tests open boxes.
    WinSetMessageBoxHook(nullptr, nullptr);
}

// --- Dialog ---------------------------------------------------------------------------------

constexpr ULONG ID_ADDWATCH = 24576;
constexpr ULONG ID_NAME = 24577;

// Passed to the dialog as its creation parameter: the procedure writes its result here, and the
// caller reads it after the dialog has closed.
struct AddWatch {
    char text[256];
    int initCount;
};

MRESULT EXPENTRY AddWatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            // For WM_INITDLG, mp2 carries the last argument of WinDlgBox. It is stored in the
            // window because later messages do not bring it along.
            auto* a = static_cast<AddWatch*>(mp2);
            WinSetWindowPtr(hwnd, QWL_USER, a);
            a->initCount++;
            // The limit is set before the dialog is used, so text the hook enters afterwards is
            // already cut to 8 characters.
            WinSendDlgItemMsg(hwnd, ID_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(8), nullptr);
            return nullptr;
        }
        case WM_COMMAND:
            // The text is read only for OK, and before the dialog is dismissed. Cancel leaves the
            // caller's buffer as it was.
            if (SHORT1FROMMP(mp1) == DID_OK) {
                auto* a = static_cast<AddWatch*>(WinQueryWindowPtr(hwnd, QWL_USER));
                WinQueryDlgItemText(hwnd, ID_NAME, sizeof a->text, a->text);
            }
            // The button's id becomes the return value of WinDlgBox.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

TEST(Dialog, ModalDialogLimitsItsEntryAndOkReturnsTheText) {
    TestFrame f;
    WinDefineDialog(
        0, ID_ADDWATCH,
        {"Add Variable to Watch",
         {{WC_STATIC, 0, "Variable name:", WS_VISIBLE | SS_TEXT},
          {WC_ENTRYFIELD, ID_NAME, "", WS_VISIBLE | ES_MARGIN | WS_TABSTOP, DLGITEM_SAMEROW},
          {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT},
          {WC_BUTTON, DID_CANCEL, "Cancel", WS_VISIBLE | BS_PUSHBUTTON}}});
    // Chooses which button the hook clicks, so one hook serves both runs.
    static ULONG button;
    WinSetDialogHook(
        [](HWND dlg, ULONG id, void*) {
            EXPECT_EQ(id, ID_ADDWATCH);
            EXPECT_TRUE(WinIsWindowVisible(dlg));
            // Sixteen characters go in, and the limit of 8 leaves "stem.tai".
            WinSetDlgItemText(dlg, ID_NAME, "stem.tail.longer");
            WinSendDlgItemMsg(dlg, button, BM_CLICK, nullptr, nullptr);
        },
        nullptr);
    AddWatch a{};
    button = DID_OK;
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, f.client, AddWatchProc, 0, ID_ADDWATCH, &a), DID_OK);
    EXPECT_STREQ(a.text, "stem.tai");
    EXPECT_EQ(a.initCount, 1);

    AddWatch b{};
    button = DID_CANCEL;
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, f.client, AddWatchProc, 0, ID_ADDWATCH, &b), DID_CANCEL);
    // The text was entered here too, but Cancel skipped the copy, so b keeps the zeros it started
    // with.
    EXPECT_STREQ(b.text, "");
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, f.client, AddWatchProc, 0, 999, &b), DID_ERROR)
        << "no such dialog";
    WinSetDialogHook(nullptr, nullptr);
}

// Handles only OK, button 259, and leaves the rest, Cancel included, to the default procedure.
MRESULT EXPENTRY InstallerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 259) {
        // The caller reads this line after the dialog has been dismissed.
        WinSetDlgItemText(hwnd, 256, "Storing Profile:");
        WinDismissDlg(hwnd, 259);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(Dialog, ModelessDialogRunsUntilDismissed) {
    TestAnchor();
    WinDefineDialog(
        0, 250,
        {"TALKWYN Sample Profile Installation",
         {{WC_STATIC, 256, "About to Add Sample Profiles!", WS_VISIBLE | SS_TEXT | DT_CENTER},
          {WC_STATIC, 257, "Press OK to Continue, or", WS_VISIBLE | SS_TEXT | DT_CENTER},
          {WC_STATIC, 258, "Cancel to Quit", WS_VISIBLE | SS_TEXT | DT_CENTER},
          {WC_BUTTON, 259, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT},
          {WC_BUTTON, 260, "Cancel", WS_VISIBLE | BS_PUSHBUTTON}},
         FS_DLGBORDER | WS_VISIBLE});
    // WinLoadDlg creates the dialog and returns at once. WinProcessDlg later runs it, so the title
    // can be checked in between.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InstallerProc, 0, 250, nullptr);
    ASSERT_NE(dlg, 0u);
    char title[64];
    WinQueryWindowText(dlg, sizeof title, title);
    EXPECT_STREQ(title, "TALKWYN Sample Profile Installation");
    WinSetDialogHook(
        [](HWND d, ULONG, void*) { WinSendDlgItemMsg(d, 259, BM_CLICK, nullptr, nullptr); },
        nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), 259u);
    char line[64];
    // Dismissing ends the processing but does not destroy a loaded dialog, so its controls can
    // still be read. The caller destroys it.
    WinQueryDlgItemText(dlg, 256, sizeof line, line);
    EXPECT_STREQ(line, "Storing Profile:");
    EXPECT_TRUE(WinDestroyWindow(dlg));
    WinSetDialogHook(nullptr, nullptr);
}

// --- Help --------------------------------------------------------------------------------------

const HELPSUBTABLE_ENTRY kSubtable[] = {{5121, 101}, {ID_NAME, 102}, {0, 0}};
// Links the frame's id to its subtable and to panel 100, its general help. A zero row ends the
// table.
const HELPTABLE kHelpTable[] = {{ID_FRAME, kSubtable, 100}, {0, nullptr, 0}};

TEST(Help, MissingFileTakesTheNotAvailablePath) {
    TestAnchor();
    HELPINIT hi;
    hi.phtHelpTable = kHelpTable;
    hi.pszHelpWindowTitle = "Vell Help";
    hi.pszHelpLibraryName = "no-such-help.hlp";
    // Failure is a zero handle, and the reason is left in the structure's return code.
    EXPECT_EQ(WinCreateHelpInstance(TestAnchor(), &hi), 0u);
    EXPECT_EQ(hi.ulReturnCode, HMERR_OPEN_LIB_FILE);
}

TEST(Help, PanelsByIdContextKeysAndErrors) {
    TestFrame f;
    HELPINIT hi;
    hi.phtHelpTable = kHelpTable;
    hi.pszHelpWindowTitle = "Vell Help";
    // Held in a local because the structure stores only a pointer into it.
    std::string path = std::string(TESSARO_TEST_DATA) + "/VELL.HLP";
    hi.pszHelpLibraryName = path.c_str();
    HWND help = WinCreateHelpInstance(TestAnchor(), &hi);
    ASSERT_NE(help, 0u) << hi.ulReturnCode;
    ASSERT_TRUE(WinAssociateHelpInstance(help, f.frame));
    // The help was associated with the frame, yet the client finds it too, through its parent.
    EXPECT_EQ(WinQueryHelpInstance(f.client), help);
    WinSendMsg(help, HM_SET_ACTIVE_WINDOW, MPFROMHWND(f.frame), MPFROMHWND(f.frame));

    WinSendMsg(help, HM_EXT_HELP, nullptr, nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 100u);
    WinSendMsg(help, HM_KEYS_HELP, nullptr, nullptr);  // the client answers 5380
    EXPECT_EQ(WinTestQueryHelpPanel(help), 5380u);
    WinSendMsg(help, HM_HELP_INDEX, nullptr, nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0xFFFFu);
    WinSendMsg(help, HM_DISPLAY_HELP, nullptr, nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0xFFFEu) << "help on help";
    // Help for a menu command from the subtable.
    WinSendMsg(f.frame, WM_HELP, MPFROMSHORT(5121), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    // kSubtable maps command 5121 to panel 101.
    EXPECT_EQ(WinTestQueryHelpPanel(help), 101u);
    // A panel the file lacks is reported to the program.
    gSeen.clear();
    WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(999), MPFROMSHORT(HM_RESOURCEID));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].msg, HM_ERROR);
    EXPECT_EQ(gSeen[0].mp1, HMERR_PANEL_NOT_FOUND);
    EXPECT_TRUE(WinDestroyHelpInstance(help));
    // Destroying the instance also takes it away from the frame.
    EXPECT_EQ(WinQueryHelpInstance(f.frame), 0u);
}

TEST(Help, F1OnADialogControlShowsItsPanel) {
    TestFrame f;
    HELPINIT hi;
    hi.phtHelpTable = kHelpTable;
    std::string path = std::string(TESSARO_TEST_DATA) + "/VELL.HLP";
    hi.pszHelpLibraryName = path.c_str();
    // Static so that the hook, which cannot capture, can ask it for the panel.
    static HWND help;
    help = WinCreateHelpInstance(TestAnchor(), &hi);
    ASSERT_NE(help, 0u);
    WinAssociateHelpInstance(help, f.frame);
    WinDefineDialog(0, ID_ADDWATCH,
                    {"Add Variable to Watch",
                     {{WC_ENTRYFIELD, ID_NAME, "", WS_VISIBLE | WS_TABSTOP},
                      {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT}}});
    static ULONG shown;
    shown = 0;
    WinSetDialogHook(
        [](HWND dlg, ULONG, void*) {
            HWND entry = WinWindowFromID(dlg, ID_NAME);
            // F1 is looked up for the control with the focus, so the entry field must have it
            // before the key is played.
            WinSetFocus(HWND_DESKTOP, entry);
            WinTestKey(entry, VK_F1, 0, 0);
            shown = WinTestQueryHelpPanel(help);
            // Ends the dialog from within the hook, so WinDlgBox below can return. No WM_COMMAND
            // is sent, and the entry's text is not copied.
            WinDismissDlg(dlg, DID_OK);
        },
        nullptr);
    AddWatch a{};
    WinDlgBox(HWND_DESKTOP, f.client, AddWatchProc, 0, ID_ADDWATCH, &a);
    WinSetDialogHook(nullptr, nullptr);
    // Panel 102 belongs to ID_NAME in the subtable of ID_FRAME. The dialog has no row of its own
    // in the help table.
    EXPECT_EQ(shown, 102u);
    WinDestroyHelpInstance(help);
}

// --- Drawing
// -------------------------------------------------------------------------------------------

TEST(Drawing, ARenderedWindowShowsItsStatusStripAndText) {
    TestFrame f;
    WinSetWindowPos(f.frame, 0, 10, 10, 360, 160, SWP_SIZE | SWP_MOVE);
    WinInvalidateRect(f.client, nullptr, FALSE);
    WinTestProcessEvents();
    std::string folder = std::filesystem::temp_directory_path() / "tessaro-window-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string png = folder + "/frame.png";
    ASSERT_TRUE(WinTestRenderToFile(f.frame, png.c_str()));
    EXPECT_TRUE(std::ifstream(png, std::ios::binary).good());
    std::filesystem::remove_all(folder);
    // The strip is red at its edge, the text darkens some pels of its centre.
    EXPECT_EQ(WinTestQueryPel(f.client, 2, 2), 0xFF0000);
    RECTL r;
    WinQueryWindowRect(f.client, &r);
    int dark = 0;
    // Scans a block of 120 by 12 pels around the middle of the strip. Only pure black counts, and
    // more than 20 such pels are enough, so the result does not hang on one font's shapes.
    for (LONG x = r.xRight / 2 - 60; x < r.xRight / 2 + 60; ++x)
        for (LONG y = 4; y < 16; ++y) dark += WinTestQueryPel(f.client, x, y) == 0x000000;
    EXPECT_GT(dark, 20);

    // Drawing outside WM_PAINT shows at once and is kept by the window.
    HPS hps = WinGetPS(f.client);
    ASSERT_NE(hps, 0u);
    // A square of 10 pels in the upper right corner, well away from the strip.
    RECTL spot{r.xRight - 10, r.yTop - 10, r.xRight, r.yTop};
    WinFillRect(hps, &spot, CLR_GREEN);
    POINTL pel{r.xRight - 5, r.yTop - 5};
    EXPECT_EQ(GpiQueryPel(hps, &pel), CLR_GREEN) << "a pel reads back as its colour index";
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    EXPECT_GT(fm.lAveCharWidth, 0);
    EXPECT_GT(fm.lMaxAscender, 0);
    WinReleasePS(hps);
    WinTestProcessEvents();
    // This query returns an RGB value rather than a colour index. It follows another round of
    // events, so the green has outlasted it.
    EXPECT_EQ(WinTestQueryPel(f.client, r.xRight - 5, r.yTop - 5), 0x00FF00);
}

TEST(Drawing, TheWindowDeviceContextRepaintsTheWindow) {
    TestFrame f;
    // Paints still pending from setup are done first, so they are not counted below.
    WinTestProcessEvents();
    HDC hdc = WinOpenWindowDC(f.client);
    ASSERT_NE(hdc, 0u);
    EXPECT_EQ(WinOpenWindowDC(f.client), hdc) << "one per window";
    gSeen.clear();
    static int paints;
    paints = 0;
    PFNWP old = WinSubclassWindow(f.client, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (m == WM_PAINT) ++paints;
        // Calls ClientProc by name, as the lambda cannot capture the local old.
        return ClientProc(h, m, a, b);
    });
    ASSERT_NE(old, nullptr);
    // The join makes sure the repaint has been requested before events are processed.
    std::thread([hdc] { GpiInvalidateWidgetDC(hdc); }).join();  // from another thread
    WinTestProcessEvents();
    // At least one, since the number of paints a request leads to is not fixed.
    EXPECT_GE(paints, 1);
}

TEST(Alarm, SoundsThroughTheKernelTones) {
    TestAnchor();
    // Recording has to start before the first alarm, or its tone would be missed.
    ToneRecordingStart();
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    std::vector<Tone> tones = ToneRecordingTake();
    ToneRecordingStop();
    ASSERT_EQ(tones.size(), 3u);
    // Compares the tones with each other instead of with fixed numbers: both warnings must match
    // and the note between them must differ.
    EXPECT_EQ(tones[0].frequency, tones[2].frequency);
    EXPECT_NE(tones[0].frequency, tones[1].frequency);
}

}  // namespace
