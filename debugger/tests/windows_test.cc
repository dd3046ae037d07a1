// The debugger's windows offscreen through the window manager, with the real
// engine and interpreter behind them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/engine/macro_file.h"
#include "debugger/windows/vell_windows.h"
#include "platform/editctl/mlec_class.h"
#include "platform/profile/profile.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/fontdlg.h"
#include "platform/window/menus.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

#include <unistd.h>

#include <cstdio>

// Fontconfig keeps its caches for the life of the process (leak checker builds).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

HAB hab() {
    static HAB h = [] {
        // A profile of the test's own, in a folder of its own, with one stored colour.
        static std::string folder = [] {
            std::string name = (std::filesystem::temp_directory_path() / "vell-windows-XXXXXX");
            return std::string(mkdtemp(name.data()));
        }();
        std::atexit([] { std::filesystem::remove_all(folder); });
        const std::string profile = folder + "/user.ini";
        setenv("TESSARO_USER_PROFILE", profile.c_str(), 1);
        const unsigned char blue[4] = {1, 0, 0, 0};
        PrfWriteProfileData(HINI_USERPROFILE, "VellDebug", "SourceClrStaBack", blue, 4);
        HAB a = WinInitialize(0);
        WinCreateMsgQueue(a, 0);
        return a;
    }();
    return h;
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        hab();
        session.macroPath = std::string(TESSARO_TEST_DATA) + "/lines.cmd";
        session.macroText = *readMacro(session.macroPath);
        ui.session = &session;
        ASSERT_TRUE(createVellWindows(hab(), ui));
        session.windows = &link;
    }
    void TearDown() override {
        for (int i = 0; i < 1000 && session.interpreterAlive; ++i) {
            commandGo(session);
            pump();
        }
        joinInterpreter(session);
        pump();
        session.windows = nullptr;
        destroyVellWindows(ui);
    }
    // Runs window events until done() holds; fails the test after 10 seconds.
    template <typename F>
    void pumpUntil(F done, const char* what) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                FAIL() << "not within 10 s: " << what;
            }
            pump();
        }
    }
    void pumpUntil(SessionStatus s) {
        pumpUntil([&] { return session.status == s; }, statusText(s));
    }
    // Dispatches posted messages, then runs pending window events.
    void pump() {
        QMSG q;
        while (WinPeekMsg(hab(), &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab(), &q);
        WinTestProcessEvents();
    }
    void pressF9() {
        WinSetFocus(HWND_DESKTOP, ui.sourceView);
        ASSERT_TRUE(WinTestKey(ui.sourceFrame, VK_F9, 0, 0));
        pump();
    }
    bool checked(HWND frame, USHORT id) {
        return SHORT1FROMMP(WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_QUERYITEMATTR,
                                       MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) != 0;
    }
    MleView* view(HWND h) { return MleFromWindow(h); }
    DebugSession session;
    VellUi ui;
    WindowLink link{ui};
};

TEST_F(Windows, F9TogglesABreakpointMarkOnTheCaretLine) {
    MleView* src = view(ui.sourceView);
    ASSERT_NE(src, nullptr);
    LONG line3 = src->positionOfLine(3);
    src->setSelection(line3, line3);
    WinSetFocus(HWND_DESKTOP, ui.sourceView);
    BreakpointEntry key{3, 0};
    ULONG firstMark = 0;
    // Every press toggles: set, unset, set again with a new mark.
    for (bool set : {true, false, true}) {
        pressF9();
        BreakpointEntry* found = session.breakpoints->find(key);
        ASSERT_EQ(found != nullptr, set);
        if (!found) continue;
        EXPECT_NE(found->mark, 0u);
        EXPECT_NE(found->mark, firstMark);
        firstMark = found->mark;
    }
}

TEST_F(Windows, StatusStripFollowsTheRun) {
    EXPECT_STREQ(statusText(session.status), "Status: Starting macro");
    session.breakpoints->insert({4, 0});
    startInterpreter(session);
    pumpUntil(SessionStatus::Paused);
    EXPECT_STREQ(statusText(session.status), "Status: Paused at breakpoint");
    EXPECT_EQ(view(ui.sourceView)->lineOfPosition(-1), 2);  // the current line is shown
    WinSendMsg(ui.sourceClient, WM_COMMAND, MPFROMSHORT(IDM_RUN_GO), nullptr);
    // Running and the next pause may arrive in one batch: wait for the line.
    pumpUntil(
        [&] {
            return session.status == SessionStatus::Paused &&
                   view(ui.sourceView)->lineOfPosition(-1) == 4;
        },
        "paused on line 4");
    EXPECT_STREQ(statusText(SessionStatus::Running), "Status: Running macro");
    WinSendMsg(ui.sourceClient, WM_COMMAND, MPFROMSHORT(IDM_RUN_GO), nullptr);
    pumpUntil(SessionStatus::Ended);
    EXPECT_STREQ(statusText(session.status), "Status: Macro ended");
    // The strip keeps its 20 pixels: the view starts above it.
    SWP pos{};
    WinQueryWindowPos(ui.sourceView, &pos);
    EXPECT_EQ(pos.y, 20);
}

