/*
 * Sizes the frame in whole character cells, handles its two states, with scroll bars and maximised
 * without them, and keeps its position in the user profile. SubclassFrame routes the frame's
 * messages through FrameProc, which limits tracking and replaces the system's maximise and restore
 * by messages posted to the client. FitFrame and RestoreFrame compute a rectangle from the cell
 * size and the margins, and both end in finishFit; Unmaximise goes back to the rectangle kept in
 * restoreTo. The Terminal's saved, maximised, fitted and restoreTo members tie these steps
 * together.
 */
#include "terminal/window/frame.h"

#include <algorithm>

#include "platform/profile/profile.h"
#include "terminal/profile/profiles.h"
#include "terminal/window/ids.h"
#include "terminal/window/paste.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

PFNWP gFrameProc = nullptr;  // the frame class's own procedure

Terminal* terminalOfFrame(HWND frame) {
    return static_cast<Terminal*>(WinQueryWindowPtr(frame, QWL_USER));
}

LONG screenWidth() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
}
LONG screenHeight() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
}

/// The frame's parts around the client (title, menu, borders, scroll bars).
POINTL margins(const Terminal& t) {
    // Lays the frame out first, so that the client's size matches the controls present now.
    // Without it the difference could still count scroll bars just removed.
    WinSendMsg(t.frame, WM_UPDATEFRAME, MPFROMLONG(0), nullptr);
    SWP f{}, c{};
    WinQueryWindowPos(t.frame, &f);
    WinQueryWindowPos(t.client, &c);
    return {f.cx - c.cx, f.cy - c.cy};
}

/// Removes or makes again both scroll bars; the frame lays itself out at once.
void scrollBars(Terminal& t, bool on) {
    if (on) {
        FRAMECDATA fc{sizeof(FRAMECDATA), FCF_VERTSCROLL | FCF_HORZSCROLL, 0, ID_RESOURCES};
        WinCreateFrameControls(t.frame, &fc, nullptr);
    } else {
        for (USHORT id : {FID_HORZSCROLL, FID_VERTSCROLL})
            if (HWND bar = WinWindowFromID(t.frame, id)) WinDestroyWindow(bar);
    }
    WinSendMsg(t.frame, WM_UPDATEFRAME, MPFROMLONG(FCF_VERTSCROLL | FCF_HORZSCROLL), nullptr);
}

/// Keeps a frame of cx x cy on the screen where it fits.
void keepOnScreen(LONG cx, LONG cy, LONG& x, LONG& y) {
    // Screen 640, frame 600: x = 100 becomes 40. A larger frame is skipped, as the clamp's upper
    // bound would fall below 0.
    if (cx <= screenWidth()) x = std::clamp<LONG>(x, 0, screenWidth() - cx);
    if (cy <= screenHeight()) y = std::clamp<LONG>(y, 0, screenHeight() - cy);
}

/// What every fit ends with: origin 0,0, the cursor where it was, the frame
/// shown and its position remembered.
void finishFit(Terminal& t, USHORT row, USHORT col) {
    t.fitted = true;
    t.originRow = t.originCol = 0;
    VioSetOrg(0, 0, t.hvps);
    VioSetCurPos(row, col, t.hvps);
    WinShowWindow(t.frame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, t.frame);
    WinSetFocus(HWND_DESKTOP, t.client);
    PostRetry(t.client, UM_SAVEPOS, MPFROMHWND(t.frame), &t.saved);
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Terminal* t = terminalOfFrame(hwnd);
    // Until the Terminal is attached and has its client window, all messages go to the frame
    // class's own procedure.
    if (t && t->client) switch (msg) {
            case WM_QUERYTRACKINFO: {
                // The default procedure fills the structure first; the lines below override parts
                // of it.
                MRESULT r = gFrameProc(hwnd, msg, mp1, mp2);
                if (auto* ti = static_cast<TRACKINFO*>(mp2)) {
                    const POINTL m = margins(*t);
                    // Tracking moves in steps of one cell, between one cell and the full kCols x
                    // kRows screen, always plus the margins.
                    ti->cxGrid = ti->cxKeyboard = t->cellWidth;
                    ti->cyGrid = ti->cyKeyboard = t->cellHeight;
                    ti->fs |= TF_GRID;
                    ti->ptlMinTrackSize = {m.x + t->cellWidth, m.y + t->cellHeight};
                    ti->ptlMaxTrackSize = {m.x + emu::kCols * t->cellWidth,
                                           m.y + emu::kRows * t->cellHeight};
                }
                return r;
            }
            case WM_TRANSLATEACCEL: {
                // F1 to F12 in the client belong to the emulation.
                const auto* q = static_cast<const QMSG*>(mp1);
                if (q && q->msg == WM_CHAR && (SHORT1FROMMP(q->mp1) & KC_VIRTUALKEY)) {
                    const USHORT vk = SHORT2FROMMP(q->mp2);
                    // FALSE means that no accelerator was found, so the key reaches the client as
                    // an ordinary WM_CHAR.
                    if (q->hwnd == t->client && vk >= VK_F1 && vk <= VK_F12)
                        return MRFROMLONG(FALSE);
                    // Shift+Insert pastes whenever the clipboard holds text.
                    if (vk == VK_INSERT)
                        WinEnableMenuItem(WinWindowFromID(hwnd, FID_MENU), IDM_PASTE,
                                          ClipboardHasText(*t));
                }
                break;
            }
            // Returning TRUE stops the system's own maximise or restore; the posted message does
            // the work later. Maximising an already maximised frame toggles it back.
            case WM_MINMAXFRAME: {
                const auto* swp = static_cast<const SWP*>(mp1);
                if (!swp) break;
                SWP now{};
                WinQueryWindowPos(hwnd, &now);
                if (swp->fl & SWP_MAXIMIZE) {
                    if (t->maximised) {
                        PostRetry(t->client, UM_UNMAXIMISE, nullptr, nullptr);
                    } else {
                        PostRetry(t->client, UM_RESTOREFRAME, nullptr, nullptr);
                    }
                    return MRFROMLONG(TRUE);
                }
                // A frame coming back from minimised is left to the default procedure, so it
                // returns to the maximised layout it had.
                if ((swp->fl & SWP_RESTORE) && t->maximised && !(now.fl & SWP_MINIMIZE)) {
                    PostRetry(t->client, UM_UNMAXIMISE, nullptr, nullptr);
                    return MRFROMLONG(TRUE);
                }
                break;
            }
            default:
                break;
        }
    return gFrameProc(hwnd, msg, mp1, mp2);
}

