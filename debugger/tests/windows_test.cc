// The debugger's windows offscreen through the window manager, with the real
// engine and interpreter behind them.
#include <gtest/gtest.h>

#include <string>

#include <cstring>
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
#include "platform/window/msgbox.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "debugger/tests/isolated_env.h"
#include "debugger/windows/window_common.h"

// Fontconfig keeps its caches for the life of the process (leak checker builds).
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name, and each line it returns has the form
    // type:pattern. This one drops the leak reports whose stack passes through libfontconfig and
    // leaves other leaks reported.
    return "leak:libfontconfig\n";
}

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;  // a regression fails here, not at the test's time-out

// The static initialiser runs once, so the whole test program shares one anchor block and one
// message queue. The queue is created on the thread that calls first, which is the test thread,
// through SetUp().
HAB hab() {
    static HAB h = [] {
        HAB a = WinInitialize(0);
        WinCreateMsgQueue(a, 0);
        return a;
    }();
    return h;
}

// Every test gets its own session, windows and link. The interpreter runs on a thread of its own
// and reports through session.events to the link, so a test sees the effects only after it has
// pumped messages.
class Windows : public ::testing::Test {
  protected:
    // The session has to be in ui before the windows are made, because setting up the console
    // streams already writes through ui.session. Events are attached last, when there are windows
    // to receive them.
    void SetUp() override {
        hab();
        session.macroPath = std::string(TESSARO_TEST_DATA) + "/lines.cmd";
        session.macroText = *readMacro(session.macroPath);
        ui.session = &session;
        ASSERT_TRUE(createVellWindows(hab(), ui));
        session.events.attach(&link);
    }
    // The order matters: ask the macro to stop, pump until its thread is done, join it, then close
    // the link and destroy the windows. A plain join could hang, since a macro in a console read
    // needs this thread to finish the dialog.
    void TearDown() override {
        requestStop(session);
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (interpreterRunning(session) && std::chrono::steady_clock::now() < deadline) pump();
        if (interpreterRunning(session)) {
            ADD_FAILURE() << "the macro did not stop within 10 s";
            // _Exit() does not flush the stdio buffers, so without this the failure message just
            // added could be lost.
            std::fflush(nullptr);
            std::_Exit(1);  // its thread would keep the test program from ending
        }
        joinInterpreter(session);
        link.close(hab());
        session.events.detach();
        destroyVellWindows(ui);
    }
    // Runs window events until done() holds; fails the test after kWait.
    template <typename F>
    bool pumpUntil(F done, const char* what) {
        // The condition is tested before the deadline, so one that already holds succeeds without
        // pumping. A time-out is a non-fatal failure and the tests ignore the result, so their
        // later checks still run.
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "not within 10 s: " << what;
                return false;
            }
            pump();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The status is looked at only between two calls of pump(). A state that comes and goes within
    // one call is missed, for instance Running followed at once by Paused; a test that can meet
    // this must wait for something else as well.
    bool pumpUntil(SessionStatus s) {
        return pumpUntil([&] { return session.status == s; }, statusText(s));
    }
    // Dispatches posted messages, then runs pending window events.
    void pump() {
        QMSG q;
        // The zero window and message filters admit everything in the queue. WM_QUIT is removed
        // but not dispatched, because this loop ends when the queue is empty, and a test that
        // closes the windows must still be able to pump afterwards.
        while (WinPeekMsg(hab(), &q, 0, 0, 0, PM_REMOVE))
            if (q.msg != WM_QUIT) WinDispatchMsg(hab(), &q);
        WinTestProcessEvents();
    }
    // The key goes to the frame, whose accelerator table turns VK_F9 into IDM_SRC_BREAKPOINT. The
    // pump afterwards delivers what the key has posted. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void pressF9() {
        WinSetFocus(HWND_DESKTOP, ui.source.view);
        ASSERT_TRUE(WinTestKey(ui.source.frame, VK_F9, 0, 0));
        pump();
    }
    void command(HWND client, USHORT id) {
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(id), nullptr);
    }
    // The TRUE beside the id makes the menu search its submenus too. The capture and hide items
    // sit one level down and would not be found without it.
    bool checked(HWND frame, USHORT id) {
        return SHORT1FROMMP(WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_QUERYITEMATTR,
                                       MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) != 0;
    }
    // Call this before startInterpreter(), so that the text the macro runs from and the text in
    // the source view are the same.
    void use(const char* macro) {
        session.macroText = macro;
        loadSourceText(ui);
    }
    MleView* view(HWND h) { return MleFromWindow(h); }
    void runPullLoop(PFNDLGHOOK hook);
    DebugSession session;
    VellUi ui;
    WindowLink link{ui};
};