TEST_F(Windows, CaptureAndHideTogglesTouchOnlyTheirStream) {
    EXPECT_TRUE(checked(ui.consoleFrame, IDM_CON_CAPTURE + 0));
    EXPECT_FALSE(checked(ui.consoleFrame, IDM_CON_CAPTURE + 3));  // trace output starts left out
    WinSendMsg(ui.consoleClient, WM_COMMAND, MPFROMSHORT(IDM_CON_CAPTURE + 3), nullptr);
    EXPECT_TRUE(checked(ui.consoleFrame, IDM_CON_CAPTURE + 3));
    EXPECT_EQ(session.captureMask,
              STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_TRACE | STREAM_PULLED);
    MleView* con = view(ui.consoleView);
    auto append = [&](const char* text, ViewAttribute a) {
        WinSendMsg(ui.consoleClient, UM_APPENDTEXT, MPFROMP((new ConsoleChunk{text, a})), nullptr);
    };
    append("out\tline", session.stdoutAttribute);
    append("err line", session.stderrAttribute);
    EXPECT_EQ(con->lineText(0), "out\x01line");
    WinSendMsg(ui.consoleClient, WM_COMMAND, MPFROMSHORT(IDM_CON_HIDE + 2),
               nullptr);  // hide stderr
    EXPECT_TRUE(checked(ui.consoleFrame, IDM_CON_HIDE + 2));
    EXPECT_FALSE(checked(ui.consoleFrame, IDM_CON_HIDE + 1));
    EXPECT_EQ(session.hideMask, STREAM_STDERR);
    MleFormat f;
    con->queryAttribute(session.stderrAttribute, &f);
    EXPECT_EQ(f.visibility, 2u);
    con->queryAttribute(session.stdoutAttribute, &f);
    EXPECT_EQ(f.visibility, 0u);
    WinSendMsg(ui.consoleClient, WM_COMMAND, MPFROMSHORT(IDM_CON_CAPTURE + 1),
               nullptr);  // leave stdout out
    LONG before = con->textLength();
    append("dropped", session.stdoutAttribute);
    EXPECT_EQ(con->textLength(), before);
}

TEST_F(Windows, StoredColoursApplyAndSavePositionStoresTheFrame) {
    EXPECT_EQ(session.statusBackground, 1);  // stored
    EXPECT_EQ(session.statusForeground, 0);  // default
    WinSetWindowPos(ui.watchFrame, 0, 40, 50, 300, 200, SWP_MOVE | SWP_SIZE);
    WinSendMsg(ui.watchClient, WM_COMMAND, MPFROMSHORT(IDM_WAT_SAVEPOS), nullptr);
    SWP pos{};
    WinQueryWindowPos(ui.watchFrame, &pos);
    unsigned char b[4];
    ULONG cb = 4;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "VellDebug", "WatchSizeX", b, &cb));
    EXPECT_EQ(LONG(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24), pos.cx);
    // A new window is placed where the stored values say.
    destroyVellWindows(ui);
    ASSERT_TRUE(createVellWindows(hab(), ui));
    SWP again{};
    WinQueryWindowPos(ui.watchFrame, &again);
    EXPECT_EQ(again.x, pos.x);
    EXPECT_EQ(again.cx, pos.cx);
}

void typeIntoConsoleInput(HWND dlg, ULONG id, void*) {
    if (id != 16384) return;
    WinSetDlgItemText(dlg, 16385, "typed text");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
}

TEST_F(Windows, PullWhileTheConsoleIsHiddenBringsItUpWithTheInputDialog) {
    session.macroText = *readMacro(std::string(TESSARO_TEST_DATA) + "/streams.cmd");
    ASSERT_FALSE(WinIsWindowVisible(ui.consoleFrame));
    WinSetDialogHook(typeIntoConsoleInput, nullptr);
    session.stepFlag = 0;
    session.resume.post();
    startInterpreter(session);
    pumpUntil(SessionStatus::Ended);
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_TRUE(WinIsWindowVisible(ui.consoleFrame));
    MleView* con = view(ui.consoleView);
    EXPECT_EQ(con->exportRange(0, con->textLength()), "hello\ntyped text\ngot TYPED TEXT\n");
}

