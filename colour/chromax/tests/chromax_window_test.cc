// The colour selector's window offscreen: patches of known colour on the
// test screen, the pointer moved over them, the window driven through its
// menu commands, keys and mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "colour/chromax/chromax_window.h"
#include "colour/chromax/resources.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"

namespace chromax {
namespace {

// The static makes the anchor block and its message queue once, on the first call; later tests in
// the same process share them.
HAB Anchor() {
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        return h;
    }();
    return hab;
}

// A top-level window filled with one RGB colour.
MRESULT EXPENTRY PatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        // Without RGB mode the fill colour would be taken as an index into the colour table. The
        // colour itself comes from the window's extra bytes at offset 0, where Patch stores it.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &r, LONG(WinQueryWindowULong(hwnd, 0)));
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Holds copies of the strings, so a test can look at them after the message box call has ended.
struct Box {
    std::string text, title;
};
// Global because the hook is a plain function. SetUp empties it, so indexes count from the start
// of each test.
std::vector<Box> gBoxes;
// The button the hook reports as pressed; a test changes it to MBID_NO to decline a question.
ULONG gAnswer = MBID_YES;
// Takes the place of the real message box, so no test waits for a user. Null strings are recorded
// as empty ones.
ULONG RecordBox(PCSZ text, PCSZ title, ULONG, void*) {
    gBoxes.push_back({text ? text : "", title ? title : ""});
    return gAnswer;
}

// Gives each test its own profiles in a temporary directory, recorded message boxes and no logo. A
// test adds its patches, then starts the program, so profile values it needs must be written
// before ChromaxStart.
class ChromaxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/chromax-window-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Set before Anchor() and before LogoTime writes to a profile. The final 1 overwrites the
        // value left by the previous test.
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (dir_ / "system.ini").c_str(), 1);
        setenv("TESSARO_HELP_PATH", TESSARO_BIN_DIR, 1);
        Anchor();
        // The 4 extra bytes of window storage hold the patch's RGB value.
        WinRegisterClass(Anchor(), "ChromaxTestPatch", PatchProc, CS_SIZEREDRAW, 4);
        gBoxes.clear();
        gAnswer = MBID_YES;
        WinSetMessageBoxHook(RecordBox, nullptr);
        // A time of 0 means no logo, so the frame is visible as soon as ChromaxStart returns. The
        // logo tests write another value first.
        LogoTime("0");
    }
    void TearDown() override {
        // The program ends before its patches and hooks go away, and the directory is removed last
        // because the profiles lie in it.
        ChromaxEnd();
        for (HWND p : patches_) WinDestroyWindow(p);
        WinSetMessageBoxHook(nullptr, nullptr);
        // The modal logo test hands the hook the address of a local variable, so the hook must not
        // outlast that test.
        WinSetDialogHook(nullptr, nullptr);
        std::filesystem::remove_all(dir_);
    }
    void LogoTime(const char* ms) {
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", ms);
    }
    HWND Patch(LONG x, LONG y, LONG cx, LONG cy, ULONG rgb) {
        HWND p = WinCreateWindow(HWND_DESKTOP, "ChromaxTestPatch", "", 0, x, y, cx, cy, 0, HWND_TOP,
                                 0, nullptr, nullptr);
        // The colour is stored before the window is shown, so the first paint already finds it.
        WinSetWindowULong(p, 0, rgb);
        WinShowWindow(p, TRUE);
        patches_.push_back(p);
        return p;
    }
    // A condition that never comes fails the test within seconds.
    template <class P>
    bool Pump(P done, int ms = 5000) {
        // Returns whether the condition came true in time. The pump also notes a quit message in
        // quit_, which the F3 test waits for.
        return WinTestPumpUntil(Anchor(), done, ULONG(ms), &quit_);
    }
    // Moves the pointer and waits for the sample that follows.
    bool SampleAt(LONG x, LONG y) {
        // The count is taken before the move, so a sample that comes at once is not missed. The
        // position must differ from the last one sampled: a pointer held still brings no sample,
        // and the wait would run out.
        int before = ChromaxQueryView().samples;
        WinSetPointerPos(HWND_DESKTOP, x, y);
        return Pump([&] { return ChromaxQueryView().samples > before; });
    }
    const ChromaxView& View() { return ChromaxQueryView(); }
    // Reads 12 pels in from the right edge and 10 up from the bottom, a point that lies inside the
    // swatch.
    LONG SwatchPel() { return WinTestQueryPel(View().client, View().clientWidth - 12, 10); }

    std::filesystem::path dir_;
    std::vector<HWND> patches_;
    BOOL quit_ = FALSE;
};