// Stores the one colour these tests expect ("SourceClrStaBack" = 1) and makes
// the windows anew, whatever earlier tests of the program stored.
void storeOnlyStatusBack(VellUi& ui) {
    destroyVellWindows(ui);
    // A null key removes every key of the application, so rows other than the one written below go
    // back to their defaults.
    PrfWriteProfileData(HINI_USERPROFILE, "VellDebug", nullptr, nullptr, 0);
    // Colour index 1 as four bytes, lowest byte first, which is the order storedColour() reads
    // back.
    const unsigned char blue[4] = {1, 0, 0, 0};
    PrfWriteProfileData(HINI_USERPROFILE, "VellDebug", "SourceClrStaBack", blue, 4);
    // The stored colours are taken up when windows are created, which is why the old ones were
    // destroyed first.
    ASSERT_TRUE(createVellWindows(hab(), ui));
}

TEST_F(Windows, F9TogglesABreakpointMarkOnTheCaretLine) {
    MleView* src = view(ui.source.view);
    ASSERT_NE(src, nullptr);
    LONG line3 = src->positionOfLine(3);
    src->setSelection(line3, line3);
    WinSetFocus(HWND_DESKTOP, ui.source.view);
    // A breakpoint is looked up by its line, here 3, the line the caret was put on.
    BreakpointEntry key{3, 0};
    // It starts at 0, so the comparison on the first press adds nothing to the non-zero check. On
    // the third press it holds the mark of the first, and the test shows that a mark is not used
    // again.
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
    EXPECT_EQ(view(ui.source.view)->lineOfPosition(-1), 2);  // the current line is shown
    WinSendMsg(ui.source.client, WM_COMMAND, MPFROMSHORT(IDM_RUN_GO), nullptr);
    // Running and the next pause may arrive in one batch: wait for the line.
    pumpUntil(
        [&] {
            return session.status == SessionStatus::Paused &&
                   view(ui.source.view)->lineOfPosition(-1) == 4;
        },
        "paused at line 4");
    EXPECT_STREQ(statusText(SessionStatus::Running), "Status: Running macro");
    WinSendMsg(ui.source.client, WM_COMMAND, MPFROMSHORT(IDM_RUN_GO), nullptr);
    pumpUntil(SessionStatus::Ended);
    EXPECT_STREQ(statusText(session.status), "Status: Macro ended");
    // The strip keeps its 20 pixels: the view starts above it.
    SWP pos{};
    WinQueryWindowPos(ui.source.view, &pos);
    EXPECT_EQ(pos.y, 20);
}

TEST_F(Windows, CaptureAndHideTogglesTouchOnlyTheirStream) {
    EXPECT_TRUE(checked(ui.console.frame, IDM_CON_CAPTURE_SAY));
    EXPECT_FALSE(checked(ui.console.frame, IDM_CON_CAPTURE_TRACE));  // trace output starts left out
    // The trace stream is captured only from here on; the mask checked below is the starting set
    // plus STREAM_TRACE.
    WinSendMsg(ui.console.client, WM_COMMAND, MPFROMSHORT(IDM_CON_CAPTURE_TRACE), nullptr);
    EXPECT_TRUE(checked(ui.console.frame, IDM_CON_CAPTURE_TRACE));
    EXPECT_EQ(session.captureMask,
              STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_TRACE | STREAM_PULLED);
    MleView* con = view(ui.console.view);
    // The window procedure takes over the chunk and deletes it, so nothing is freed here. The
    // message is sent, not posted, so the view has changed by the time append() returns.
    auto append = [&](const char* text, ViewAttribute a) {
        WinSendMsg(ui.console.client, UM_APPENDTEXT, MPFROMP((new ConsoleChunk{text, a})), nullptr);
    };
    append("out\tline", session.stdoutAttribute);
    append("err line", session.stderrAttribute);
    // The tab arrives as the character 1, since appendChunk() replaces control characters that
    // would break up the line.
    EXPECT_EQ(con->lineText(0), "out\x01line");
    command(ui.console.client, IDM_CON_HIDE_STDERR);
    EXPECT_TRUE(checked(ui.console.frame, IDM_CON_HIDE_STDERR));
    EXPECT_FALSE(checked(ui.console.frame, IDM_CON_HIDE_STDOUT));
    EXPECT_EQ(session.hideMask, STREAM_STDERR);
    MleFormat f;
    con->queryAttribute(session.stderrAttribute, &f);
    // Visibility 2 is hidden and 0 is shown. Only the format of the stderr attribute may change.
    EXPECT_EQ(f.visibility, 2u);
    con->queryAttribute(session.stdoutAttribute, &f);
    EXPECT_EQ(f.visibility, 0u);
    command(ui.console.client, IDM_CON_CAPTURE_STDOUT);  // leave stdout out
    // The length is taken after the toggle. An equal length later means that the chunk was dropped
    // and not merely hidden, as hidden text would still count.
    LONG before = con->textLength();
    append("dropped", session.stdoutAttribute);
    EXPECT_EQ(con->textLength(), before);
}

