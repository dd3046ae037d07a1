// The sample profile installer: its samples are valid records, OK stores
// them (twice leaves one copy of each), Cancel stores nothing, and the
// program answers --help and --version without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "terminal/profile/profiles.h"
#include "terminal/session/tests/session_support.h"
#include "twyseed/installer.h"
#include "twyseed/samples.h"

using namespace seed;

namespace {

// Fixture for tests that run the installer's dialog. The base set-up comes before the window calls
// and its tear-down after them, so the message queue lives wholly inside the base fixture's
// environment.
class Seed : public twytest::Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
    }
    void TearDown() override {
        // Repeats the reset at the end of install() for a run that leaves by an exception, when
        // the hook would still point at a dead stack object.
        WinSetDialogHook(nullptr, nullptr);
        WinDestroyMsgQueue(hmq_);
        Isolated::TearDown();
    }
    /// Runs the installer, pressing button; the texts the dialog showed first.
    std::vector<std::string> install(USHORT button) {
        // The hook callback captures nothing, so that it converts to a plain function pointer; the
        // button to press and the collected texts therefore travel through the user pointer.
        struct Hook {
            USHORT button;
            std::vector<std::string> lines;
        } hook{button, {}};
        WinSetDialogHook(
            [](HWND dlg, ULONG id, void* user) {
                auto* h = static_cast<Hook*>(user);
                // A dialog with another id is neither recorded nor clicked.
                if (id != IDD_SEED) return;
                char title[64] = {};
                WinQueryWindowText(dlg, sizeof title, title);
                h->lines.push_back(title);
                // Relies on the three line ids being consecutive. One showing of the dialog yields
                // four entries: the title, then the lines from top to bottom.
                for (USHORT line = IDC_SEEDLINE1; line <= IDC_SEEDLINE3; ++line) {
                    char text[80] = {};
                    WinQueryDlgItemText(dlg, line, sizeof text, text);
                    h->lines.push_back(text);
                }
                // Clicked last, since the click may close the dialog and its texts must be read
                // while the controls exist.
                WinSendDlgItemMsg(dlg, h->button, BM_CLICK, nullptr, nullptr);
            },
            &hook);
        RunInstaller();
        // The hook holds the address of a local, so it has to go before this function returns.
        WinSetDialogHook(nullptr, nullptr);
        return hook.lines;
    }
    // Raw key names of the application, read without the profile code, so settings that are not
    // profiles show up too. No application or no keys gives an empty list.
    std::vector<std::string> keys() {
        ULONG size = 0;
        std::vector<std::string> out;
        if (!PrfQueryProfileSize(HINI_USERPROFILE, "TALKWYN", nullptr, &size) || size == 0)
            return out;
        std::string names(size, '\0');
        PrfQueryProfileData(HINI_USERPROFILE, "TALKWYN", nullptr, names.data(), &size);
        // The names lie end to end, each with its NUL, and an empty name ends the list. With
        // "A\0BC\0\0" the offset goes 0, 2, 5 and stops there on the NUL.
        for (std::size_t at = 0; at < size && names[at]; at += out.back().size() + 1)
            out.emplace_back(names.c_str() + at);
        return out;
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

TEST(Samples, SixValidRecordsWithDistinctNames) {
    using namespace twy;
    ASSERT_EQ(Samples().size(), 6u);
    std::set<std::string> names;
    int tty = 0;
    for (const Sample& s : Samples()) {
        const ProfileRecord& r = s.record;
        const std::string name = r.name();
        SCOPED_TRACE(name);
        EXPECT_FALSE(s.display.empty());
        EXPECT_FALSE(s.description.empty());
        // The insertion fails on a repeated name; two samples sharing one would overwrite each
        // other in the profile.
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_LE(name.size(), 8u);
        // Keys such as _TWYColors share the application with the profiles, so a leading underscore
        // would mix a sample with the settings.
        EXPECT_NE(name[0], '_');
        for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        EXPECT_GE(r.word(PRO_TYPE), TYPE_ANSI);
        EXPECT_LE(r.word(PRO_TYPE), TYPE_TTY);
        EXPECT_NE(r.word(PRO_TYPE), TYPE_VT220) << "a type that does nothing";
        EXPECT_TRUE(r.word(PRO_CONVERTER) == CONVERTER_A || r.word(PRO_CONVERTER) == CONVERTER_B);
        EXPECT_TRUE(r.word(PRO_TRANSFER) == TRANSFER_XMODEM ||
                    r.word(PRO_TRANSFER) == TRANSFER_HOST);
        EXPECT_TRUE(r.word(PRO_HOST) == HOST_KESH || r.word(PRO_HOST) == HOST_LUDO);
        EXPECT_GE(r.word(PRO_PORT), 191);
        EXPECT_LE(r.word(PRO_PORT), 194);
        EXPECT_GE(r.word(PRO_SPEED), 130);
        EXPECT_LE(r.word(PRO_SPEED), 135);
        EXPECT_TRUE(r.word(PRO_DATABITS) == DATA_7 || r.word(PRO_DATABITS) == DATA_8);
        EXPECT_TRUE(r.word(PRO_STOPBITS) == STOP_1 || r.word(PRO_STOPBITS) == STOP_2);
        EXPECT_GE(r.word(PRO_PARITY), PARITY_EVEN);
        EXPECT_LE(r.word(PRO_PARITY), PARITY_NONE);
        EXPECT_EQ(r.word(PRO_MANUAL), 0);
        EXPECT_EQ(r.word(PRO_TRANSIENT), 0);
        const auto script = r.script();
        EXPECT_LE(script.size(), 12u);
        // A record without a script takes 48 bytes, and each part adds its text and a NUL: parts
        // of 5 and 3 characters make 48 + 6 + 4 = 58.
        std::size_t length = 48;
        for (const std::string& part : script) {
            EXPECT_LE(part.size(), 63u);
            length += part.size() + 1;
        }
        EXPECT_EQ(r.storedLength(), length);
        // Each script ends on a Response: it waits for the service's prompt and
        // leaves what the user types there (their identity) to them.
        EXPECT_EQ(script.size() % 2, 0u);
        // The comparison adds 0 or 1. A TTY sample that has a script is not counted.
        tty += r.word(PRO_TYPE) == TYPE_TTY && script.empty();
    }
    EXPECT_EQ(tty, 1) << "one plain TTY connection";
}

TEST_F(Seed, OkStoresTheSamplesAndTwiceLeavesOneCopyOfEach) {
    ASSERT_TRUE(twy::InitializeProfiles());
    twy::ProfileRecord mine = twy::ProfileRecord::Default();
    mine.setName("MINE");
    ASSERT_TRUE(twy::SaveProfile(mine));
    // Has the sample's name but another type, so the byte comparison at the end fails if the
    // installer keeps the stored record. This works as long as the first sample is not itself of
    // type TTY.
    twy::ProfileRecord old = Samples()[0].record;
    old.setWord(twy::PRO_TYPE, twy::TYPE_TTY);
    ASSERT_TRUE(twy::SaveProfile(old));  // an older copy of a sample is replaced
    // The length is passed explicitly because the value starts with a NUL and cannot be measured
    // as a string.
    PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYColors", "\0\4\2\6\3\5\3\7", 8);

    EXPECT_EQ(install(IDC_SEEDOK),
              (std::vector<std::string>{"TALKWYN Sample Profile Installation",
                                        "About to Add Sample Profiles!", "Press OK to Continue, or",
                                        "Cancel to Quit"}));
    // The second run finds every sample already stored; the checks below look at the state after
    // both runs.
    install(IDC_SEEDOK);

    std::vector<std::string> expected = {"DEFAULT", "MINE"};
    for (const Sample& s : Samples()) expected.push_back(s.record.name());
    // The vectors are compared element by element, so the expected names must be in the byte order
    // that ListProfiles is expected to return.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(twy::ListProfiles(), expected) << "the samples next to DEFAULT and the user's own";
    // Counts what is really stored: eight profiles and the colour key make nine. ListProfiles must
    // leave that key out, while keys() sees it.
    std::vector<std::string> all = keys();
    std::set<std::string> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    EXPECT_EQ(all.size(), expected.size() + 1) << "and the window's colour key";
    for (const Sample& s : Samples()) {
        ULONG size = 0;
        ASSERT_TRUE(
            PrfQueryProfileSize(HINI_USERPROFILE, "TALKWYN", s.record.name().c_str(), &size));
        EXPECT_EQ(size, s.record.storedLength());
        twy::ProfileRecord loaded;
        ASSERT_TRUE(twy::LoadProfile(s.record.name(), loaded));
        twy::ProfileRecord want = s.record;
        // Only the stored bytes are compared; what the record buffer holds beyond size does not
        // matter.
        EXPECT_EQ(std::vector<std::uint8_t>(loaded.data(), loaded.data() + size),
                  std::vector<std::uint8_t>(want.data(), want.data() + size));
    }
}

TEST_F(Seed, CancelStoresNothing) {
    install(IDC_SEEDCANCEL);
    // InitializeProfiles is not called here, so even a default record written on the way to Cancel
    // would fail this.
    EXPECT_TRUE(keys().empty());
}

// Runs the real program in a child process, so the changed environment and standard output stay
// out of the test process. Appends its output to out and returns its exit code, or -1 when there
// is no pipe or a signal ended it.
int runSeed(const char* arg, std::string* out) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("DISPLAY", ":no-such-display", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        const std::string prog = std::string(TESSARO_BIN_DIR) + "/twyseed";
        ::execl(prog.c_str(), prog.c_str(), arg, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Output is drained to its end before the wait, because a child that fills the pipe would
    // otherwise block forever. The end arrives only once the parent's own write end is closed,
    // hence the close above.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 127 here means that the program could not be executed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HelpAndVersionNeedNoDisplay) {
    std::string help, version;
    EXPECT_EQ(runSeed("--help", &help), 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the help text may change freely.
    EXPECT_EQ(help.rfind("Usage: twyseed", 0), 0u) << help;
    EXPECT_EQ(runSeed("--version", &version), 0);
    EXPECT_EQ(version, "twyseed 1.5 (Tessaro utilities " TESSARO_VERSION ")\n");
}

}  // namespace
