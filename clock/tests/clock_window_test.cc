// The clock's window offscreen: placement, refreshes, sounds through the
// recording tone sink, dragging with the keyboard, the setup dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "clock/clock_window.h"
#include "clock/resources.h"
#include "clock/setup_dialog.h"
#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"

namespace horaview {
namespace {

// One message box as the hook saw it, copied because the hook receives bare pointers.
struct Box {
    std::string text, title;
};
std::vector<Box> gBoxes;
// The button the hook presses; SetUp puts it back to No before each test.
ULONG gAnswer = MBID_NO;
// Replaces the real message box, which would wait for a user, by noting the texts and answering at
// once.
ULONG RecordBox(PCSZ text, PCSZ title, ULONG, void*) {
    gBoxes.push_back({text ? text : "", title ? title : ""});
    return gAnswer;
}

// Fixes the date and leaves the weekday at 0, so it suits checks of time and sound but not of the
// weekday's name.
DATETIME At(int h, int m, int s) {
    DATETIME t{};
    t.year = 1992;
    t.month = 8;
    t.day = 11;
    t.hours = UCHAR(h);
    t.minutes = UCHAR(m);
    t.seconds = UCHAR(s);
    return t;
}

// Keys for the tracking loop, sent from inside it: a posted message reaches
// this window while the loop runs.
constexpr ULONG UM_KEYS = WM_USER + 77;
MRESULT EXPENTRY KeysProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_KEYS) {
        HWND target = HWNDFROMMP(mp1);
        // At 4 units a step this moves the frame 20 to the left and 12 up; the Enter key then
        // drops it and ends the tracking loop.
        for (int i = 0; i < 5; ++i) WinTestKey(target, VK_LEFT, 0, 0);
        for (int i = 0; i < 3; ++i) WinTestKey(target, VK_UP, 0, 0);
        WinTestKey(target, VK_NEWLINE, 0, 0);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Runs the real clock window against a private directory that holds the runtime files and both
// profiles. Message boxes, tones and the time of day are replaced before a test starts the clock,
// and Pump drives its messages from the test's own thread.
class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/horaview-window-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (dir_ / "system.ini").c_str(), 1);
        // Fixes the locale, so the country information does not vary with the machine; the 24-hour
        // text expected below depends on it.
        setenv("LC_ALL", "C", 1);
        WinTestAnchor();
        gBoxes.clear();
        gAnswer = MBID_NO;
        WinSetMessageBoxHook(RecordBox, nullptr);
        ToneRecordingStart();
        ToneRecordingTake();
        // Off the quarters: a refresh of the real clock at one would sound.
        const DATETIME quiet = At(14, 7, 30);
        ClockFreezeAt(&quiet);
    }
    void TearDown() override {
        // The clock ends first, while the hooks, the recording sink and its directory are still in
        // place.
        ClockEnd();
        WinSetMessageBoxHook(nullptr, nullptr);
        WinSetDialogHook(nullptr, nullptr);
        ToneRecordingStop();
        ClockFreezeAt(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // A condition that never comes fails the test within seconds.
    template <class P>
    bool Pump(P done, int ms = 5000) {
        // True when the condition was met in time, false when the limit ran out. quit_ receives
        // whether a quit message was seen.
        return WinTestPumpUntil(WinTestAnchor(), done, ULONG(ms), &quit_);
    }
    HWND Start(ClockSettings s = DefaultSettings(2), RunOptions run = DefaultRunOptions(2)) {
        HWND frame = ClockStart(WinTestAnchor(), s, run);
        // The condition is never true, so this always pumps until the time is up, and its result
        // means nothing.
        Pump([] { return false; }, 100);  // the size request and first paint
        return frame;
    }
    SWP FramePos() {
        SWP swp;
        WinQueryWindowPos(ClockQueryView().frame, &swp);
        return swp;
    }
    std::filesystem::path dir_;
    BOOL quit_ = FALSE;
};

TEST_F(ClockTest, DefaultsShowHoursAndMinutesInTheLowerRightCorner) {
    ASSERT_NE(Start(), 0u);
    const ClockView& v = ClockQueryView();
    // The pattern includes the trailing blank that ClockText adds.
    EXPECT_TRUE(std::regex_match(v.text, std::regex("\\d{1,2}:\\d\\d ")))
        << v.text << ": the C locale's 24-hour clock";
    EXPECT_EQ(v.settings.updateInterval, 60000);
    SWP swp = FramePos();
    EXPECT_TRUE(WinIsWindowVisible(v.frame));
    EXPECT_EQ(swp.y, 0);
    // Left edge plus width equals the screen width, so the frame touches the right border whatever
    // the width of its text.
    EXPECT_EQ(swp.x + swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    // The start-up box came first, and No keeps it for the next start.
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].title, "HORAVIEW");
    EXPECT_NE(gBoxes[0].text.find("Double-click mouse button 2 on the clock to setup options.\n\n"
                                  "Do you want to disable this message for program start-up?"),
              std::string::npos);
    EXPECT_EQ(v.settings.showStartupMessage, 1);
    // The defaults leave the chime off, and no thread is made for it.
    EXPECT_FALSE(v.chimeThread);
    WinTestRenderToFile(v.frame, (dir_ / "clock.png").c_str());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "clock.png"));
}