TEST_F(Windows, StoredColoursApplyAndSavePositionStoresTheFrame) {
    storeOnlyStatusBack(ui);
    EXPECT_EQ(session.statusBackground, 1);  // stored
    EXPECT_EQ(session.statusForeground, 0);  // default
    WinSetWindowPos(ui.watch.frame, 0, 40, 50, 300, 200, SWP_MOVE | SWP_SIZE);
    WinSendMsg(ui.watch.client, WM_COMMAND, MPFROMSHORT(IDM_WAT_SAVEPOS), nullptr);
    SWP pos{};
    // The position is read back from the window, and the stored value is compared with that and
    // not with the 300 asked for above.
    WinQueryWindowPos(ui.watch.frame, &pos);
    unsigned char b[4];
    ULONG cb = 4;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "VellDebug", "WatchSizeX", b, &cb));
    // The bytes are put together lowest first: a width of 300 is stored as 44, 1, 0, 0, and 44 + 1
    // * 256 gives 300 again.
    EXPECT_EQ(LONG(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24), pos.cx);
    // A new window is placed where the stored values say.
    destroyVellWindows(ui);
    ASSERT_TRUE(createVellWindows(hab(), ui));
    SWP again{};
    WinQueryWindowPos(ui.watch.frame, &again);
    EXPECT_EQ(again.x, pos.x);
    EXPECT_EQ(again.cx, pos.cx);
}

// The hook is told about dialogs by id and leaves others alone. It fills in the entry field and
// sends the OK command, so the read ends without a user.
void typeIntoConsoleInput(HWND dlg, ULONG id, void*) {
    if (id != DLG_CONSOLEINPUT) return;
    WinSetDlgItemText(dlg, ID_CONSOLEINPUT_ENTRY, "typed text");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
}

TEST_F(Windows, PullWhileTheConsoleIsHiddenBringsItUpWithTheInputDialog) {
    session.macroText = *readMacro(std::string(TESSARO_TEST_DATA) + "/streams.cmd");
    ASSERT_FALSE(WinIsWindowVisible(ui.console.frame));
    WinSetDialogHook(typeIntoConsoleInput, nullptr);
    // With stepFlag at 0 and resume posted before the start, the macro runs straight through
    // instead of waiting at its first clause. The test has no Go command to release it.
    session.stepFlag = 0;
    session.resume.post();
    startInterpreter(session);
    pumpUntil(SessionStatus::Ended);
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_TRUE(WinIsWindowVisible(ui.console.frame));
    MleView* con = view(ui.console.view);
    // The typed line is in the view as well because pulled input is a captured stream. PULL makes
    // its input upper case, hence TYPED TEXT in the reply. The line ends go in as CR LF and are
    // exported as a single newline.
    EXPECT_EQ(con->exportRange(0, con->textLength()), "hello\ntyped text\ngot TYPED TEXT\n");
}

