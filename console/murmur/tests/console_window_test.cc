// The console window in this process, offscreen, driven through its menu
// commands, accelerators and list box; lines come from real client processes.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/murmur/command_line.h"
#include "console/murmur/console_window.h"
#include "console/murmur/resources.h"
#include "console/murmur/tests/support/children.h"
#include "platform/graphics/gpi.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"

namespace murmur {
namespace {

// Runs the console window on the test's own thread and checks what its menu, list, log file and
// profile hold afterwards. Start creates the window and waits for its queue, client processes send
// lines, and Pump dispatches messages until a condition holds. Posted messages and waiting lines
// reach the window only while the test pumps. Message boxes, dialogs and tones are caught by hooks
// and recorded, so no test waits for a user. The anchor and its message queue are made once and
// shared by the tests, while directory, profile and recordings start afresh in SetUp.
HAB Anchor() {
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        return h;
    }();
    return hab;
}

using test_support::Bin;
using test_support::Spawn;
using test_support::Wait;

std::string Profile(const char* key) {
    char text[128] = {};
    PrfQueryProfileString(HINI_USERPROFILE, "Murmur32", key, "<none>", text, sizeof text);
    return text;
}

struct Box {
    std::string text, title;
    ULONG style;
};
// Global because the hook is registered with a null user pointer; SetUp empties it, so index 0 is
// the first box of the current test.
std::vector<Box> gBoxes;

// Answers at once in place of a user. The low four bits of the style name the button set: a box
// with just Cancel gets MBID_CANCEL, other sets get MBID_OK.
ULONG RecordBox(PCSZ text, PCSZ title, ULONG style, void*) {
    gBoxes.push_back({text ? text : "", title ? title : "", style});
    return (style & 0x000F) == MB_CANCEL ? MBID_CANCEL : MBID_OK;
}

// What the log-file dialog test "types" into the dialog.
struct DialogInput {
    // Chooses between DID_OK and DID_CANCEL. Assigning a braced list of the first three members
    // also resets the two shown members, so nothing is left from the previous dialog.
    bool ok = true;
    std::string name;
    bool check = false;
    std::string shownName = {};  // what the dialog showed
    bool shownCheck = false;
};

// Reads the name and the check box before overwriting them, so the shown members hold what the
// console put there. The closing WM_COMMAND comes last, since it ends the dialog.
void FillDialog(HWND dlg, ULONG id, void* user) {
    auto* in = static_cast<DialogInput*>(user);
    ASSERT_EQ(id, ID_LOGDIALOG);
    char text[128] = {};
    WinQueryDlgItemText(dlg, ID_LOGNAMEFIELD, sizeof text, text);
    in->shownName = text;
    in->shownCheck =
        SHORT1FROMMR(WinSendDlgItemMsg(dlg, ID_LOGCHECK, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    WinSetDlgItemText(dlg, ID_LOGNAMEFIELD, in->name.c_str());
    WinSendDlgItemMsg(dlg, ID_LOGCHECK, BM_SETCHECK, MPFROMSHORT(in->check ? 1 : 0), MPVOID);
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(in->ok ? DID_OK : DID_CANCEL),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/murmur-window-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Queues, profile and drive C all move into the temporary directory, so "c:\murmur.log" is
        // the file murmur.log in dir_. This is done before Anchor, whose first call initialises
        // the window system.
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        setenv("TESSARO_DRIVE_C", dir_.c_str(), 1);
        Anchor();
        gBoxes.clear();
        WinSetMessageBoxHook(RecordBox, nullptr);
        ToneRecordingStart();
        // Drops tones recorded earlier, so that Frequencies reports just those of this test.
        ToneRecordingTake();
    }
    void TearDown() override {
        // Stop zeroes frame_, so a console a test has already ended is not destroyed twice. The
        // hooks go after the window, so a box raised while it shuts down is still answered.
        if (frame_) ConsoleDestroy();
        WinSetMessageBoxHook(nullptr, nullptr);
        WinSetDialogHook(nullptr, nullptr);
        ToneRecordingStop();
        std::system(("rm -rf " + dir_).c_str());
    }

    // Runs the window's messages until the condition holds (bounded: a
    // condition that never comes fails the test, it is not a timing check).
    template <class P>
    bool Pump(P done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before anything is dispatched, so one that already holds returns
        // true without running a message.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            WinTestProcessEvents();
            QMSG q;
            bool any = false;
            while (WinPeekMsg(Anchor(), &q, 0, 0, 0, PM_REMOVE)) {
                any = true;
                // quit_ stays set once WM_QUIT was seen. A test that starts another console must
                // clear it first, or the next Pump gives up after one round.
                if (q.msg == WM_QUIT) {
                    quit_ = true;
                    break;
                }
                WinDispatchMsg(Anchor(), &q);
            }
            // After a quit the condition gets one last look, because the messages just dispatched
            // may have fulfilled it.
            if (quit_ && !done()) return false;
            // Sleeps just when the queue was empty, so a busy window is served without delay and
            // an idle one does not spin.
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits for a client process while the window goes on taking its lines
    // (a client may wait for room in the queue until the console reads).
    int Finish(pid_t pid) {
        int status = 0;
        pid_t done = 0;
        // With WNOHANG, waitpid gives 0 while the child runs. A nonzero result ends the loop,
        // including -1 for a failed wait.
        Pump([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; });
        // Reached with 0 when Pump gave up on a quit or its deadline; the child is then waited for
        // without pumping. A child ended by a signal yields -1, as does a failed wait.
        if (done == 0) done = waitpid(pid, &status, 0);
        return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The open succeeds just when some process owns the queue; the handle is closed at once so
    // that the look leaves nothing open.
    static bool QueueExists(const char* name, PID* owner = nullptr) {
        PID pid = 0;
        HQUEUE q = 0;
        if (DosOpenQueue(&pid, &q, name) != 0) return false;
        DosCloseQueue(q);
        if (owner) *owner = pid;
        return true;
    }

    // Waits for the list window and the queue both, since a client started before the queue exists
    // would have nowhere to send. The lookup uses the upper-case name, not the one shown in the
    // title.
    void Start(const QueueChoice& queue = {}) {
        frame_ = ConsoleCreate(queue);
        ASSERT_NE(frame_, 0u);
        client_ = WinWindowFromID(frame_, FID_CLIENT);
        std::string name = "\\QUEUES\\" + queue.name;
        ASSERT_TRUE(Pump([&] { return Paper() != 0 && QueueExists(name.c_str()); }));
    }
    // Returns the console's exit code: the tests expect 0 after a normal close and 1 after a fatal
    // start. frame_ is cleared first so that TearDown leaves the window alone.
    int Stop() {
        frame_ = 0;
        return ConsoleDestroy();
    }

    // Gives 0 as long as there is no client window or no list in it, which is what Start polls
    // for.
    HWND Paper() const { return client_ ? WinWindowFromID(client_, ID_PAPER) : 0; }
    HWND Menu() const { return WinWindowFromID(frame_, FID_MENU); }
    // Sent, not posted, so the command's handler has run by the time this returns. The source
    // matters: the console is expected to ignore CMDSRC_OTHER.
    void Command(USHORT id, USHORT source = CMDSRC_MENU) {
        WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, FALSE));
    }
    int Count() const {
        return SHORT1FROMMR(WinSendMsg(Paper(), LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0, n = Count(); i < n; ++i) {
            char text[512] = {};
            WinSendMsg(Paper(), LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
            lines.emplace_back(text);
        }
        return lines;
    }
    std::string MenuText(USHORT id) const {
        char text[64] = {};
        WinSendMsg(Menu(), MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        return text;
    }
    // TRUE searches the submenus too, and the mask 0xFFFF asks for the complete set of attribute
    // bits; callers pick out the ones they check.
    USHORT MenuAttr(USHORT id) const {
        return SHORT1FROMMR(
            WinSendMsg(Menu(), MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(0xFFFF)));
    }
    // Read in binary so that the CR LF pairs can be compared. A missing file also gives an empty
    // string, so telling it from an emptied one takes LogExists.
    std::string Log(const char* name = "murmur.log") const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool LogExists(const char* name = "murmur.log") const {
        return access((dir_ + "/" + name).c_str(), F_OK) == 0;
    }

    // Sends words through a murmurcat process and waits for it to end.
    void Send(const std::string& words) { ASSERT_EQ(Finish(Spawn({Bin("murmurcat"), words})), 0); }
    // Sends the words and runs the window until they are its last line.
    void SendAndShow(const std::string& words) {
        std::string shown;
        for (char c : words)
            if (c != '\a') shown += c;
        // Count and last line are taken before sending, because Send already runs the window and
        // the new line may be shown before it returns.
        int before = Count();
        std::string last = before ? Lines().back() : "";
        Send(words);
        ASSERT_TRUE(Pump([&] {
            int n = Count();
            return n > 0 && Lines().back() == shown && (n != before || shown != last);
        }));
    }

    std::string dir_;
    HWND frame_ = 0;
    HWND client_ = 0;
    bool quit_ = false;
};

// Pels of window w, rendered, for which pred holds (every step-th pel).
template <class P>
int RenderedPels(HWND w, P pred, int step) {
    // Steps in both directions, so a step of 2 looks at about a quarter of the pels. Negative
    // colours are skipped.
    SWP swp;
    if (!WinQueryWindowPos(w, &swp)) return -1;
    int n = 0;
    for (LONG y = 0; y < swp.cy; y += step)
        for (LONG x = 0; x < swp.cx; x += step)
            if (LONG rgb = WinTestQueryPel(w, x, y); rgb >= 0 && pred(rgb)) ++n;
    return n;
}

// Taking empties the recording, so each call returns the tones since the one before, and a call
// with its result dropped clears them.
std::vector<ULONG> Frequencies() {
    std::vector<ULONG> f;
    for (const Tone& t : ToneRecordingTake()) f.push_back(t.frequency);
    return f;
}

// A line with a bell is expected as warning, note, warning; the arrival beep is a single note, and
// the fatal start box sounds the error tone.
constexpr ULONG kWarning = 880, kNote = 440, kError = 220;

TEST(CommandLine, QueueNameOfAtMostEightCharacters) {
    // Eight characters are the limit: "abcdefgh" is taken, while "abcdefghi" is not cut but
    // replaced by the default. The shown name keeps its typed case and the queue name is upper
    // case, so "murmur32" still counts as the default.
    struct Row {
        std::vector<const char*> args;
        const char* shown;
        const char* name;
        bool isDefault;
    } rows[] = {
        {{"murmur"}, "MURMUR32", "MURMUR32", true},
        {{"murmur", "QUEUE", "Build"}, "Build", "BUILD", false},
        {{"murmur", "queue", "abcdefgh"}, "abcdefgh", "ABCDEFGH", false},
        {{"murmur", "QUEUE", "abcdefghi"}, "MURMUR32", "MURMUR32", true},
        {{"murmur", "Queue", "murmur32"}, "murmur32", "MURMUR32", true},
        {{"murmur", "QUEUE"}, "MURMUR32", "MURMUR32", true},
        {{"murmur", "other", "words"}, "MURMUR32", "MURMUR32", true},
    };
    for (const Row& r : rows) {
        QueueChoice c = ParseCommandLine(int(r.args.size()), r.args.data());
        EXPECT_EQ(c.shown, r.shown) << r.args.size();
        EXPECT_EQ(c.name, r.name);
        EXPECT_EQ(c.isDefault, r.isDefault);
    }
}

TEST_F(ConsoleTest, TitleAndLinesFromClientsWithTheListCappedAt300) {
    Start();
    char title[64] = {};
    WinQueryWindowText(frame_, sizeof title, title);
    EXPECT_STREQ(title, "Murmur - 2.50");
    EXPECT_TRUE(WinIsMenuItemEnabled(Menu(), IDM_SELFTEST));

    // A low frame, so that far fewer than 300 lines fit and the cap applies.
    WinSetWindowPos(frame_, 0, 50, 50, 400, 200, SWP_MOVE | SWP_SIZE);
    std::string input;
    for (int i = 0; i < 305; ++i) input += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(Finish(Spawn({Bin("murmurcat")}, {.input = &input})), 0);
    ASSERT_TRUE(Pump([&] { return Count() == kMaxLines && Lines().back() == "line 304"; }));
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines.front(), "line 5");
    // Scrolled so that the last line is in view.
    SHORT top = SHORT(SHORT1FROMMR(WinSendMsg(Paper(), LM_QUERYTOPINDEX, MPVOID, MPVOID)));
    // With 300 lines, a top index above 250 means that at most 49 lines lie from the top down to
    // the end.
    EXPECT_GT(top, 250);

    // A window taller than 300 lines keeps every line.
    WinSendMsg(Paper(), LM_SETITEMHEIGHT, MPFROMLONG(1), MPVOID);
    // At one pel a line the frame has room for more than 300 lines, so the next line pushes none
    // out and the count becomes 301.
    WinSetWindowPos(frame_, 0, 50, 50, 400, 500, SWP_MOVE | SWP_SIZE);
    WinTestProcessEvents();
    SendAndShow("more");
    EXPECT_EQ(Count(), kMaxLines + 1);
    EXPECT_EQ(Lines().front(), "line 5");

    // Esc (an accelerator) erases the lines; a command from elsewhere is ignored.
    Command(IDM_ERASELINES, CMDSRC_OTHER);
    EXPECT_EQ(Count(), kMaxLines + 1);
    WinSetFocus(HWND_DESKTOP, Paper());
    // The key goes through the accelerator table and its command is posted, hence the Pump before
    // the empty list is seen.
    ASSERT_TRUE(WinTestKey(Paper(), VK_ESC, 0, 0));
    ASSERT_TRUE(Pump([&] { return Count() == 0; }));
    SendAndShow("fresh");
    EXPECT_EQ(Lines(), std::vector<std::string>{"fresh"});
}

TEST_F(ConsoleTest, PauseFreezesTheDisplayNotTheWritersAndIsDrawn) {
    Start();
    // Logging comes on first because the log is the evidence that lines are read while the list
    // stands still.
    Command(IDM_LOGGING);
    ASSERT_TRUE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    EXPECT_EQ(Profile("Logging"), "1");
    LONG hilite = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENUHILITEBGND, 0);
    auto highlighted = [&] {
        WinTestProcessEvents();
        return RenderedPels(
            Menu(), [&](LONG rgb) { return rgb == hilite; }, 2);
    };
    // Few pels carry the highlight colour before the pause and more than 50 during it; the gap
    // between 20 and 50 keeps stray pels from deciding the result.
    EXPECT_LT(highlighted(), 20);
    Command(IDM_PAUSE);
    EXPECT_EQ(MenuText(IDM_PAUSE), "~Restart");
    EXPECT_EQ(MenuAttr(IDM_PAUSE) & (MIA_FRAMED | MIA_HILITED), MIA_FRAMED | MIA_HILITED);
    EXPECT_GT(highlighted(), 50) << "Restart is drawn highlighted";
    const char* words[] = {"one", "two", "three", "four", "five"};
    // Send waits for each client to end before the next one starts, which fixes the order of the
    // five lines.
    for (const char* w : words) Send(w);
    // The writers went on and every line is in the log; none is shown yet.
    ASSERT_TRUE(Pump([&] { return Log() == "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n"; }));
    EXPECT_EQ(Count(), 0);

    Command(IDM_PAUSE);
    EXPECT_EQ(MenuText(IDM_PAUSE), "~Pause");
    EXPECT_EQ(MenuAttr(IDM_PAUSE) & (MIA_FRAMED | MIA_HILITED), 0);
    EXPECT_LT(highlighted(), 20);
    ASSERT_TRUE(Pump([&] { return Count() == 5; }));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    // The log is unchanged after the restart: lines held during the pause were logged when read
    // and are not logged again when shown.
    EXPECT_EQ(Log(), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
}

// Pels of the list as the screen shows it that are text (dark), not background.
int ShownTextPels(HWND list) {
    SWP swp;
    if (!WinQueryWindowPos(list, &swp)) return -1;
    std::vector<LONG> pels(std::size_t(swp.cx * swp.cy));
    ULONG n = WinTestQueryShownPels(list, pels.data(), ULONG(pels.size()));
    // A pel counts as text when red, green and blue are all below 0x80: 0x000000 counts, 0x0000FF
    // does not because of its blue part.
    int dark = 0;
    for (ULONG i = 0; i < n; ++i)
        if (((pels[i] >> 16) & 0xFF) < 0x80 && ((pels[i] >> 8) & 0xFF) < 0x80 &&
            (pels[i] & 0xFF) < 0x80)
            ++dark;
    return dark;
}

// During a burst the list follows the newest lines and shows them at every
// moment (never a blank or half-drawn list); pausing shows the newest lines.
TEST_F(ConsoleTest, TheListIsRefreshedDuringABurstAndWhenPaused) {
    Start();
    // Tall enough that a line height a pel off would hide the newest lines.
    WinSetWindowPos(frame_, 0, 50, 0, 500, 580, SWP_MOVE | SWP_SIZE);
    WinTestProcessEvents();
    auto top = [&] {
        return SHORT(SHORT1FROMMR(WinSendMsg(Paper(), LM_QUERYTOPINDEX, MPVOID, MPVOID)));
    };
    // The newest line is wholly in view: no more lines below the top than fit.
    auto newestInView = [&] {
        LONG line = LONGFROMMR(WinSendMsg(Paper(), LM_QUERYITEMHEIGHT, MPVOID, MPVOID));
        SWP paper;
        WinQueryWindowPos(Paper(), &paper);
        // The division drops a partly visible line. With a paper of 480 pels and lines of 16, 30
        // fit: 300 lines with top 270 pass, with top 269 the newest is cut off.
        return Count() - top() <= int(paper.cy / line);
    };
    // A burst longer than the looks take; ended once they are done.
    pid_t flood = Spawn({Bin("murmur_flood"), "2", "5000000", "60"});
    // WNOWAIT leaves the child to be reaped by the Wait at the end of the test. info starts
    // zeroed, so a si_pid still 0 means the flood is running; a failing waitid counts as ended.
    auto ended = [&] {
        siginfo_t info{};
        return waitid(P_PID, id_t(flood), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
               info.si_pid != 0;
    };
    // While the burst goes on, the list follows it and shows it.
    bool followed = false;
    int samples = 0, blank = 0, hidden = 0;
    ASSERT_TRUE(Pump([&] {
        if (ended()) return true;  // ended first: fails below
        // Looks are taken once the list is full, so that there are more lines than fit and
        // following means scrolling.
        if (Count() < kMaxLines) return false;
        followed = followed || top() > 0;
        ++samples;
        if (ShownTextPels(Paper()) < 100) ++blank;
        if (!newestInView()) ++hidden;
        // One look is taken per round of Pump, between batches of messages, so 200 looks are
        // spread over the burst.
        return followed && samples >= 200;
    }));
    EXPECT_FALSE(ended()) << "the burst ended before " << samples << " looks";
    EXPECT_TRUE(followed) << "the list was not refreshed during the burst";
    EXPECT_EQ(blank, 0) << "the list showed blank in " << blank << " of " << samples << " looks";
    EXPECT_EQ(hidden, 0) << "the newest line was out of view in " << hidden << " of " << samples;
    // Paused in the middle of the burst, the newest lines are in view.
    Command(IDM_PAUSE);
    WinTestProcessEvents();
    EXPECT_TRUE(newestInView()) << "top " << top() << " of " << Count();
    EXPECT_GT(ShownTextPels(Paper()), 100);
    Command(IDM_PAUSE);
    // The flood is far too long to end by itself here, so it is killed, then reaped so that no
    // process outlives the test.
    kill(flood, SIGKILL);
    Wait(flood);
}

TEST_F(ConsoleTest, Utf8ShowsAsUtf8OtherBytesAsCodePage437AndTheLogKeepsTheBytes) {
    Start();
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Fe" would
    // be one escape instead of the byte 9F and the letter e.
    Send(
        "gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC");  // "grüße €" in UTF-8
    Send("caf\x82 \x81");   // "café ü" in code page 437
    ASSERT_TRUE(Pump([&] { return Count() == 2; }));
    std::vector<std::string> lines = Lines();  // read back as UTF-8
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC");
    // The bytes 82 and 81 cannot start a UTF-8 character, so the line is taken as code page 437
    // and reads back as C3 A9 and C3 BC. The log below still has the single bytes.
    EXPECT_EQ(lines[1], "caf\xC3\xA9 \xC3\xBC");
    Command(IDM_WRITEOLD);
    EXPECT_EQ(Log(),
              "gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC\r\ncaf\x82 \x81\r\n");
}

TEST_F(ConsoleTest, BellLinesRingAndArrivalBeepsOnlyForText) {
    Start();
    SendAndShow("quiet");
    SendAndShow("ring\a here");
    EXPECT_EQ(Lines().back(), "ring here");
    // Three tones for two lines: "quiet" made no sound, as the arrival beep is off by default.
    EXPECT_EQ(Frequencies(), (std::vector<ULONG>{kWarning, kNote, kWarning}));

    // Alt+B turns the arrival beep on; an empty line never beeps.
    WinSetFocus(HWND_DESKTOP, Paper());
    ASSERT_TRUE(WinTestKey(Paper(), 0, 'b', KC_ALT));
    ASSERT_TRUE(Pump([&] { return WinIsMenuItemChecked(Menu(), IDM_BEEP) != 0; }));
    SendAndShow("text");
    EXPECT_EQ(Frequencies(), std::vector<ULONG>{kNote});
    SendAndShow("");
    EXPECT_EQ(Lines().back(), "");
    EXPECT_TRUE(Frequencies().empty());
    SendAndShow("\abell");
    // With the arrival beep on, a bell line still gives just its three tones, with no extra note
    // for the arrival.
    EXPECT_EQ(Frequencies(), (std::vector<ULONG>{kWarning, kNote, kWarning}));
}

TEST_F(ConsoleTest, LogLinesWithAndWithoutTimeStamps) {
    Start();
    Command(IDM_LOGGING);
    SendAndShow("plain");
    Command(IDM_TIMESTAMP);
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_TIMESTAMP));
    EXPECT_EQ(Profile("Timestamp"), "1");
    SendAndShow("stamped");
    std::string log = Log();
    // The day may be padded with a blank, and the seconds allow 60 for a leap second.
    std::regex shape(
        "plain\r\n[ 0-9][0-9](Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[0-9]{2} "
        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] stamped\r\n");
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
    // The stamp takes 17 characters: 2 for the day, 3 for the month, 2 for the year, a blank, 8
    // for the time and a blank.
    EXPECT_EQ(log.size(), std::string("plain\r\n").size() + 17 + std::string("stamped\r\n").size());

    // Erase LogFile while logging: an empty log that goes on receiving lines.
    Command(IDM_TIMESTAMP);
    Command(IDM_ERASELOG);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    SendAndShow("after");
    EXPECT_EQ(Log(), "after\r\n");

    // Write all old lines with logging off: exactly the list, and logging stays off.
    Command(IDM_LOGGING);
    EXPECT_EQ(Profile("Logging"), "0");
    Command(IDM_ERASELOG);
    // With logging off, erasing removes the file; while logging it was left in place with no
    // content.
    EXPECT_FALSE(LogExists());
    Command(IDM_WRITEOLD);
    // Time stamps are off again, so "stamped" is written bare this time.
    EXPECT_EQ(Log(), "plain\r\nstamped\r\nafter\r\n");
    EXPECT_FALSE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    EXPECT_EQ(Profile("Logging"), "0");
    EXPECT_TRUE(WinIsMenuItemEnabled(Menu(), IDM_FILE));
    EXPECT_TRUE(WinIsMenuItemEnabled(Menu(), IDM_PAUSE));
    EXPECT_EQ(MenuText(IDM_PAUSE), "~Pause");
    SendAndShow("flowing");
    // "flowing" was shown but not logged, so writing the old lines left neither a pause nor
    // logging behind.
    EXPECT_EQ(Log(), "plain\r\nstamped\r\nafter\r\n");
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConsoleTest, LoggingStoredOnAppendsToTheSameFile) {
    // Both keys are stored before Start, because the console takes its settings from the profile
    // when it is created.
    PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "Logging", "1");
    PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "LogFileName", "C:\\KEEP.LOG");
    { std::ofstream(dir_ + "/KEEP.LOG", std::ios::binary) << "earlier\r\n"; }
    Start();
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    SendAndShow("later");
    EXPECT_EQ(Log("KEEP.LOG"), "earlier\r\nlater\r\n");
}

TEST_F(ConsoleTest, LogOpenFailureIsReportedAndLoggingStaysOff) {
    // The directory does not exist, so the file cannot be created and the open fails.
    PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "LogFileName", "C:\\missing\\dir\\x.log");
    Start();
    Command(IDM_LOGGING);
    ASSERT_TRUE(Pump([&] { return !gBoxes.empty(); }));
    EXPECT_EQ(gBoxes[0].title, "Logging not started...");
    EXPECT_NE(
        gBoxes[0].text.find("(from DosOpen) in opening the log file 'C:\\missing\\dir\\x.log'"),
        std::string::npos)
        << gBoxes[0].text;
    EXPECT_FALSE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
}

