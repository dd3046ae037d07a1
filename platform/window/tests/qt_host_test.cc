// A registered class's window hosting a Qt widget of its own.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <vector>

#include "platform/window/qt_host.h"
#include "platform/window/tests/harness.h"

namespace {

constexpr ULONG ID_HOSTFRAME = 4200;
constexpr USHORT CMD_F9 = 4201;
// A private message at WM_USER + 40, used to end RunLoop.
constexpr ULONG UM_STOP = WM_USER + 40;

// Raw parameters of one message; their meaning depends on msg, so the test unpacks them itself.
struct Seen {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
std::vector<Seen> gHostSeen;

// Hosts a line edit at creation and records the keys, focus changes and commands that reach the
// window, so the test can tell them from what the widget consumed.
MRESULT EXPENTRY HostProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            // A nonzero answer to WM_CREATE stops the window's creation, so a failed hosting shows
            // up as a missing frame.
            return WinHostQtWidget(hwnd, new QLineEdit) ? nullptr : MRFROMLONG(1);
        case WM_CHAR:
        case WM_SETFOCUS:
        case WM_COMMAND:
            gHostSeen.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            return MRFROMLONG(TRUE);
        case UM_STOP:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Compares the whole of mp2, which for WM_SETFOCUS is TRUE on gaining the focus and FALSE on
// losing it.
int Count(ULONG msg, ULONG mp2) {
    int n = 0;
    for (const Seen& s : gHostSeen) n += s.msg == msg && s.mp2 == mp2;
    return n;
}

TEST(Host, AHostedWidgetFillsTheWindowTakesItsFocusAndLeavesAcceleratorsToTheFrame) {
    HAB hab = TestAnchor();
    WinRegisterClass(hab, "HostClient", HostProc, 0, 4);
    WinDefineAccelTable(0, ID_HOSTFRAME, {{AF_VIRTUALKEY, VK_F9, CMD_F9}});
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_ACCELTABLE;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "HostClient", "Host", 0, 0, ID_HOSTFRAME,
                                    &client);
    ASSERT_NE(frame, 0u);
    WinSetWindowPos(frame, 0, 40, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    WinTestProcessEvents();
    // A QPointer turns null when its widget is deleted, which the last check relies on.
    QPointer<QWidget> hosted = WinQueryHostedQtWidget(client);
    ASSERT_TRUE(hosted);
    auto* edit = qobject_cast<QLineEdit*>(hosted.data());
    ASSERT_NE(edit, nullptr);

    // It fills the window, also after a size change.
    for (LONG cx : {300, 420}) {
        // With SWP_SIZE alone the position 0, 0 is ignored. The second width, 420, makes sure the
        // widget follows a change.
        WinSetWindowPos(frame, 0, 0, 0, cx, 240, SWP_SIZE);
        WinTestProcessEvents();
        SWP pos{};
        WinQueryWindowPos(client, &pos);
        // Measured against the client, since the frame's width includes its borders.
        EXPECT_EQ(hosted->width(), pos.cx);
        EXPECT_EQ(hosted->height(), pos.cy);
    }

    // The window's focus goes to the widget; the window hears of its changes.
    hosted->clearFocus();
    // Emptied after clearFocus, so that only the focus change made next is counted.
    gHostSeen.clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, client));
    WinTestProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), hosted.data());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    EXPECT_EQ(Count(WM_SETFOCUS, TRUE), 1);
    hosted->clearFocus();
    // No events are processed in between, so the loss must be reported during clearFocus itself.
    EXPECT_EQ(Count(WM_SETFOCUS, FALSE), 1);
    WinSetFocus(HWND_DESKTOP, client);

    // Characters go to the widget, the accelerator to the frame, a key the
    // widget does not take to the window.
    gHostSeen.clear();
    WinTestKey(client, 0, 'x', 0);
    WinTestKey(client, VK_F9, 0, 0);
    WinTestKey(client, VK_F9, 0, 0);
    WinTestKey(client, VK_F7, 0, 0);
    // Posted behind the keys, so WM_QUIT comes only after UM_STOP is dispatched.
    WinPostMsg(client, UM_STOP, nullptr, nullptr);
    RunLoop();
    EXPECT_EQ(edit->text().toStdString(), "x");
    int commands = 0, f7 = 0;
    for (const Seen& s : gHostSeen) {
        if (s.msg == WM_COMMAND && (s.mp1 & 0xFFFF) == CMD_F9) ++commands;
        // The virtual key is the high half of mp2. Releases are skipped, so one stroke counts
        // once.
        if (s.msg == WM_CHAR && (s.mp2 >> 16) == VK_F7 && !(s.mp1 & KC_KEYUP)) ++f7;
        EXPECT_FALSE(s.msg == WM_CHAR && (s.mp2 & 0xFF) == 'x');
    }
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(f7, 1);

    // Hosting needs a window of a registered class; destruction deletes the widget.
    EXPECT_FALSE(WinHostQtWidget(frame, new QLineEdit(hosted)));
    EXPECT_FALSE(WinHostQtWidget(client, nullptr));
    WinDestroyWindow(frame);
    WinTestProcessEvents();
    EXPECT_FALSE(hosted);
}

}  // namespace