struct ColourScript {
    ULONG press;  // DID_OK or DID_CANCEL
};
void pickColours(HWND dlg, ULONG id, void* user) {
    if (id != 28672) return;
    auto* script = static_cast<ColourScript*>(user);
    HWND palette = WinWindowFromID(dlg, 28674);
    // "Status Background" (row 6) gets green: row 1, column 6 of the palette.
    WinSendDlgItemMsg(dlg, 28673, LM_SELECTITEM, MPFROMSHORT(5), MPFROMSHORT(TRUE));
    WinSendMsg(palette, VM_SELECTITEM, MPFROM2SHORT(1, 6), nullptr);
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(28674, VN_SELECT), MPFROM2SHORT(1, 6));
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(script->press), nullptr);
}

LONG storedColour(const char* key) {
    unsigned char b[4];
    ULONG cb = 4;
    if (!PrfQueryProfileData(HINI_USERPROFILE, "VellDebug", key, b, &cb)) return -99;
    return LONG(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
}

TEST_F(Windows, ColourDialogCancelRestoresAndOkStoresOnlyChangedRows) {
    LONG before = session.statusBackground;
    ColourScript cancel{DID_CANCEL};
    WinSetDialogHook(pickColours, &cancel);
    WinSendMsg(ui.sourceClient, WM_COMMAND, MPFROMSHORT(4609), nullptr);
    EXPECT_EQ(session.statusBackground, before);  // restored
    ColourScript ok{DID_OK};
    WinSetDialogHook(pickColours, &ok);
    WinSendMsg(ui.sourceClient, WM_COMMAND, MPFROMSHORT(4609), nullptr);
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(session.statusBackground, 4);
    EXPECT_EQ(storedColour("SourceClrStaBack"), 4);
    EXPECT_EQ(storedColour("SourceClrSrcFore"), -99);  // unchanged rows are not written
}

ULONG chooseTwelvePoints(char* family, LONG* pointSize, USHORT*, void*) {
    std::strcpy(family, "DejaVu Sans Mono");
    *pointSize = 12;
    return DID_OK;
}

TEST_F(Windows, FontDialogStoresTheCharacterBox) {
    WinSetFontDlgHook(chooseTwelvePoints, nullptr);
    WinSendMsg(ui.consoleClient, WM_COMMAND, MPFROMSHORT(12802), nullptr);
    WinSetFontDlgHook(nullptr, nullptr);
    LONG dpi = WinQueryFontResolution(FALSE);
    EXPECT_EQ(storedColour("ConsFntXBox"), LONG((12 * dpi / 72) << 16));
    EXPECT_EQ(view(ui.consoleView)->queryFormat().valid & MleFormat::FONT, MleFormat::FONT);
}

TEST_F(Windows, HelpMenusShowTheirPanels) {
    ASSERT_NE(ui.sourceHelp, 0u);
    WinSendMsg(ui.sourceClient, WM_COMMAND, MPFROMSHORT(5378), nullptr);  // general help
    EXPECT_EQ(WinTestQueryHelpPanel(ui.sourceHelp), 4096u);
    WinSendMsg(ui.consoleClient, WM_COMMAND, MPFROMSHORT(13572), nullptr);  // keys help
    EXPECT_EQ(WinTestQueryHelpPanel(ui.consoleHelp), 13572u);
}

TEST_F(Windows, WatchListRefreshShowsValidEntriesOnly) {
    WatchEntry a;
    a.id = 0;
    a.name = "v";
    a.value = "first";
    WatchEntry bad;
    bad.id = 1;
    bad.name = "a b";
    bad.invalidName = 1;
    WatchEntry none;
    none.id = 2;
    none.name = "empty";
    session.watches->insert(a);
    session.watches->insert(bad);
    session.watches->insert(none);
    WinSendMsg(ui.watchClient, UM_REFRESHWATCH, nullptr, nullptr);
    MleView* w = view(ui.watchView);
    EXPECT_EQ(w->exportRange(0, w->textLength()), "v\tfirst\nempty\t\n");
    // Delete variable takes the name on the selection's line.
    LONG line2 = w->positionOfLine(2);
    w->setSelection(line2, line2);
    WinSendMsg(ui.watchClient, WM_COMMAND, MPFROMSHORT(IDM_WAT_DELETE), nullptr);
    pump();
    EXPECT_EQ(w->exportRange(0, w->textLength()), "v\tfirst\n");
    EXPECT_EQ(session.watches->count(), 2u);  // the invalid name stays in the list
    WinSendMsg(ui.watchClient, WM_COMMAND, MPFROMSHORT(IDM_WAT_DELETEALL), nullptr);
    pump();
    EXPECT_EQ(session.watches->count(), 0u);
    EXPECT_EQ(w->textLength(), 0);
}

}  // namespace