TEST_F(ConsoleTest, LogFileDialogRules) {
    Start();
    DialogInput in;
    // The hook keeps a pointer to in, which is refilled before each command. The command is sent,
    // so the dialog has come and gone when Command returns and the shown members can be read.
    WinSetDialogHook(FillDialog, &in);

    // Cancel changes nothing.
    in = {false, "C:\\OTHER.LOG", true};
    Command(IDM_LOGNAME);
    EXPECT_EQ(in.shownName, "c:\\murmur.log");
    EXPECT_FALSE(in.shownCheck);
    EXPECT_FALSE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    EXPECT_EQ(Profile("LogFileName"), "<none>");

    // Only the case changed: the name stays; the box starts logging.
    in = {true, "C:\\MURMUR.LOG", true};
    Command(IDM_LOGNAME);
    // Names are compared without regard to case, so nothing is written and the default name stays
    // in use.
    EXPECT_EQ(Profile("LogFileName"), "<none>");
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    SendAndShow("first");
    EXPECT_EQ(Log(), "first\r\n");

    // A new name while logging: logging moves to the new file.
    in = {true, "C:\\OTHER.LOG", true};
    Command(IDM_LOGNAME);
    // The box opens with the current logging state, which the previous dialog switched on.
    EXPECT_TRUE(in.shownCheck);
    EXPECT_EQ(Profile("LogFileName"), "C:\\OTHER.LOG");
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    SendAndShow("second");
    EXPECT_EQ(Log(), "first\r\n");
    EXPECT_EQ(Log("OTHER.LOG"), "second\r\n");

    // Unchecked: logging stops. An empty name keeps the current one.
    in = {true, "", false};
    Command(IDM_LOGNAME);
    EXPECT_FALSE(WinIsMenuItemChecked(Menu(), IDM_LOGGING));
    EXPECT_EQ(Profile("LogFileName"), "C:\\OTHER.LOG");
    SendAndShow("third");
    EXPECT_EQ(Log("OTHER.LOG"), "second\r\n");
}