TEST_F(ChromaxTest, OpensAtTheLowerLeftInRgbWithItsMenusEnabled) {
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    const ChromaxView& v = View();
    EXPECT_TRUE(WinIsWindowVisible(v.frame));
    SWP swp;
    WinQueryWindowPos(v.frame, &swp);
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
    RECTL r;
    WinQueryWindowRect(v.client, &r);
    EXPECT_EQ(r.xRight, v.clientWidth);
    EXPECT_EQ(r.yTop, v.clientHeight);
    // Three text lines and 12 pels of spacing: a character height of 16 would give 60.
    EXPECT_EQ(v.clientHeight, 3 * v.charHeight + 12);
    EXPECT_EQ(v.model, colour::CM_RGB);
    HWND menu = WinWindowFromID(v.frame, FID_MENU);
    EXPECT_TRUE(WinIsMenuItemChecked(menu, colour::CM_RGB));
    // The casts give the list a single element type, which the range-based loop needs to deduce
    // it.
    for (USHORT id : {IDM_EXIT, IDM_SAVE_POSITION, USHORT(colour::CM_HLS_DEGREES), IDM_ABOUT}) {
        EXPECT_TRUE(WinIsMenuItemEnabled(menu, id)) << id;
    }
    char title[64] = {};
    WinQueryWindowText(v.frame, sizeof title, title);
    EXPECT_STREQ(title, "Chromax");
    // The message after << is evaluated only when the check fails, and then gBoxes[0] exists.
    EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;  // the help file is found
}

TEST_F(ChromaxTest, ShowsTheColourUnderThePointerAndRedrawsOnlyWhenItMoves) {
    Patch(400, 300, 60, 60, 0xFAEBD7);  // antique white
    Patch(500, 300, 60, 60, 0xFF0000);  // the standard red: index 2
    ASSERT_NE(ChromaxStart(Anchor()), 0u);

    ASSERT_TRUE(SampleAt(420, 320));
    EXPECT_EQ(View().nameLine, "Color Name:  very bright grayish red-yellow  (antique white)");
    EXPECT_EQ(View().valueLine, "Color Value:  red = 250, green = 235, blue = 215");
    EXPECT_EQ(View().positionLine, "Desktop pointer position:  X = 420, Y = 320");
    EXPECT_EQ(SwatchPel(), 0xFAEBD7) << "a colour without an index is drawn by its value";

    // Held still: no redraw over several ticks.
    int samples = View().samples;
    // The condition is never true, so the pump runs its full time of three sample intervals,
    // enough for a redraw to show up if one were made.
    Pump([] { return false; }, 3 * int(kSampleInterval));
    EXPECT_EQ(View().samples, samples);
    // One pel further: all three lines again.
    ASSERT_TRUE(SampleAt(421, 320));
    EXPECT_EQ(View().positionLine, "Desktop pointer position:  X = 421, Y = 320");

    ASSERT_TRUE(SampleAt(520, 320));
    EXPECT_EQ(View().nameLine, "Color Name:  very bright vivid red");
    EXPECT_EQ(SwatchPel(), 0xFF0000);

    // Another model shows at the next tick, the pointer held still.
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(colour::CM_CMYK),
               MPFROM2SHORT(CMDSRC_MENU, FALSE));
    // The word is a sure sign of the new model, since among the value lines only CMYK has a black
    // component.
    ASSERT_TRUE(Pump([&] { return View().valueLine.find("black") != std::string::npos; }));
    // Red 255, 0, 0 has the complements 0, 255, 255. The smallest is 0, so black is 0 and nothing
    // is taken from the others.
    EXPECT_EQ(View().valueLine,
              "Color Value:  cyan =   0, magenta = 255, yellow = 255, black =   0");
    HWND menu = WinWindowFromID(View().frame, FID_MENU);
    EXPECT_TRUE(WinIsMenuItemChecked(menu, colour::CM_CMYK));
    // Choosing a model must also clear the mark of the former one.
    EXPECT_FALSE(WinIsMenuItemChecked(menu, colour::CM_RGB));
}