struct ColourScript {
    ULONG press;  // DID_OK or DID_CANCEL
};
// List rows count from 0, so index 5 is the sixth row, while palette rows and columns count from
// 1. The button to press comes in through the user pointer, which lets one hook serve both the
// Cancel and the OK run.
void pickColours(HWND dlg, ULONG id, void* user) {
    if (id != 28672) return;
    auto* script = static_cast<ColourScript*>(user);
    HWND palette = WinWindowFromID(dlg, 28674);
    // "Status Background" (row 6) gets green: row 1, column 6 of the palette.
    WinSendDlgItemMsg(dlg, 28673, LM_SELECTITEM, MPFROMSHORT(5), MPFROMSHORT(TRUE));
    WinSendMsg(palette, VM_SELECTITEM, MPFROM2SHORT(1, 6), nullptr);
    // The dialog is sent the selection notice as well, as if the user had picked the cell.
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(28674, VN_SELECT), MPFROM2SHORT(1, 6));
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(script->press), nullptr);
}

// Reads a four-byte number, lowest byte first: 4, 0, 0, 0 gives 4. A key that is not stored gives
// -99, which none of the tests expects as a stored value.
LONG storedColour(const char* key) {
    unsigned char b[4];
    ULONG cb = 4;
    if (!PrfQueryProfileData(HINI_USERPROFILE, "VellDebug", key, b, &cb)) return -99;
    return LONG(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
}

TEST_F(Windows, ColourDialogCancelRestoresAndOkStoresOnlyChangedRows) {
    // Taken from the session and not assumed, since an earlier test may have left a stored colour
    // in the profile.
    LONG before = session.statusBackground;
    ColourScript cancel{DID_CANCEL};
    WinSetDialogHook(pickColours, &cancel);
    WinSendMsg(ui.source.client, WM_COMMAND, MPFROMSHORT(IDM_SRC_COLORS), nullptr);
    EXPECT_EQ(session.statusBackground, before);  // restored
    ColourScript ok{DID_OK};
    WinSetDialogHook(pickColours, &ok);
    WinSendMsg(ui.source.client, WM_COMMAND, MPFROMSHORT(IDM_SRC_COLORS), nullptr);
    // The hook outlives the test unless it is taken out, and its user pointer refers to a local
    // variable of this function.
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(session.statusBackground, 4);
    EXPECT_EQ(storedColour("SourceClrStaBack"), 4);
    EXPECT_EQ(storedColour("SourceClrSrcFore"), -99);  // unchanged rows are not written
}

// Stands in for the user's choice: it writes the family and size into the caller's variables, and
// its return value is the button pressed.
ULONG chooseTwelvePoints(char* family, LONG* pointSize, USHORT*, void*) {
    std::strcpy(family, "DejaVu Sans Mono");
    *pointSize = 12;
    return DID_OK;
}

TEST_F(Windows, FontDialogStoresTheCharacterBox) {
    WinSetFontDlgHook(chooseTwelvePoints, nullptr);
    WinSendMsg(ui.console.client, WM_COMMAND, MPFROMSHORT(IDM_CON_FONT), nullptr);
    WinSetFontDlgHook(nullptr, nullptr);
    LONG dpi = WinQueryFontResolution(FALSE);
    // The value is a fixed-point number with the whole pixels in the upper 16 bits. At 96 dpi, 12
    // points are 12 * 96 / 72 = 16 pixels, stored as 16 << 16 = 1048576. Despite its name,
    // storedColour() reads this four-byte value too.
    EXPECT_EQ(storedColour("ConsFntXBox"), LONG((12 * dpi / 72) << 16));
    EXPECT_EQ(view(ui.console.view)->queryFormat().valid & MleFormat::FONT, MleFormat::FONT);
}

TEST_F(Windows, HelpMenusShowTheirPanels) {
    // Each window has its own help instance, and the panel is asked of the one whose menu was
    // used. Without an instance the checks below would mean nothing, so this one is fatal.
    ASSERT_NE(ui.source.help, 0u);
    WinSendMsg(ui.source.client, WM_COMMAND, MPFROMSHORT(IDM_SRC_HELP_GENERAL), nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(ui.source.help), 4096u);
    WinSendMsg(ui.console.client, WM_COMMAND, MPFROMSHORT(IDM_CON_HELP_KEYS), nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(ui.console.help), 13572u);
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
    // A valid name without a value still gets its line, with nothing after the tab. The entry
    // before it, whose name holds a blank, gets no line at all.
    WatchEntry none;
    none.id = 2;
    none.name = "empty";
    session.watches->insert(a);
    session.watches->insert(bad);
    session.watches->insert(none);
    WinSendMsg(ui.watch.client, UM_REFRESHWATCH, nullptr, nullptr);
    MleView* w = view(ui.watch.view);
    EXPECT_EQ(w->exportRange(0, w->textLength()), "v\tfirst\nempty\t\n");
    // Delete variable takes the name on the selection's line.
    LONG line2 = w->positionOfLine(2);
    w->setSelection(line2, line2);
    WinSendMsg(ui.watch.client, WM_COMMAND, MPFROMSHORT(IDM_WAT_DELETE), nullptr);
    pump();
    EXPECT_EQ(w->exportRange(0, w->textLength()), "v\tfirst\n");
    EXPECT_EQ(session.watches->count(), 2u);  // the invalid name stays in the list
    WinSendMsg(ui.watch.client, WM_COMMAND, MPFROMSHORT(IDM_WAT_DELETEALL), nullptr);
    pump();
    EXPECT_EQ(session.watches->count(), 0u);
    EXPECT_EQ(w->textLength(), 0);
}

// Ctrl+W brings the watch window up with its list focused, so that the arrow
// keys and Ctrl+D act on the list.
TEST_F(Windows, CtrlWGivesTheWatchListTheKeys) {
    for (const char* name : {"first", "second", "third"}) {
        WatchEntry w;
        // Ids come from the session's counter, so the three entries are distinct, and they are
        // walked in the order of insertion.
        w.id = session.nextWatchId++;
        w.name = name;
        session.watches->insert(w);
    }
    WinSendMsg(ui.watch.client, UM_REFRESHWATCH, nullptr, nullptr);
    // The caret starts on "first", which makes the effect of the single Down key below certain.
    view(ui.watch.view)->setSelection(0, 0);
    WinSetFocus(HWND_DESKTOP, ui.source.view);
    ASSERT_TRUE(WinTestKey(ui.source.frame, 0, 'w', KC_CTRL));
    pump();
    EXPECT_TRUE(WinIsWindowVisible(ui.watch.frame));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ui.watch.view);
    // Down moves from "first" to "second", and Ctrl+D then deletes the name on that line. If the
    // list had not received the arrow key, "first" would go instead.
    ASSERT_TRUE(WinTestKey(ui.watch.frame, VK_DOWN, 0, 0));
    ASSERT_TRUE(WinTestKey(ui.watch.frame, 0, 'd', KC_CTRL));
    pump();
    std::vector<std::string> left;
    session.watches->walk([&](WatchEntry& w) { left.push_back(w.name); });
    EXPECT_EQ(left, (std::vector<std::string>{"first", "third"}));
}