TEST_F(ConsoleTest, StoredPositionIsUsedOnlyWhenValid) {
    struct Row {
        const char* position;
        // The second row lacks a number and the third has a width above 31999; both are refused
        // whole, not repaired.
        bool used;
    } rows[] = {{"10 20 400 300", true}, {"10 20 400", false}, {"10 20 40000 300", false}};
    for (const Row& r : rows) {
        PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "Position", r.position);
        Start();
        SWP swp;
        ASSERT_TRUE(Pump([&] {
            WinQueryWindowPos(frame_, &swp);
            return (swp.fl & SWP_SHOW) != 0;
        }));
        LONG line = LONGFROMMR(WinSendMsg(Paper(), LM_QUERYITEMHEIGHT, MPVOID, MPVOID));
        if (r.used) {
            // The frame may shed less than a line so that only whole lines show; its top edge
            // stays.
            EXPECT_EQ(swp.x, 10) << r.position;
            EXPECT_EQ(swp.cx, 400);
            // y is the bottom edge, so the top edge is y plus the height: 20 + 300 = 320, whatever
            // the frame sheds below.
            EXPECT_EQ(swp.y + swp.cy, 320);
            // With lines of 16 pels the height must stay above 300 - 16 - 3 = 281.
            EXPECT_GT(swp.cy, 300 - line - 3);
        } else {
            EXPECT_FALSE(swp.x == 10 && swp.cx == 400) << r.position;
        }
        Stop();
    }
}