bool readShort(const char* key, SHORT* value) {
    std::uint8_t b[2] = {};
    ULONG cb = sizeof b;
    // An entry that is not exactly two bytes counts as missing, and *value is left alone.
    if (!PrfQueryProfileData(HINI_USERPROFILE, kProfileApp, key, b, &cb) || cb != sizeof b)
        return false;
    *value = static_cast<SHORT>(b[0] | b[1] << 8);
    return true;
}

void writeShort(const char* key, SHORT value) {
    // Low byte first. Negative positions survive: -2 is written as 254, 255, and readShort turns
    // 65534 back into -2.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                               static_cast<std::uint8_t>(static_cast<USHORT>(value) >> 8)};
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, key, b, sizeof b);
}

}  // namespace

// The pointer is set before subclassing so FrameProc finds the Terminal from its first message.
// Subclassing a second time must not store FrameProc as the old procedure, or it would call itself
// without end.
void SubclassFrame(Terminal& t) {
    WinSetWindowPtr(t.frame, QWL_USER, &t);
    PFNWP old = WinSubclassWindow(t.frame, FrameProc);
    if (old != FrameProc) gFrameProc = old;
}

// With how 1 the saved position is used if there is one, with 3 the visible rows and columns are
// kept, and otherwise the whole kCols x kRows screen is shown. A position saved as maximised is
// passed on to RestoreFrame.
void FitFrame(Terminal& t, int how) {
    if (how == 1 && t.saved.valid && (t.saved.fl & SWP_MAXIMIZE)) {
        RestoreFrame(t);
        return;
    }
    USHORT row = 0, col = 0;
    VioGetCurPos(&row, &col, t.hvps);
    VioGetDeviceCellSize(&t.cellHeight, &t.cellWidth, t.hvps);
    // The frame's controls take their sizes once it was shown.
    if (!WinIsWindowVisible(t.frame)) WinShowWindow(t.frame, TRUE);
    const POINTL m = margins(t);
    SWP f{};
    WinQueryWindowPos(t.frame, &f);
    LONG x = f.x, y = f.y, cx = f.cx, cy = f.cy;
    if (how == 1 && t.saved.valid) {
        x = t.saved.x, y = t.saved.y, cx = t.saved.cx, cy = t.saved.cy;
        keepOnScreen(cx, cy, x, y);
    } else {
        const LONG cols = how == 3 ? t.visibleCols : emu::kCols;
        const LONG rows = how == 3 ? t.visibleRows : emu::kRows;
        cx = m.x + cols * t.cellWidth;
        cy = m.y + rows * t.cellHeight;
        // Window coordinates start at the bottom left. With y = 100 and height 300, a new height
        // of 350 gives y = 50, and the top stays at 400.
        y = f.y + f.cy - cy;                                   // the top edge stays
        if (y + cy > screenHeight()) y = screenHeight() - cy;  // unless it left the screen
    }
    // Holds a size only after the first fit without a saved position; in other cases it is zero.
    t.refit = SWP{};
    if (how == 1 && !t.saved.valid && !t.fitted) t.refit.cx = cx, t.refit.cy = cy;
    t.framing = true;
    WinSetWindowPos(t.frame, 0, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);
    t.framing = false;
    VIOCURSORINFO c{};
    VioGetCurType(&c, t.hvps);
    c.yStart = c.cEnd = static_cast<USHORT>(t.cellHeight);  // a line at the bottom of the cell
    VioSetCurType(&c, t.hvps);
    finishFit(t, row, col);
}