TEST_F(Windows, BreakKeyPausesARunawayMacro) {
    use("n = 0\ndo forever; n = n + 1; end\n");
    startInterpreter(session);
    pumpUntil(SessionStatus::Paused);
    command(ui.source.client, IDM_RUN_GO);
    pumpUntil(SessionStatus::Running);
    // Gives the macro time to be well inside the loop before the key is pressed.
    std::this_thread::sleep_for(20ms);
    WinSetFocus(HWND_DESKTOP, ui.source.view);
    ASSERT_TRUE(WinTestKey(ui.source.frame, VK_PAUSE, 0, 0));
    pumpUntil(SessionStatus::Paused);
    EXPECT_EQ(view(ui.source.view)->lineOfPosition(-1), 2);
}

// The hooks are lambdas passed as plain function pointers. These cannot capture anything, so they
// reach the fixture's windows through this pointer.
VellUi* gUi;  // of the test running, for the dialog hooks

// A macro that pulls in a loop, under Go, with hook run in its console reads.
void Windows::runPullLoop(PFNDLGHOOK hook) {
    use("/* pull loop */\ndo forever\n  pull x\nend\n");
    // Set before the macro starts, because the hook follows the pointer as soon as the first input
    // dialog opens.
    gUi = &ui;
    WinSetDialogHook(hook, nullptr);
    session.stepFlag = 0;
    session.resume.post();
    startInterpreter(session);
}

