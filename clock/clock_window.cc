/*
 * Runs the desktop clock as one window whose state sits in the single App behind gApp. ClockStart
 * fills that state before it creates the frame, because the client's WM_CREATE already uses it;
 * ClockEnd takes it down. A timer message leads through RefreshNow to Refresh, which makes the
 * text, starts the sounds and invalidates the client. Paint then measures the text, fits the frame
 * to it and draws. A drag or the setup dialog changes the settings in App and saves them at once.
 */
#include "clock/clock_window.h"

#include <cstdio>
#include <optional>

#include "clock/chime_thread.h"
#include "clock/national.h"
#include "clock/resources.h"
#include "clock/setup_dialog.h"
#include "platform/kernel/tones.h"

namespace horaview {

const char* const kProgramTitle = "HORAVIEW Desktop Clock  Version 1.20";
const char* const kBuildDate = __DATE__;
const char* const kBuildTime = __TIME__;

namespace {

struct App {
    HAB hab = 0;
    ClockView view;
    RunOptions run;
    NationalFormat national;
    LONG screenWidth = 0;
    ChimeThread chime;
};
// Null while no clock has been started. ClientProc and its helpers use it unchecked, so it must
// stay set as long as the window exists.
App* gApp = nullptr;

ClockSettings& Settings() {
    return gApp->view.settings;
}

// The user's or the command line's position, if any.
std::optional<POINTL> ChosenPosition() {
    if (gApp->run.position) return POINTL{gApp->run.position->x, gApp->run.position->y};
    if (Settings().positionSet) return POINTL{Settings().x, Settings().y};
    return std::nullopt;
}

// Gives the frame the text's size and its place: the chosen position, or the
// lower-right corner of the screen.
void PlaceFrame(LONG cx, LONG cy) {
    std::optional<POINTL> at = ChosenPosition();
    // Coordinates count from the lower left, so y = 0 is the bottom edge; on a screen 1024 wide, a
    // text 100 wide starts at x = 924.
    POINTL p = at ? *at : POINTL{gApp->screenWidth - cx, 0};
    SWP swp;
    WinQueryWindowPos(gApp->view.frame, &swp);
    // Paint calls this each time, so a place and size that already hold are not set again.
    bool same = swp.x == p.x && swp.y == p.y && swp.cx == cx && swp.cy == cy;
    ULONG fl = SWP_SHOW | (same ? 0 : SWP_MOVE | SWP_SIZE);
    if (Settings().moveToTop) fl |= SWP_ZORDER;
    WinSetWindowPos(gApp->view.frame, HWND_TOP, p.x, p.y, cx, cy, fl);
}

void Refresh(const DATETIME& now) {
    ClockView& v = gApp->view;
    v.text = ClockText(now, Settings(), gApp->national);
    RefreshSound sound = SoundAt(now, gApp->run.hourBeep);
    if (sound.hourBeep) DosBeep(100, 100);
    if (sound.chimeQuarter != 0) gApp->chime.Ring(now.hours, sound.chimeQuarter);
    ++v.refreshes;
    WinInvalidateRect(v.client, nullptr, FALSE);
}

// Lives outside App, so a moment set before ClockStart already holds for its first refresh, and it
// outlasts ClockEnd.
std::optional<DATETIME> gFrozen;

void RefreshNow() {
    DATETIME now{};
    if (gFrozen) {
        now = *gFrozen;
    } else {
        DosGetDateTime(&now);
    }
    Refresh(now);
}

void Paint(HWND client) {
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    const std::string& text = gApp->view.text;
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, LONG(text.size()), text.c_str(), TXTBOX_COUNT, box);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    // The concatenation point is where a following text would start, so its x is the full width of
    // this one.
    PlaceFrame(box[TXTBOX_CONCAT].x, fm.lMaxAscender + fm.lMaxDescender);
    RECTL r;
    WinQueryWindowRect(client, &r);
    WinDrawText(hps, -1, text.c_str(), &r, CLR_NEUTRAL, CLR_BACKGROUND,
                DT_LEFT | DT_VCENTER | DT_ERASERECT);
    WinEndPaint(hps);
}

// Estimates the text's size from the screen font before it is first drawn.
void SizeRequest(HWND client) {
    HPS hps = WinGetPS(client);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    // Only an estimate: 8 characters of average width 9 give 72. The next Paint corrects it with
    // the measured width.
    PlaceFrame(LONG(gApp->view.text.size()) * fm.lAveCharWidth, fm.lMaxAscender + fm.lMaxDescender);
}

void Create(HWND client) {
    ClockView& v = gApp->view;
    v.client = client;
    gApp->national = LoadNationalFormat();
    gApp->screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    WinStartTimer(gApp->hab, client, TID_REFRESH, Settings().updateInterval);
    // Needs the client and the national format set above. The chime thread is not running yet, so
    // this first refresh rings no quarter.
    RefreshNow();
    // Posted because the frame is not known yet: WM_CREATE arrives inside WinCreateStdWindow, and
    // ClockStart stores view.frame only after that returns.
    WinPostMsg(client, UM_SIZE, nullptr, nullptr);
    if (Settings().chime) v.chimeThread = gApp->chime.Start();
    if (gApp->run.openSetup) WinPostMsg(client, UM_SETUP, nullptr, nullptr);
}

// Pressing a button on the clock drags the whole window, within the screen.
void Drag() {
    ClockView& v = gApp->view;
    SWP swp;
    WinQueryWindowPos(v.frame, &swp);
    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 2;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 4;
    ti.rclTrack = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    ti.rclBoundary = RECTL{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                           WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    // Equal minimum and maximum keep the size fixed while tracking.
    ti.ptlMinTrackSize = ti.ptlMaxTrackSize = POINTL{swp.cx, swp.cy};
    ti.fs = TF_MOVE | TF_ALLINBOUNDARY;
    if (!WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti)) return;
    // A press that moved nothing places nothing.
    if (ti.rclTrack.xLeft == swp.x && ti.rclTrack.yBottom == swp.y) return;
    Settings().positionSet = 1;
    Settings().x = SHORT(ti.rclTrack.xLeft);
    Settings().y = SHORT(ti.rclTrack.yBottom);
    // Otherwise ChosenPosition would go on preferring the /xy position, and the next Paint would
    // move the clock back.
    gApp->run.position.reset();
    WinSetWindowPos(v.frame, HWND_TOP, ti.rclTrack.xLeft, ti.rclTrack.yBottom, 0, 0, SWP_MOVE);
    SaveSettings(Settings());
}

void Setup(HWND client) {
    RunSetupDialog(client, Settings());
    // Starting the timer under the same id again makes a changed interval take effect without a
    // restart.
    WinStartTimer(gApp->hab, client, TID_REFRESH, Settings().updateInterval);
    SaveSettings(Settings());
    RefreshNow();
    SizeRequest(client);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            Create(hwnd);
            return nullptr;
        case WM_PAINT:
            Paint(hwnd);
            return nullptr;
        case WM_TIMER:
            if (LONGFROMMP(mp1) == TID_REFRESH) RefreshNow();
            return nullptr;
        case UM_SIZE:
            SizeRequest(hwnd);
            return nullptr;
        case UM_SETUP:
            Setup(hwnd);
            return nullptr;
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
            Drag();
            return MRFROMLONG(TRUE);
        case WM_BUTTON2DBLCLK:
            Setup(hwnd);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DBLCLK:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return MRFROMLONG(TRUE);
        case WM_SETFOCUS:
            // Focus return: the clock gives the focus back to the window that had it.
            if (SHORT1FROMMP(mp2) && gApp->run.focusReturn && HWNDFROMMP(mp1) != 0) {
                WinSetFocus(HWND_DESKTOP, HWNDFROMMP(mp1));
            }
            return nullptr;
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case WM_DESTROY:
            gApp->chime.Stop();
            gApp->view.chimeThread = false;
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void StartupBox(HWND owner, ClockSettings& settings) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s\nCompiled on %s at %s.\n\n"
                  "Double-click mouse button 2 on the clock to setup options.\n\n"
                  "Do you want to disable this message for program start-up?",
                  kProgramTitle, kBuildDate, kBuildTime);
    if (WinMessageBox(HWND_DESKTOP, owner, text, "HORAVIEW", 0,
                      MB_YESNO | MB_INFORMATION | MB_MOVEABLE) == MBID_YES) {
        settings.showStartupMessage = 0;
        SaveSettings(settings);
    }
}