TEST_F(ChromaxTest, NothingIsSampledWhileMinimised) {
    Patch(400, 300, 60, 60, 0x00FF00);
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    ASSERT_TRUE(SampleAt(410, 310));
    // With SWP_MINIMIZE as the only flag, the zeros for position and size are ignored.
    WinSetWindowPos(View().frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    ASSERT_TRUE(Pump([&] { return View().minimised; }));
    // Read only after the minimised state is seen, since a sample may still arrive before that.
    int samples = View().samples;
    // The pointer moves to a new place, so a sampler that was still running would raise the count.
    WinSetPointerPos(HWND_DESKTOP, 420, 320);
    Pump([] { return false; }, 3 * int(kSampleInterval));
    EXPECT_EQ(View().samples, samples);
    WinSetWindowPos(View().frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    ASSERT_TRUE(Pump([&] { return !View().minimised; }));
    // No further move is needed: 420, 320 differs from the last sampled point 410, 310, so
    // restoring the window is enough to bring a sample.
    EXPECT_TRUE(Pump([&] { return View().samples > samples; }));
}

TEST_F(ChromaxTest, SavesPositionAndModelWhenTheUserSaysYes) {
    // Stored ahead of ChromaxStart, which must pick these values up: 540 is CM_HLS.
    PrfWriteProfileString(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_WindowPositionX", "30");
    PrfWriteProfileString(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_WindowPositionY", "40");
    PrfWriteProfileString(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_ColorModel", "540");
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    SWP swp;
    WinQueryWindowPos(View().frame, &swp);
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    EXPECT_EQ(View().model, colour::CM_HLS);
    EXPECT_TRUE(WinIsMenuItemChecked(WinWindowFromID(View().frame, FID_MENU), colour::CM_HLS));

    // The frame moves and the model changes before any save, so stored and current values differ
    // and each save can be told apart.
    WinSetWindowPos(View().frame, 0, 70, 80, 0, 0, SWP_MOVE);
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(colour::CM_YIQ), nullptr);
    gAnswer = MBID_NO;
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_SAVE_POSITION), nullptr);
    // The answer No leaves the stored 30, although the frame is now at 70.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_WindowPositionX", 0),
              30);
    gAnswer = MBID_YES;
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_SAVE_POSITION), nullptr);
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_SAVE_OPTIONS), nullptr);
    // Box 0 is the declined position question, box 1 the accepted one and box 2 the question about
    // the options.
    ASSERT_EQ(gBoxes.size(), 3u);
    EXPECT_EQ(gBoxes[1].title, "Save Window Position");
    EXPECT_EQ(gBoxes[1].text,
              "Save the current window position for use at the next program start?");
    EXPECT_EQ(gBoxes[2].title, "Save Program Options");
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_WindowPositionX", 0),
              70);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_WindowPositionY", 0),
              80);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_ColorModel", 0), 525);
}