// The console read under Go: Break from the source window cancels the open
// input dialog, and the macro pauses at its next clause.
TEST_F(Windows, BreakDuringAConsoleReadCancelsItAndPauses) {
    runPullLoop([](HWND, ULONG id, void*) {
        if (id == DLG_CONSOLEINPUT)
            WinSendMsg(gUi->source.client, WM_COMMAND, MPFROMSHORT(IDM_RUN_BREAK), nullptr);
    });
    pumpUntil(SessionStatus::Paused);
    WinSetDialogHook(nullptr, nullptr);
    // readLine() clears the handle once the dialog's own loop has returned, so 0 shows that the
    // dialog is gone and not just hidden.
    EXPECT_EQ(ui.consoleInput, 0u);
    LONG line = view(ui.source.view)->lineOfPosition(-1);
    // The cancelled pull may be followed by a pause at the end of the loop or at the pull of the
    // next round, so both lines are accepted.
    EXPECT_TRUE(line == 3 || line == 4) << line;
}

TEST_F(Windows, CloseDuringAConsoleReadEndsTheMacroAndTheLoop) {
    runPullLoop([](HWND, ULONG id, void*) {
        if (id == DLG_CONSOLEINPUT) WinSendMsg(gUi->source.client, WM_CLOSE, nullptr, nullptr);
    });
    // Waits for the thread and not for a status, since the close must end the macro itself.
    pumpUntil([&] { return !interpreterRunning(session); }, "the macro ended");
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_TRUE(ui.closing);
    EXPECT_EQ(ui.exitCode, 0);
    // A close asked by a signal keeps its exit code.
    WinSendMsg(ui.source.client, UM_CLOSE, MPFROMLONG(143), nullptr);
    EXPECT_EQ(ui.exitCode, 0);  // the first close decides
}

// An error found before the first clause: the error box, its line shown and
// the status strip at the end.
TEST_F(Windows, AnErrorBeforeTheFirstClauseShowsItsLineAndTheEnd) {
    use("say 1\ndo i = 1 to 3\n  say i\n\nsay 2\nif x then\n");
    // Static, because the hook below cannot capture a local variable.
    static std::string text;
    WinSetMessageBoxHook(
        [](PCSZ t, PCSZ, ULONG, void*) -> ULONG {
            text = t;
            return MBID_OK;
        },
        nullptr);
    startInterpreter(session);
    pumpUntil(SessionStatus::Ended);
    // The end status and the box need not come in the same round of messages, so the box gets a
    // wait of its own.
    pumpUntil([&] { return !text.empty(); }, "the error box");
    WinSetMessageBoxHook(nullptr, nullptr);
    EXPECT_EQ(text, "Error 14: Incomplete DO/SELECT/IF\n");
    EXPECT_EQ(view(ui.source.view)->lineOfPosition(-1), 6);
    EXPECT_STREQ(statusText(session.status), "Status: Macro ended");
}

// Each colour row reaches its target: the default, or the stored value.
TEST_F(Windows, ColourRowsGiveTheirTargetsDefaultsOrStoredValues) {
    storeOnlyStatusBack(ui);
    // Returns -99 when the attribute sets no foreground. Colour 0 is a real index and could not be
    // told apart from "not set".
    auto foreground = [](MleView* v, ViewAttribute a) {
        MleFormat f;
        v->queryAttribute(a, &f);
        return (f.valid & MleFormat::FOREGROUND) ? f.foreground : -99;
    };
    MleView* src = view(ui.source.view);
    EXPECT_EQ(src->presParam(PP_FOREGROUNDCOLORINDEX), 7);
    EXPECT_EQ(src->presParam(PP_BACKGROUNDCOLORINDEX), 0);
    // The current line uses the highlight colours, by default the normal pair swapped: 0 on 7
    // where other lines have 7 on 0.
    EXPECT_EQ(src->presParam(PP_HILITEFOREGROUNDCOLORINDEX), 0);
    EXPECT_EQ(src->presParam(PP_HILITEBACKGROUNDCOLORINDEX), 7);
    EXPECT_EQ(session.statusForeground, 0);
    EXPECT_EQ(session.statusBackground, 1);
    EXPECT_EQ(foreground(src, session.breakpointAttribute), 2);
    MleView* wat = view(ui.watch.view);
    EXPECT_EQ(foreground(wat, session.variableAttribute), 7);
    EXPECT_EQ(foreground(wat, session.valueAttribute), 7);
    EXPECT_EQ(wat->presParam(PP_BACKGROUNDCOLORINDEX), 0);
    MleView* con = view(ui.console.view);
    // Trace is left out because it has no attribute of its own; it shows in the view's default
    // colours, which are checked after the loop.
    for (ViewAttribute a : {session.sayAttribute, session.stdoutAttribute, session.stderrAttribute,
                            session.pulledAttribute})
        EXPECT_EQ(foreground(con, a), 7);
    EXPECT_EQ(con->presParam(PP_FOREGROUNDCOLORINDEX), 7);  // trace output
    EXPECT_EQ(con->presParam(PP_BACKGROUNDCOLORINDEX), 0);
}