HWND ClockStart(HAB hab, const ClockSettings& settings, const RunOptions& run) {
    // Ends a clock still running, so that its App is not lost when gApp is replaced.
    ClockEnd();
    gApp = new App;
    gApp->hab = hab;
    gApp->view.settings = settings;
    gApp->run = run;
    if (settings.showStartupMessage) StartupBox(HWND_DESKTOP, gApp->view.settings);

    if (!WinRegisterClass(hab, "HoraView", ClientProc, CS_SIZEREDRAW, 4)) return 0;
    ULONG fcf = FCF_BORDER | FCF_TASKLIST | FCF_SHELLPOSITION;
    HWND client = 0;
    // Created without WS_VISIBLE; PlaceFrame shows it with SWP_SHOW, normally once the posted
    // UM_SIZE has given it a size.
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "HoraView", "HoraView", 0, 0, ID_FRAME, &client);
    if (frame == 0) return 0;
    gApp->view.frame = frame;
    if (Settings().positionSet) {
        WinSetWindowPos(frame, 0, Settings().x, Settings().y, 0, 0, SWP_MOVE);
    }
    return frame;
}

void ClockEnd() {
    if (gApp == nullptr) return;
    // The window goes first, because its WM_DESTROY handler still uses gApp. That handler stops
    // the chime thread, after which the Stop below returns at once.
    if (gApp->view.frame) WinDestroyWindow(gApp->view.frame);
    gApp->chime.Stop();
    delete gApp;
    gApp = nullptr;
}

const ClockView& ClockQueryView() {
    // Static, because a reference is returned. A reference to a live clock's view is valid only
    // until ClockEnd.
    static const ClockView none;
    return gApp ? gApp->view : none;
}

void ClockFreezeAt(const DATETIME* now) {
    gFrozen = now ? std::optional<DATETIME>(*now) : std::nullopt;
}

void ClockRefreshAt(const DATETIME& now) {
    if (gApp) Refresh(now);
}

}  // namespace horaview