TEST_F(ClockTest, StartupBoxYesIsRemembered) {
    gAnswer = MBID_YES;
    ASSERT_NE(Start(), 0u);
    // Read from the profile, not from the running clock, to show that the answer was saved.
    EXPECT_EQ(LoadSettings(DefaultSettings(2)).showStartupMessage, 0);
    ClockEnd();
    // Emptied so that a box from the second start could not be mistaken for the first one.
    gBoxes.clear();
    ASSERT_NE(Start(LoadSettings(DefaultSettings(2))), 0u);
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ClockTest, EverySecondWithSecondsAndAnInterval) {
    ClockSettings s = DefaultSettings(2);
    s.showStartupMessage = 0;
    s.showSeconds = 1;
    s.updateInterval = 1000;
    ASSERT_NE(Start(s), 0u);
    // Counted from here because the start itself already refreshes the text.
    int first = ClockQueryView().refreshes;
    // Two more refreshes are due after about two seconds at this interval; the limit of four
    // leaves room for a slow machine.
    ASSERT_TRUE(Pump([&] { return ClockQueryView().refreshes >= first + 2; }, 4000));
    EXPECT_TRUE(std::regex_match(ClockQueryView().text, std::regex("\\d{1,2}:\\d\\d:\\d\\d ")));
}

TEST_F(ClockTest, HourBeepAndChimesThroughTheRecordingSink) {
    ClockSettings s = DefaultSettings(2);
    s.showStartupMessage = 0;
    RunOptions run = DefaultRunOptions(2);
    run.hourBeep = true;
    ASSERT_NE(Start(s, run), 0u);
    // Hands the moment to the clock directly, so the test need not wait for a full hour.
    ClockRefreshAt(At(15, 0, 0));
    auto tones = ToneRecordingTake();
    ASSERT_EQ(tones.size(), 1u) << "no chime thread without chime";
    EXPECT_EQ(tones[0].frequency, 100u);
    EXPECT_EQ(tones[0].duration, 100u);
    // One second past the hour is no longer second 0, so SoundAt gives nothing.
    ClockRefreshAt(At(15, 0, 1));
    EXPECT_TRUE(ToneRecordingTake().empty());
    ClockEnd();

    s.chime = 1;
    // Started without the run options, so the hour beep is off and the tones below come from the
    // chime alone.
    ASSERT_NE(Start(s), 0u);
    ASSERT_TRUE(ClockQueryView().chimeThread);
    ClockRefreshAt(At(15, 30, 0));  // two phrases, a pause after each
    std::vector<Tone> chimed;
    // The chime plays on its own thread, so its tones may arrive over several takes and are
    // gathered until the eight of two phrases are there.
    ASSERT_TRUE(Pump([&] {
        for (Tone t : ToneRecordingTake()) chimed.push_back(t);
        return chimed.size() >= 8;
    }));
    EXPECT_EQ(chimed.size(), 8u);
    EXPECT_EQ(chimed[0].frequency, 82u);
    // Tone 4 opens the second phrase and tone 7 is its long last note.
    EXPECT_EQ(chimed[4].frequency, 49u);
    EXPECT_EQ(chimed[7].duration, 750u);
}