TEST_F(ConsoleTest, ASavedPositionIsRestoredExactly) {
    Start();
    WinSetWindowPos(frame_, 0, 10, 20, 400, 300, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(Pump([&] {  // the frame sheds its partial line
        SWP swp;
        WinQueryWindowPos(frame_, &swp);
        return swp.cy != 300;
    }));
    WinTestProcessEvents();
    Command(IDM_SAVEPOS);
    std::string saved = Profile("Position");
    // Two rounds, because a frame that lost a little height on each start would drift further from
    // the saved text every time.
    for (int round = 0; round < 2; ++round) {
        Command(IDM_CLOSE);
        ASSERT_TRUE(Pump([&] { return quit_; }));
        EXPECT_EQ(Stop(), 0);
        EXPECT_EQ(Profile("Position"), saved) << "round " << round;
        // Cleared before the next Start, whose Pump would otherwise give up at once.
        quit_ = false;
        Start();
        SWP swp;
        ASSERT_TRUE(Pump([&] {
            WinQueryWindowPos(frame_, &swp);
            return (swp.fl & SWP_SHOW) != 0;
        }));
        WinTestProcessEvents();
        char shown[64];
        std::snprintf(shown, sizeof shown, "%i %i %i %i", int(swp.x), int(swp.y), int(swp.cx),
                      int(swp.cy));
        EXPECT_EQ(shown, saved) << "round " << round;
    }
}

TEST_F(ConsoleTest, PlacementIsSavedOnRequestAndOnCloseAndMaxIsRestored) {
    Start();
    WinSetWindowPos(frame_, 0, 30, 40, 500, 260, SWP_MOVE | SWP_SIZE);
    WinTestProcessEvents();
    // Alt+P is the accelerator, not the mnemonic of "~Pause" on the menu bar.
    WinSetFocus(HWND_DESKTOP, Paper());
    ASSERT_TRUE(WinTestKey(Paper(), 0, 'p', KC_ALT));
    ASSERT_TRUE(Pump([&] { return Profile("Position") != "<none>"; }));
    EXPECT_EQ(MenuText(IDM_PAUSE), "~Pause");
    SWP swp;
    WinQueryWindowPos(frame_, &swp);
    EXPECT_EQ(Profile("WinState"), "RESTORE");
    char expected[64];
    std::snprintf(expected, sizeof expected, "%i %i %i %i", int(swp.x), int(swp.y), int(swp.cx),
                  int(swp.cy));
    // Compared as text with the frame's own numbers, so the order x, y, width, height is checked
    // too.
    EXPECT_EQ(Profile("Position"), expected);

    WinSetWindowPos(frame_, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    WinTestProcessEvents();
    Command(IDM_CLOSE);
    ASSERT_TRUE(Pump([&] { return quit_; }));
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Profile("WinState"), "MAX");
    EXPECT_EQ(Profile("Position"), expected) << "a maximised frame keeps the stored position";

    quit_ = false;
    Start();
    ASSERT_TRUE(Pump([&] {
        WinQueryWindowPos(frame_, &swp);
        return (swp.fl & SWP_MAXIMIZE) != 0;
    }));
}

TEST_F(ConsoleTest, SelfTestWritesThroughTheClientCallAndReportsChosenLines) {
    Start();
    Command(IDM_SELFTEST);
    EXPECT_TRUE(WinIsMenuItemChecked(Menu(), IDM_SELFTEST));
    ASSERT_TRUE(Pump([&] { return Count() == 1; }));
    EXPECT_EQ(Lines()[0], "Murmur: Self Test on.  Double-click on a line?");
    SendAndShow("other");
    // Drops the tones so far, so that the first round sees just those of its own report.
    Frequencies();

    // Enter on a line reports it; the first report rings, later ones do not.
    for (int round = 0; round < 2; ++round) {
        WinSendMsg(Paper(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
        WinSetFocus(HWND_DESKTOP, Paper());
        ASSERT_TRUE(WinTestKey(Paper(), VK_NEWLINE, 0, 0));
        // Two lines are there already and each round adds one report: 3, then 4.
        ASSERT_TRUE(Pump([&] { return Count() == 3 + round; }));
        EXPECT_EQ(Lines().back(), "Murmur: line 2 selected");
        // The selection is cleared after the report, so the next round can choose the same line
        // again.
        EXPECT_EQ(SHORT(SHORT1FROMMR(
                      WinSendMsg(Paper(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID))),
                  LIT_NONE);
        if (round == 0)
            EXPECT_EQ(Frequencies(), (std::vector<ULONG>{kWarning, kNote, kWarning}));
        else
            EXPECT_TRUE(Frequencies().empty());
    }
    Command(IDM_SELFTEST);
    // Two lines, two reports and the closing message make 5.
    ASSERT_TRUE(Pump([&] { return Count() == 5; }));
    EXPECT_EQ(Lines().back(), "Murmur: Self Test off.");
    EXPECT_FALSE(WinIsMenuItemChecked(Menu(), IDM_SELFTEST));
}

TEST_F(ConsoleTest, HelpBox) {
    Start();
    Command(IDM_HELP);
    // No Pump is needed: the hook answers the box while the command is being handled.
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].title, "Help about Murmur 2.50");
    EXPECT_EQ(gBoxes[0].text,
              "This application displays lines from consenting printf() calls.  "
              "Please see MURMUR.DOC for more information. ");
    EXPECT_EQ(gBoxes[0].style & 0x000F, MB_OK);
    EXPECT_TRUE(gBoxes[0].style & MB_MOVEABLE);
}

TEST_F(ConsoleTest, SecondConsolesOnTheSameNameEndAndTheFirstGoesOn) {
    Start();
    // Another process on the default name, and one given a nine-character name (the default).
    std::vector<std::string> env = {"TESSARO_MSGBOX_ANSWER=default", "TESSARO_TONES=record"};
    // The hooks of this process do not reach a child, so the environment has it answer its own box
    // and record its tones.
    pid_t same = Spawn({Bin("murmur")}, {.env = env});
    pid_t nine = Spawn({Bin("murmur"), "QUEUE", "ABCDEFGHI"}, {.env = env});
    EXPECT_EQ(Wait(same), 1);
    EXPECT_EQ(Wait(nine), 1);
    SendAndShow("still here");
    EXPECT_EQ(Lines().back(), "still here");
}

TEST_F(ConsoleTest, NamedQueueInUseIsFatalHere) {
    std::vector<std::string> env = {"TESSARO_MSGBOX_ANSWER=default", "TESSARO_TONES=record"};
    pid_t other = Spawn({Bin("murmur"), "QUEUE", "Second"}, {.env = env});
    PID owner = 0;
    // The other console must own the queue before one is created here, or this one could win the
    // name.
    ASSERT_TRUE(Pump([&] { return QueueExists("\\QUEUES\\SECOND", &owner); }));
    EXPECT_EQ(owner, PID(other));

    // Created directly, since Start waits for a console that works and this one is expected to
    // quit.
    frame_ = ConsoleCreate(QueueChoice{"second", "SECOND", false});
    ASSERT_NE(frame_, 0u);
    client_ = WinWindowFromID(frame_, FID_CLIENT);
    ASSERT_TRUE(Pump([&] { return quit_; }));
    char title[64] = {};
    WinQueryWindowText(frame_, sizeof title, title);
    EXPECT_STREQ(title, "Murmur - second");
    EXPECT_FALSE(WinIsMenuItemEnabled(Menu(), IDM_SELFTEST));
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Sorry - MURMUR queue 'SECOND' already in use");
    EXPECT_EQ(gBoxes[0].title, "Cannot start Murmur...");
    // The mask 0x00FF covers the button set and the icon but leaves out flags such as MB_MOVEABLE.
    EXPECT_EQ(gBoxes[0].style & 0x00FF, MB_CANCEL | MB_WARNING);
    EXPECT_EQ(Frequencies(), std::vector<ULONG>{kError});
    EXPECT_EQ(Stop(), 1);

    kill(other, SIGKILL);
    // The killed process has to be gone before the name is tried again.
    Wait(other);
    // A killed console leaves no queue behind: a new one starts at once.
    quit_ = false;
    Start(QueueChoice{"second", "SECOND", false});
}

}  // namespace
}  // namespace murmur
