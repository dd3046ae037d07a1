/*
 * Gives the client windows their common behaviour. A client procedure passes on what it does not
 * handle itself to commonClientProc, which finds the VellUi in the window word, selects the frame
 * through the traits and runs the matching command from the window's table. The command receives
 * that same frame, so one function can serve several windows. Until the window word is set,
 * messages get the default handling.
 */
#include "debugger/windows/window_common.h"

#include <algorithm>

#include "debugger/settings/settings_dialogs.h"
#include "debugger/settings/window_settings.h"
#include "platform/editctl/mlec_class.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/help.h"
#include "platform/window/menus.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"

namespace {

// Compares addresses, so window must be the member of ui itself; a copy would be taken for the
// console.
SettingsWindow settingsOf(VellUi& ui, const VellFrame& window) {
    if (&window == &ui.source) return SettingsWindow::Source;
    if (&window == &ui.watch) return SettingsWindow::Watch;
    return SettingsWindow::Console;
}

// Entry dialogs: the create parameter is the reply buffer (255 characters and a NUL).
MRESULT entryDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // One procedure serves both dialogs and tells them apart by which entry field exists.
    USHORT entry =
        WinWindowFromID(hwnd, ID_ADDWATCH_ENTRY) ? ID_ADDWATCH_ENTRY : ID_CONSOLEINPUT_ENTRY;
    switch (msg) {
        case WM_INITDLG:
            // The reply buffer arrives in mp2 of WM_INITDLG only, so it is kept in the window word
            // for the later OK.
            WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
            WinSendDlgItemMsg(hwnd, entry, EM_SETTEXTLIMIT, MPFROMSHORT(255), nullptr);
            return MRESULT(0);
        case WM_COMMAND:
            // The text has to be fetched before the default procedure dismisses the dialog. On
            // Cancel the buffer stays untouched.
            if (SHORT1FROMMP(mp1) == DID_OK)
                if (auto* buffer = static_cast<char*>(WinQueryWindowPtr(hwnd, QWL_USER)))
                    WinQueryDlgItemText(hwnd, entry, 255, buffer);  // 254 characters and a NUL
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void tellHelpActive(const VellFrame& window, bool active) {
    if (window.help)
        WinSendMsg(window.help, HM_SET_ACTIVE_WINDOW, active ? MPFROMHWND(window.frame) : nullptr,
                   active ? MPFROMHWND(window.frame) : nullptr);
}

}  // namespace

VellUi* uiOf(HWND client) {
    return static_cast<VellUi*>(WinQueryWindowPtr(client, QWL_USER));
}

MleView* viewOf(HWND view) {
    return MleFromWindow(view);
}

void bringUp(const VellFrame& window) {
    WinSetWindowPos(window.frame, HWND_TOP, 0, 0, 0, 0,
                    SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    WinShowWindow(window.frame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, window.frame);
    WinSetFocus(HWND_DESKTOP, window.view);
}

void checkMenuItem(HWND frame, USHORT id, bool checked) {
    // TRUE makes the menu search its submenus for the id. The mask names only MIA_CHECKED, so
    // other attributes keep their state.
    WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

// Strips blanks but not TABs. For "  a b " the first non-blank is at 2 and the last at 4, so 3
// characters, "a b", remain.
std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void helpIndex(VellUi&, VellFrame& window) {
    WinSendMsg(window.help, HM_HELP_INDEX, nullptr, nullptr);
}
void helpGeneral(VellUi&, VellFrame& window) {
    WinSendMsg(window.help, HM_EXT_HELP, nullptr, nullptr);
}
void helpUsing(VellUi&, VellFrame& window) {
    WinSendMsg(window.help, HM_DISPLAY_HELP, nullptr, nullptr);
}
void helpKeys(VellUi&, VellFrame& window) {
    WinSendMsg(window.help, HM_KEYS_HELP, nullptr, nullptr);
}

void productInformation(VellUi&, VellFrame& window) {
    WinMessageBox(HWND_DESKTOP, window.client, "Vell\nVersion 1.4", "Product Information", 0,
                  MB_OK | MB_INFORMATION);
}

void colours(VellUi& ui, VellFrame& window) {
    if (MleView* view = viewOf(window.view))
        colourDialog(window.view, settingsOf(ui, window), *view, *ui.session,
                     &window == &ui.source ? window.client : 0);
}

void font(VellUi& ui, VellFrame& window) {
    if (MleView* view = viewOf(window.view)) fontDialog(window.view, settingsOf(ui, window), *view);
}

void savePosition(VellUi& ui, VellFrame& window) {
    saveFramePlacement(window.frame, settingsOf(ui, window));
}

void showSource(VellUi& ui, VellFrame&) {
    bringUp(ui.source);
}
void showWatch(VellUi& ui, VellFrame&) {
    bringUp(ui.watch);
}
void showConsole(VellUi& ui, VellFrame&) {
    bringUp(ui.console);
}

std::string askWatchName(HWND owner) {
    char buffer[256] = {};
    // WinDlgBox returns when the dialog is dismissed, so a local buffer is enough.
    if (WinDlgBox(HWND_DESKTOP, owner, entryDlgProc, 0, DLG_ADDWATCH, buffer) != DID_OK) return "";
    return trimmed(buffer);
}

HWND loadConsoleInput(HWND owner, char* buffer) {
    // Unlike WinDlgBox, this returns while the dialog is still open, so the buffer must live until
    // it is dismissed.
    return WinLoadDlg(HWND_DESKTOP, owner, entryDlgProc, 0, DLG_CONSOLEINPUT, buffer);
}

MRESULT commonClientProc(const WindowTraits& traits, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    if (!ui) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    VellFrame& window = ui->*traits.frame;
    switch (msg) {
        case WM_SIZE:
            // The view does not exist yet while its frame is being created. A client 15 high with
            // a strip of 20 gives the view height 0, not -5.
            if (window.view)
                WinSetWindowPos(window.view, 0, 0, traits.stripHeight, SHORT1FROMMP(mp2),
                                std::max<LONG>(0, SHORT2FROMMP(mp2) - traits.stripHeight),
                                SWP_MOVE | SWP_SIZE);
            return MRESULT(0);
        case WM_ACTIVATE:
            tellHelpActive(window, SHORT1FROMMP(mp1) != 0);
            // Leaves the switch for the default procedure, which still has to do its own part of
            // the activation.
            break;
        case WM_INITMENU:
            tellHelpActive(window, true);
            break;
        case HM_QUERY_KEYS_HELP:
            return MRESULT(std::uintptr_t(traits.keysHelpPanel));
        case WM_COMMAND: {
            USHORT id = SHORT1FROMMP(mp1);
            for (size_t i = 0; i < traits.commandCount; ++i)
                if (traits.commands[i].id == id) {
                    traits.commands[i].run(*ui, window);
                    // Ends the search, not the switch; the command counts as handled whether or
                    // not an entry was found.
                    break;
                }
            return MRESULT(0);
        }
        case WM_CLOSE:
            if (traits.closeEndsProgram) closeVellWindows(*ui, 0);
            // Close never reaches the default procedure, which would post WM_QUIT and so end the
            // program from a window that refuses it.
            return MRESULT(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