TEST_F(ClockTest, DraggedClockStaysWhereItWasDropped) {
    WinRegisterClass(WinTestAnchor(), "ClockTestKeys", KeysProc, 0, 4);
    // An object window is never shown; it exists to receive the one posted message.
    HWND keys =
        WinCreateWindow(HWND_OBJECT, "ClockTestKeys", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    ClockSettings s = DefaultSettings(2);
    s.showStartupMessage = 0;
    ASSERT_NE(Start(s), 0u);
    SWP before = FramePos();
    // Posted before the button goes down, because the mouse call returns only when the tracking is
    // over. Sent afterwards, the keys would come too late to end it.
    WinPostMsg(keys, UM_KEYS, MPFROMHWND(ClockQueryView().client), nullptr);
    WinTestMouse(ClockQueryView().client, WM_BUTTON1DOWN, 3, 3);
    SWP after = FramePos();
    EXPECT_EQ(after.x, before.x - 20);
    // The clock starts at the bottom edge, y = 0, so three steps of 4 give 12.
    EXPECT_EQ(after.y, 12) << "kept within the screen, moved up by 3 steps of 4";
    // Dropping the clock saves its place at once, without the setup dialog.
    ClockSettings stored = LoadSettings(DefaultSettings(2));
    EXPECT_EQ(stored.positionSet, 1);
    EXPECT_EQ(stored.x, after.x);
    EXPECT_EQ(stored.y, after.y);

    ClockEnd();
    // With positionSet stored as 1, the new clock takes the saved place instead of the lower-right
    // corner.
    ASSERT_NE(Start(stored), 0u);
    SWP again = FramePos();
    EXPECT_EQ(again.x, after.x);
    EXPECT_EQ(again.y, after.y);
    WinDestroyWindow(keys);
}

TEST(SetupEntry, WholeSecondsFromOneToSixtyFive) {
    struct Row {
        const char* text;
        int ms;  // -1: refused
    } rows[] = {{"1", 1000}, {"65", 65000}, {" 5 ", 5000}, {"0", -1},  {"70", -1},
                {"66", -1},  {"", -1},      {"5s", -1},    {"-5", -1}, {"1.5", -1}};
    for (const Row& r : rows) {
        auto v = ParseInterval(r.text);
        // A refused entry maps to -1, which no accepted interval can equal.
        EXPECT_EQ(v ? int(*v) : -1, r.ms) << "'" << r.text << "'";
    }
}

// What the setup test does inside the dialog.
void TypeIntervals(HWND dlg, ULONG id, void* user) {
    // Called by the dialog hook while the modal dialog is up; user is the list the test handed
    // over with the hook.
    auto* seen = static_cast<std::vector<std::string>*>(user);
    EXPECT_EQ(id, ID_SETUP);
    auto entry = [&](const char* text) {
        WinSetDlgItemText(dlg, IDD_UPDATE, text);
        // Setting the text does not move the focus, so the notification that makes the dialog take
        // the entry is sent by hand.
        WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(IDD_UPDATE, EN_KILLFOCUS), nullptr);
        char now[16] = {};
        WinQueryDlgItemText(dlg, IDD_UPDATE, sizeof now, now);
        seen->push_back(now);
    };
    entry("0");
    entry("70");
    entry("5");
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, IDD_SECONDS)));
    WinSendDlgItemMsg(dlg, IDD_CDATE, BM_CLICK, nullptr, nullptr);
    // Lets the click's notification reach the dialog before the check box is examined.
    WinTestProcessEvents();
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, IDD_SECONDS)))
        << "no seconds choice for the run-time form";
    // Ends the modal dialog; without it the clock would stay inside the setup and the test would
    // not get on.
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

TEST_F(ClockTest, SetupRefusesZeroAndSeventySecondsAndSavesOnOk) {
    std::vector<std::string> seen;
    // Set before the clock starts, because the dialog may already open while Start is pumping.
    WinSetDialogHook(TypeIntervals, &seen);
    ClockSettings s = DefaultSettings(2);
    s.showStartupMessage = 0;
    RunOptions run = DefaultRunOptions(2);
    run.openSetup = true;  // the "?" option
    ASSERT_NE(Start(s, run), 0u);
    ASSERT_TRUE(Pump([&] { return seen.size() == 3; }));
    // 0 and 70 are refused and the field returns to the default 60; 5 is accepted and stays.
    EXPECT_EQ(seen, (std::vector<std::string>{"60", "60", "5"}));
    auto tones = ToneRecordingTake();
    // One beep for each refused entry. OK takes the field once more, but 5 is valid and stays
    // silent.
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 200u);
    EXPECT_EQ(tones[0].duration, 20u);
    ClockSettings stored = LoadSettings(DefaultSettings(2));
    EXPECT_EQ(stored.updateInterval, 5000);
    EXPECT_EQ(stored.displayForm, DF_CDATE);
    // The 24 characters of the run-time form plus the trailing blank make 25; the wait gives the
    // clock time to redraw after the dialog.
    ASSERT_TRUE(Pump([] { return ClockQueryView().text.size() == 25; }));
    EXPECT_TRUE(std::regex_match(
        ClockQueryView().text, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d "
                                          "\\d{4} ")));
}

TEST_F(ClockTest, DoubleClickWithButtonOneEnds) {
    ClockSettings s = DefaultSettings(2);
    s.showStartupMessage = 0;
    ASSERT_NE(Start(s), 0u);
    WinTestMouse(ClockQueryView().client, WM_BUTTON1DBLCLK, 2, 2);
    // The double-click ends the message loop, which Pump reports through quit_.
    EXPECT_TRUE(Pump([&] { return quit_; }));
}

}  // namespace
}  // namespace horaview
