/*
 * Runs the terminal's dialogs, each as a Run or Open function at the end that hands a pointer or
 * value to a dialog procedure through the create parameter. The procedures that need that pointer
 * later keep it in the window's QWL_USER word, set in WM_INITDLG. The modal ones work on data in
 * the caller's stack frame, which stays valid because WinDlgBox returns only after dismissal.
 * Settings are edited in a working copy that reaches the current profile on OK. The script dialog
 * is modeless and shares the scriptRunning, scriptCancelled and scriptDialog members with the
 * script thread.
 */
#include "terminal/window/dialogs.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "terminal/profile/profiles.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

// Radio-button groups of the settings dialog: first id, last id, record field.
struct RadioGroup {
    // Both ends are inclusive, and the ids between them must all be buttons of the group.
    USHORT first, last;
    std::size_t field;
};
// The record stores the button's id itself as the setting's value: choosing button 132 puts 132
// into PRO_SPEED. Renumbering a control would therefore change what saved profiles mean.
constexpr RadioGroup kGroups[] = {
    {110, 114, PRO_TYPE},     {301, 302, PRO_CONVERTER}, {210, 211, PRO_TRANSFER},
    {212, 213, PRO_HOST},     {191, 194, PRO_PORT},      {130, 135, PRO_SPEED},
    {170, 171, PRO_DATABITS}, {180, 181, PRO_STOPBITS},  {140, 142, PRO_PARITY}};

std::string upper(std::string s) {
    // toupper is defined only for unsigned char values and EOF, so a negative char must be cast
    // first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string itemText(HWND dlg, USHORT id) {
    // The zeroed buffer yields an empty string if the query writes nothing; longer text is cut to
    // 79 characters and the terminator.
    char buf[80] = {};
    WinQueryDlgItemText(dlg, id, sizeof buf, buf);
    return buf;
}

// Fills a combo box with the stored profile names and limits its entry field to 8 characters.
void fillNames(HWND dlg, USHORT id) {
    for (const std::string& n : ListProfiles())
        WinSendDlgItemMsg(dlg, id, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(n.c_str()));
    WinSendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(8), nullptr);
}

// Lives on RunSettingsDialog's stack. Edits go to working, so leaving by Cancel keeps the current
// profile as it was.
struct SettingsState {
    Terminal* t;
    ProfileRecord working;
    bool changed = false;
};

// Sets every button of every group, clearing the ones that do not match. A stored value outside a
// group's range leaves that group with no button checked.
void checkRadios(HWND dlg, const ProfileRecord& r) {
    for (const RadioGroup& g : kGroups)
        for (USHORT id = g.first; id <= g.last; ++id)
            WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(r.word(g.field) == id), nullptr);
}

