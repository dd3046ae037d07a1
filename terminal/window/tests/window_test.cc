// The main window in-process, offscreen: connecting over an exec: line to a
// small host that answers the logon script, and keys through the emulation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "terminal/window/tests/window_fixture.h"

using namespace twy;
using twytest::Child;
using twytest::Isolated;

namespace {

using twytest::Window;

// In the script literals \\r reaches the profile as two characters, a backslash and an r. The
// host's log then shows the first and third entries arriving as user name and password.
TEST_F(Window, ConnectRunsTheLogonScriptAcrossRows) {
    useProfile(TYPE_ANSI, {"ada\\r", "Password:", "secret\\r", ""});
    ASSERT_TRUE(pumpUntil([&] { return hostLog().find("pass=secret") != std::string::npos; }))
        << hostLog();
    // Comparing the whole log, not searching it, also proves that nothing was sent twice or in
    // between.
    EXPECT_EQ(hostLog(), "user=ada\npass=secret\n");
    ASSERT_TRUE(pumpUntil([&] { return ScreenText(t).find("Welcome") != std::string::npos; }));
    char title[64] = {};
    WinQueryWindowText(t.frame, sizeof title, title);
    EXPECT_EQ(std::string(title), std::string("TALKWYN Using ") + t.session->letter() + ":HOST");
    // Both flags must clear before typing starts, so that the keys below cannot mix with a script
    // that is still running.
    ASSERT_TRUE(pumpUntil([&] { return !t.scriptRunning.load() && !t.scriptDialog.load(); }));

    // Keys go through the emulation's keyboard handler to the line.
    WinTestKey(t.client, 0, 'x', 0);
    WinTestKey(t.client, VK_NEWLINE, '\r', 0);
    ASSERT_TRUE(pumpUntil([&] { return hostLog().find("line=x") != std::string::npos; }))
        << hostLog();
    EXPECT_TRUE(WinTestRenderToFile(t.frame, (dir_ + "/window.png").c_str()));
}

TEST_F(Window, OpenFailureShowsTheError) {
    // Replaces the entry SetUp wrote. This works because the port is opened when the profile is
    // applied, which happens further down.
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", "/nonexistent/tty");
    std::string shown;
    // A lambda without captures converts to the plain function pointer the hook needs; the user
    // pointer carries the result out. The string must outlive the hook, so the hook is cleared
    // before the test returns.
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ, ULONG, void* user) -> ULONG {
            *static_cast<std::string*>(user) = text;
            return MBID_OK;
        },
        &shown);
    useProfile(TYPE_VT100, {});
    ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
    // Error 2 is ERROR_FILE_NOT_FOUND, which fits a device path that does not exist.
    EXPECT_EQ(shown, "Error 2 from DosOpen for Com Port");
    WinSetMessageBoxHook(nullptr, nullptr);
}

TEST_F(Window, ManualConnectWarnsAndDoesNotConnect) {
    std::string shown;
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ title, ULONG, void* user) -> ULONG {
            *static_cast<std::string*>(user) = std::string(title) + "|" + text;
            return MBID_OK;
        },
        &shown);
    ProfileRecord r = ProfileRecord::Default();
    r.setName("MANUAL");
    r.setWord(PRO_MANUAL, 1);
    t.session->profile().set(r);
    WinPostMsg(t.client, UM_APPLYPROFILE, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
    WinSetMessageBoxHook(nullptr, nullptr);
    // The match is exact, including the carriage returns that break the lines and the blank before
    // the second one.
    EXPECT_EQ(shown,
              "Warning!|Manual connection is set, so\rcommunications options may \rbe incorrect "
              "until you Connect");
    // That something does not happen can only be checked after a wait: these 0.3 s give a wrongly
    // started connection time to open the port.
    pumpUntil([] { return false; }, 0.3);
    EXPECT_FALSE(t.session->port().portOpen());
    // KORDANC (the default type) enables the Colors item.
    EXPECT_TRUE(WinIsMenuItemEnabled(WinWindowFromID(t.frame, FID_MENU), IDM_COLORS));
}