TEST_F(ChromaxTest, TimedLogoShowsWithoutOkThenTheWindow) {
    // Replaces the 0 from SetUp. With a positive time ChromaxStart returns while the logo is still
    // up, so the test can look at it.
    LogoTime("300");
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    // The handle is kept in a local variable because the view's own is 0 once the logo has gone,
    // and the check that the window was destroyed needs it.
    HWND logo = View().logo;
    ASSERT_NE(logo, 0u);
    EXPECT_FALSE(WinIsWindowVisible(View().frame));
    // The timer closes this logo, so its OK button must not be usable.
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(logo, DID_OK)));
    char text[64] = {};
    WinQueryDlgItemText(logo, ID_LOGO_VERSION, sizeof text, text);
    EXPECT_STREQ(text, "Version 1.00 (9/11/92)");
    ASSERT_TRUE(Pump([&] { return WinIsWindowVisible(View().frame); }));
    EXPECT_FALSE(WinIsWindow(Anchor(), logo));
    EXPECT_EQ(View().logo, 0u);
}

// Plays the user's part: notes which dialog opened, checks that OK can be pressed and presses it.
// The last argument must point to a ULONG that outlives the dialog.
void PressOk(HWND dlg, ULONG id, void* seen) {
    *static_cast<ULONG*>(seen) = id;
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, DID_OK)));
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

TEST_F(ChromaxTest, ModalLogoWaitsForOkAndAboutShowsItAgain) {
    LogoTime("-1");
    ULONG seen = 0;
    // The hook has to be in place before the start, because a modal logo holds up ChromaxStart
    // until OK is pressed.
    WinSetDialogHook(PressOk, &seen);
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    EXPECT_EQ(seen, ID_LOGO);
    EXPECT_TRUE(WinIsWindowVisible(View().frame));
    // Cleared so that the second check can only be met by the dialog that the About command opens.
    seen = 0;
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), nullptr);
    EXPECT_EQ(seen, ID_LOGO);
}

TEST_F(ChromaxTest, HelpErrorsAreReportedAndTheProgramRunsOn) {
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    // Without an instance at the start, the later check for 0 would prove nothing.
    ASSERT_NE(View().help, 0u);
    // TRUE tells the help system that the program has dealt with the message itself.
    EXPECT_EQ(WinSendMsg(View().client, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(1),
                         MPFROM2SHORT(ID_FRAME, 999)),
              MRFROMLONG(TRUE));
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "No help is available for this item.");
    EXPECT_EQ(gBoxes[0].title, "Chromax Help");
    // Unlike a missing help item, which leaves the instance alone, this error ends help for the
    // rest of the run.
    WinSendMsg(View().client, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), nullptr);
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[1].text, "An error has been encountered in the user help system.");
    EXPECT_EQ(View().help, 0u) << "the help instance is destroyed";
    // Help commands without an instance do nothing; sampling goes on.
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_HELP_INDEX), nullptr);
    Patch(400, 300, 20, 20, 0x0000FF);
    EXPECT_TRUE(SampleAt(405, 305));
}

TEST_F(ChromaxTest, HelpAnswersKeysHelpWithPanelOne) {
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    ASSERT_NE(View().help, 0u);
    WinSendMsg(View().client, WM_COMMAND, MPFROMSHORT(IDM_HELP_KEYS), nullptr);
    EXPECT_EQ(WinTestQueryHelpPanel(View().help), 1u);
    WinTestKey(View().client, VK_F10, 0, KC_SHIFT);
    // The key may take effect later than the call, so the new panel is waited for and not checked
    // at once.
    EXPECT_TRUE(Pump([&] { return WinTestQueryHelpPanel(View().help) == 0xFFFEu; }));
}

TEST_F(ChromaxTest, CapturesThePointerOverTheClientAndExitsWithF3) {
    ASSERT_NE(ChromaxStart(Anchor()), 0u);
    HWND client = View().client;
    WinTestMouse(client, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), client);
    // Five pels beyond the right edge. The client must let go of the capture there, or other
    // windows would get no mouse input.
    WinTestMouse(client, WM_MOUSEMOVE, View().clientWidth + 5, 10);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    WinTestKey(client, VK_F3, 0, 0);
    // F3 is seen to work by the quit message, which the pump reports through quit_.
    EXPECT_TRUE(Pump([&] { return quit_; }));
}

}  // namespace
}  // namespace chromax