// The colour dialog of each window: its title, its rows in order, and the
// palette cell of the selected row's colour (none for a colour off the palette).
TEST_F(Windows, ColourDialogsListTheirRowsAndShowTheRowsColour) {
    struct Seen {
        std::string title;
        std::vector<std::string> labels;
        ULONG cellOfFirst = 0, cellOfStatusBack = 0, cellOfOffPalette = 0;
    };
    // Static for the hook, which cannot capture. Each dialog overwrites it, so its contents are
    // checked before the next one opens.
    static Seen seen;
    storeOnlyStatusBack(ui);
    WinSetDialogHook(
        [](HWND dlg, ULONG id, void*) {
            if (id != 28672) return;
            char text[64];
            WinQueryWindowText(dlg, sizeof text, text);
            seen.title = text;
            seen.labels.clear();
            LONG n = LONG(
                LONGFROMMR(WinSendDlgItemMsg(dlg, 28673, LM_QUERYITEMCOUNT, nullptr, nullptr)));
            for (LONG i = 0; i < n; ++i) {
                WinSendDlgItemMsg(dlg, 28673, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text),
                                  MPFROMP(text));
                seen.labels.push_back(text);
            }
            HWND palette = WinWindowFromID(dlg, 28674);
            // The cell comes as row in the low half and column in the high half, both counted from
            // 1. Row 2, column 1 is thus 2 + 65536 = 65538, and 0 means that no cell is selected.
            auto cell = [&] {
                return ULONG(
                    LONGFROMMR(WinSendMsg(palette, VM_QUERYSELECTEDITEM, nullptr, nullptr)));
            };
            seen.cellOfFirst = cell();
            // The watch dialog has only three rows and skips this. In the source and console
            // dialogs index 5 is a background row, so one field serves both.
            if (n > 5) {
                WinSendDlgItemMsg(dlg, 28673, LM_SELECTITEM, MPFROMSHORT(5), MPFROMSHORT(TRUE));
                seen.cellOfStatusBack = cell();
            }
            // Cancel leaves the colours as they were, so one dialog does not affect what the next
            // one shows.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
        },
        nullptr);
    command(ui.source.client, IDM_SRC_COLORS);
    EXPECT_EQ(seen.title, "Source Window Colors");
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Source Foreground", "Source Background",
                                                     "Current Foreground", "Current Background",
                                                     "Status Foreground", "Status Background",
                                                     "Breakpoint Foreground"}));
    EXPECT_EQ(seen.cellOfFirst, ULONG(LONGFROMMR(MRFROM2SHORT(2, 1))));  // 7: row 2, column 1
    EXPECT_EQ(seen.cellOfStatusBack,
              ULONG(LONGFROMMR(MRFROM2SHORT(1, 3))));  // stored 1: row 1, column 3
    command(ui.watch.client, IDM_WAT_COLORS);
    EXPECT_EQ(seen.title, "Watch Window Colors");
    EXPECT_EQ(seen.labels,
              (std::vector<std::string>{"Variable Foreground", "Value Foreground", "Background"}));
    view(ui.console.view)->setPresParam(PP_BACKGROUNDCOLORINDEX, 16);  // off the palette
    command(ui.console.client, IDM_CON_COLORS);
    EXPECT_EQ(seen.title, "Console Window Colors");
    EXPECT_EQ(seen.labels,
              (std::vector<std::string>{"Say output", "Standard output", "Standard error",
                                        "Trace output", "Pulled input", "Background"}));
    EXPECT_EQ(seen.cellOfStatusBack, 0u);  // row 6, "Background" = 16: no cell
    WinSetDialogHook(nullptr, nullptr);
}

}  // namespace