// The dialog is modal, so the WinSendMsg that opens it does not return until it closes. All the
// clicking is therefore done inside the dialog hook.
TEST_F(Window, ColourDialogSetsAndSavesTheMap) {
    struct Hook {
        std::string png;
        bool ran = false;
    } hook{dir_ + "/colours.png"};
    WinSetDialogHook(
        [](HWND dlg, ULONG id, void* user) {
            auto* h = static_cast<Hook*>(user);
            if (id != IDD_COLORS) return;
            h->ran = true;
            WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(612, BN_CLICKED), nullptr);  // entry 4
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(625), nullptr);               // colour 5
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(602), nullptr);               // Set
            // Pending events are handled first so that the picture shows the colour just set.
            WinTestProcessEvents();
            WinTestRenderToFile(dlg, h->png.c_str());
            // Save has to come last, because the picture needs the dialog still up.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(601), nullptr);  // Save
        },
        &hook);
    WinSendMsg(t.client, WM_COMMAND, MPFROMSHORT(IDM_COLORS), nullptr);
    WinSetDialogHook(nullptr, nullptr);
    ASSERT_TRUE(hook.ran);
    EXPECT_EQ(t.colours.at(4), 5);
    std::uint8_t stored[8] = {};
    // Goes in as the buffer's size and comes back as the number of bytes stored, here one byte for
    // each of eight entries.
    ULONG cb = sizeof stored;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYColors", stored, &cb));
    EXPECT_EQ(cb, 8u);
    EXPECT_EQ(stored[4], 5);
    EXPECT_EQ(stored[1], 4);  // the rest keeps the default map
    EXPECT_TRUE(std::filesystem::exists(hook.png));
}

// Runs talkwyn with one argument; its exit code and standard output (killed after 20 s).
struct ProgramRun {
    // Stays -1 unless the program exits normally, so death by a signal cannot pass for an exit
    // code.
    int code = -1;
    std::string out;
};
// Forks, sends the child's standard output into a pipe and polls for its end 2000 times at 10 ms,
// which makes the 20 s. The pipe is read after the child has ended, so this suits output short
// enough to fit in the pipe's buffer.
ProgramRun RunTalkwyn(const char* arg, bool withoutDisplay = false) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With no usable display named, a program that tried to open a window before answering
        // would fail instead of printing.
        if (withoutDisplay) {
            ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("DISPLAY", ":no-such-display", 1);
            ::unsetenv("WAYLAND_DISPLAY");
        }
        ::dup2(out[1], 1);
        ::close(out[0]);
        // If the exec fails the child leaves with 127, distinct from the 0 and 1 the tests expect.
        // It uses _exit so that the copied test process runs no cleanup of its own.
        const std::string prog = std::string(TESSARO_BIN_DIR) + "/talkwyn";
        ::execl(prog.c_str(), prog.c_str(), arg, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramRun r;
    int status = 0;
    for (int i = 0; i < 2000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) DosSleep(10);
    // If the loop already collected the child, this call returns -1 and leaves status alone. A
    // return of 0 means that the child is still running after the time limit.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "talkwyn " << arg << " did not end";
    }
    char buf[4096];
    ssize_t n;
    // The read ends at 0 because the parent closed its own write end above; with that end open it
    // would wait for ever.
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST_F(Isolated, HelpAndVersionComeBeforeAnyWindow) {
    const ProgramRun help = RunTalkwyn("--help", true);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: talkwyn [LETTER:][PROFILE]"), std::string::npos);
    const ProgramRun version = RunTalkwyn("--version", true);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "talkwyn 1.5 (Tessaro utilities " TESSARO_VERSION ")\n");
}

TEST_F(Isolated, EveryLetterTakenEndsWithCodeOne) {
    ::setenv("TESSARO_MSGBOX_ANSWER", "default", 1);
    // The children must stay alive while talkwyn runs, since each one holds its letter; the vector
    // keeps all eleven until the test ends.
    std::vector<std::unique_ptr<Child>> holders;
    for (const char* arg : {"A", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"})
        holders.push_back(std::make_unique<Child>(arg));
    EXPECT_EQ(holders.back()->letter, "R");
    EXPECT_EQ(RunTalkwyn("A:").code, 1);
}

}  // namespace