// Edits the logon strings of the ProfileRecord passed in, which is the settings dialog's working
// copy. The record changes only on OK, and the change reaches the current profile only if the
// settings dialog is then closed with OK too.
MRESULT EXPENTRY LogonKeysProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* r = static_cast<ProfileRecord*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG: {
            r = static_cast<ProfileRecord*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, r);
            WinSendDlgItemMsg(dlg, IDC_MANUAL, BM_SETCHECK, MPFROMSHORT(r->word(PRO_MANUAL) != 0),
                              nullptr);
            const auto strings = r->script();
            // The entry fields have consecutive ids from IDC_KEYFIELD; fields beyond the stored
            // strings are blanked.
            for (USHORT i = 0; i < kMaxScriptStrings; ++i) {
                const USHORT id = static_cast<USHORT>(IDC_KEYFIELD + i);
                WinSendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(kMaxScriptString), nullptr);
                WinSetDlgItemText(dlg, id, i < strings.size() ? strings[i].c_str() : "");
            }
            // Returning TRUE from WM_INITDLG tells the system that the focus was set here;
            // otherwise it would move it to the default control.
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDC_KEYFIELD));
            return MRFROMLONG(TRUE);
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_KEYOK) {
                // Blank fields are collected as well, so string i always comes from field i.
                std::vector<std::string> strings;
                for (USHORT i = 0; i < kMaxScriptStrings; ++i)
                    strings.push_back(itemText(dlg, static_cast<USHORT>(IDC_KEYFIELD + i)));
                // What does not fit the 644-byte area is cut (the last strings first).
                r->setScript(strings);
                r->setWord(PRO_MANUAL, SHORT1FROMMP(WinSendDlgItemMsg(
                                           dlg, IDC_MANUAL, BM_QUERYCHECK, nullptr, nullptr))
                                           ? 1
                                           : 0);
                WinDismissDlg(dlg, DID_OK);
            } else if (SHORT1FROMMP(mp1) == IDC_KEYCANCEL || SHORT1FROMMP(mp1) == DID_CANCEL) {
                WinDismissDlg(dlg, DID_CANCEL);
            }
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Drives the settings dialog: profile name, radio buttons and the logon keys all change working,
// and the IDC_OK branch publishes it. Messages that arrive before WM_INITDLG find a null state
// pointer and must not use it.
MRESULT EXPENTRY SettingsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* s = static_cast<SettingsState*>(WinQueryWindowPtr(dlg, QWL_USER));
    // Loads the named profile into working. An unknown name gives a notice and default settings
    // under the typed name, so OK can then create that profile. The capture is by reference, so it
    // sees s as it is when called.
    auto retrieve = [&] {
        const std::string name = upper(itemText(dlg, IDC_PROFILENAME));
        if (!LoadProfile(name, s->working)) {
            WinMessageBox(HWND_DESKTOP, dlg, "Profile does not exist.  Set to Default!", "Notice!",
                          0, MB_OK);
            ResetProfile(s->working);
            s->working.setName(name);
        }
        // The buttons must follow the newly loaded record, and the colour menu item is enabled
        // only for the KORDANC type.
        checkRadios(dlg, s->working);
        WinEnableMenuItem(WinWindowFromID(s->t->frame, FID_MENU), IDM_COLORS,
                          s->working.word(PRO_TYPE) == TYPE_KORDANC);
    };
    switch (msg) {
        case WM_INITDLG:
            s = static_cast<SettingsState*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, s);
            s->working = s->t->session->profile().get();
            fillNames(dlg, IDC_PROFILENAME);
            WinSetDlgItemText(dlg, IDC_PROFILENAME, s->working.name().c_str());
            checkRadios(dlg, s->working);
            return nullptr;
        case WM_CONTROL: {
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            // CBN_ENTER, a double click or Enter in the list, does the same as the Retrieve
            // button.
            if (id == IDC_PROFILENAME && code == CBN_ENTER) retrieve();
            // The clicked id selects its group and is also the value stored: 301 lies in 301 to
            // 302 and goes into PRO_CONVERTER.
            for (const RadioGroup& g : kGroups)
                if (id >= g.first && id <= g.last && code == BN_CLICKED)
                    s->working.setWord(g.field, id);
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_RETRIEVE:
                    retrieve();
                    break;
                case IDC_KEYS:
                    WinDlgBox(HWND_DESKTOP, dlg, LogonKeysProc, 0, IDD_LOGONKEYS, &s->working);
                    break;
                case IDC_OK: {
                    s->working.setName(upper(itemText(dlg, IDC_PROFILENAME)));
                    // The settings become current whether or not they are saved to disk or profile
                    // storage.
                    CurrentProfile& current = s->t->session->profile();
                    current.set(s->working);
                    const bool asDefault = SHORT1FROMMP(
                        WinSendDlgItemMsg(dlg, IDC_DEFAULT, BM_QUERYCHECK, nullptr, nullptr));
                    // The default box counts only when the save box is checked too; on its own it
                    // has no effect.
                    if (SHORT1FROMMP(
                            WinSendDlgItemMsg(dlg, IDC_SAVE, BM_QUERYCHECK, nullptr, nullptr))) {
                        ProfileRecord r = current.get();
                        if (asDefault)
                            SaveProfileAsDefault(r);
                        else
                            SaveProfile(r);
                        current.set(r);
                    }
                    WinEnableMenuItem(WinWindowFromID(s->t->frame, FID_MENU), IDM_COLORS,
                                      s->working.word(PRO_TYPE) == TYPE_KORDANC);
                    // Set on this path alone, so RunSettingsDialog returns false after a cancel.
                    s->changed = true;
                    WinDismissDlg(dlg, DID_OK);
                    break;
                }
                case IDC_CANCEL:
                case DID_CANCEL:
                    WinDismissDlg(dlg, DID_CANCEL);
                    break;
                default:
                    break;
            }
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Any command closes this dialog, a deletion included, so one profile is deleted per opening.
MRESULT EXPENTRY DeleteProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            fillNames(dlg, IDC_DELETENAME);
            return nullptr;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_DELETE) {
                DeleteProfile(upper(itemText(dlg, IDC_DELETENAME)));
                WinSetDlgItemText(dlg, IDC_DELETENAME, "");
            }
            WinDismissDlg(dlg, SHORT1FROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Shows the product dialog, closing it by itself after a timeout if one was given. With 0 no timer
// starts, and the default procedure dismisses the dialog on a command.
MRESULT EXPENTRY ProductProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            // The create parameter is the number of milliseconds itself, not a pointer to it, so
            // it must not be dereferenced.
            const auto timeout =
                static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(PVOIDFROMMP(mp2)));
            if (timeout) WinStartTimer(0, dlg, 1, timeout);
            return nullptr;
        }
        case WM_TIMER:
            // PM timers repeat, so it is stopped at the first tick.
            WinStopTimer(0, dlg, 1);
            WinDismissDlg(dlg, DID_OK);
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Reads the check box on OK and leaves the dismissal to the default procedure, whose result
// RunExitDialog compares with DID_OK. The box must be read first, while the dialog is still up.
MRESULT EXPENTRY ExitProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSetWindowPtr(dlg, QWL_USER, PVOIDFROMMP(mp2));
        return nullptr;
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        auto* save = static_cast<bool*>(WinQueryWindowPtr(dlg, QWL_USER));
        *save =
            SHORT1FROMMP(WinSendDlgItemMsg(dlg, IDC_SAVEPOS, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// Shows the running script's text and time. It lives on the window thread and gets its commands
// from three places: the user, the script thread and OpenScriptDialog.
MRESULT EXPENTRY ScriptProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* t = static_cast<Terminal*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG:
            t = static_cast<Terminal*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, t);
            t->scriptSeconds = 0;
            WinStartTimer(0, dlg, 1, 1000);
            return nullptr;
        case WM_TIMER: {
            char text[40];
            // Counts timer ticks of 1000 ms, so the first text, one second after opening, is "1
            // Seconds Elapsed".
            std::snprintf(text, sizeof text, "%d Seconds Elapsed", ++t->scriptSeconds);
            WinSetDlgItemText(dlg, IDC_SCRIPTCOUNT, text);
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_SCRIPTSETTEXT: {
                    // Takes ownership of the string the script thread allocated; it is freed on
                    // leaving this branch.
                    std::unique_ptr<std::string> text(static_cast<std::string*>(PVOIDFROMMP(mp2)));
                    WinSetDlgItemText(dlg, IDC_SCRIPTTEXT, text->c_str());
                    return nullptr;
                }
                case IDC_SCRIPTCANCEL:
                case DID_CANCEL:
                    // Set before scriptRunning is cleared: the script thread tests scriptCancelled
                    // once its script has ended, and must then see that the dialog is already
                    // closing.
                    t->scriptCancelled = true;
                    t->scriptRunning = false;
                    WinStopTimer(0, dlg, 1);
                    // Cleared before the window goes, so the script thread's later status texts
                    // find no dialog to post to.
                    t->scriptDialog = 0;
                    // Undoes the disabling in OpenScriptDialog: profile choice and Connect are
                    // blocked while the dialog is up.
                    WinEnableMenuItem(WinWindowFromID(t->frame, FID_MENU), IDM_SELECTPROFILE, TRUE);
                    WinEnableMenuItem(WinWindowFromID(t->frame, FID_MENU), IDM_CONNECT, TRUE);
                    // The dialog came from WinLoadDlg, so WinDismissDlg would only hide it.
                    WinDestroyWindow(dlg);
                    return nullptr;
                default:
                    return nullptr;
            }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

// The state starts with an empty record; WM_INITDLG copies the current profile into it.
bool RunSettingsDialog(Terminal& t) {
    SettingsState s{&t, {}};
    WinDlgBox(HWND_DESKTOP, t.frame, SettingsProc, 0, IDD_SETTINGS, &s);
    return s.changed;
}

void RunDeleteDialog(Terminal& t) {
    WinDlgBox(HWND_DESKTOP, t.frame, DeleteProc, 0, IDD_DELETE, nullptr);
}

void RunProductDialog(Terminal& t, USHORT timeoutMs) {
    WinDlgBox(HWND_DESKTOP, t.frame, ProductProc, 0, IDD_PRODUCT,
              reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(timeoutMs)));
}

bool RunExitDialog(Terminal& t, bool* savePosition) {
    *savePosition = false;
    // *savePosition was set to false above, so a cancelled dialog leaves it false.
    return WinDlgBox(HWND_DESKTOP, t.frame, ExitProc, 0, IDD_EXIT, savePosition) == DID_OK;
}

void OpenScriptDialog(Terminal& t) {
    WinEnableMenuItem(WinWindowFromID(t.frame, FID_MENU), IDM_SELECTPROFILE, FALSE);
    WinEnableMenuItem(WinWindowFromID(t.frame, FID_MENU), IDM_CONNECT, FALSE);
    // Storing the handle ends the wait in runScript, which polls scriptDialog from its own thread.
    t.scriptDialog = WinLoadDlg(HWND_DESKTOP, t.frame, ScriptProc, 0, IDD_SCRIPT, &t);
    if (!t.scriptRunning && t.scriptDialog.load())  // the script ended before its dialog came up
        WinPostMsg(t.scriptDialog.load(), WM_COMMAND, MPFROMSHORT(IDC_SCRIPTCANCEL), nullptr);
}

}  // namespace twy