// Puts the frame into the maximised state: no scroll bars and, unless a maximised position was
// saved, room for the whole screen of cells.
void RestoreFrame(Terminal& t) {
    USHORT row = 0, col = 0;
    VioGetCurPos(&row, &col, t.hvps);
    VioGetDeviceCellSize(&t.cellHeight, &t.cellWidth, t.hvps);
    // Taken only on entering the state; fitting again while maximised would overwrite the
    // rectangle to go back to. A zero size tells Unmaximise that there was none.
    if (!t.maximised) {
        t.restoreTo = SWP{};
        if (t.fitted) WinQueryWindowPos(t.frame, &t.restoreTo);  // else started maximised
    }
    t.framing = true;
    // The bars must go before the margins are measured, or their width and height would be added
    // to the frame.
    scrollBars(t, false);
    const POINTL m = margins(t);    // measured while shown: the decoration counts
    WinShowWindow(t.frame, FALSE);  // hidden while it changes
    LONG x, y, cx, cy;
    if (t.saved.valid && (t.saved.fl & SWP_MAXIMIZE)) {
        x = t.saved.x, y = t.saved.y, cx = t.saved.cx, cy = t.saved.cy;
        keepOnScreen(cx, cy, x, y);
    } else {
        cx = m.x + emu::kCols * t.cellWidth;
        cy = m.y + emu::kRows * t.cellHeight;
        x = 0;
        y = screenHeight() - 3 * t.cellHeight - cy;  // the top three cells below the screen's
        // With a screen of 480 and cells 16 high, a frame of 400 gets y = 32. One of 440 would get
        // -8, so it is put against the top edge at y = 40.
        if (y < 0) y = screenHeight() - cy;
    }
    WinSetWindowPos(t.frame, 0, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);
    t.maximised = true;
    t.framing = false;
    finishFit(t, row, col);
}

void Unmaximise(Terminal& t) {
    if (!t.maximised) return;
    t.framing = true;
    // The bars return before the margins are measured, so the size computed below includes them.
    scrollBars(t, true);
    SWP r = t.restoreTo;
    if (r.cx <= 0 || r.cy <= 0) {  // started maximised: the whole screen with scroll bars
        WinQueryWindowPos(t.frame, &r);
        const POINTL m = margins(t);
        const LONG cy = m.y + emu::kRows * t.cellHeight;
        // Moves the bottom edge by the change in height, so the top edge stays.
        r.y += r.cy - cy;
        r.cx = m.x + emu::kCols * t.cellWidth;
        r.cy = cy;
    }
    WinSetWindowPos(t.frame, 0, r.x, r.y, r.cx, r.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    t.maximised = false;
    t.framing = false;
    PostRetry(t.client, UM_SAVEPOS, MPFROMHWND(t.frame), &t.saved);
}

void RememberPosition(Terminal& t) {
    SWP f{};
    WinQueryWindowPos(t.frame, &f);
    if (f.fl & SWP_MINIMIZE) return;  // the last position shown stays
    // The frame's own flags would not show it, because FrameProc keeps the system from maximising.
    // The values follow the order fl, cy, cx, y, x, valid.
    t.saved = {static_cast<SHORT>(t.maximised ? SWP_MAXIMIZE : 0),
               static_cast<SHORT>(f.cy),
               static_cast<SHORT>(f.cx),
               static_cast<SHORT>(f.y),
               static_cast<SHORT>(f.x),
               true};
}

FramePosition LoadFramePosition() {
    FramePosition p;
    // One missing entry or a size that is not positive makes the whole position invalid, and
    // FitFrame then computes one.
    p.valid = readShort("_TWYfs", &p.fl) && readShort("_TWYcy", &p.cy) &&
              readShort("_TWYcx", &p.cx) && readShort("_TWYx", &p.x) && readShort("_TWYy", &p.y) &&
              p.cx > 0 && p.cy > 0;
    return p;
}

void SaveFramePosition(Terminal& t) {
    // For a minimised frame this changes nothing, so the last position shown is what gets written.
    RememberPosition(t);
    if (!t.saved.valid) return;
    writeShort("_TWYfs", t.saved.fl);
    writeShort("_TWYcy", t.saved.cy);
    writeShort("_TWYcx", t.saved.cx);
    writeShort("_TWYx", t.saved.x);
    writeShort("_TWYy", t.saved.y);
}

}  // namespace twy
