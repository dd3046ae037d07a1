/*
 * Shows a dialog and, once the user presses OK, writes the sample profiles to the user profile.
 * RunInstaller() loads the dialog and runs its message loop; InstallerProc handles the buttons,
 * calls StoreSamples() on OK and dismisses the dialog with the id that becomes RunInstaller()'s
 * result. StoreSamples() also works without a dialog.
 */
#include "twyseed/installer.h"

#include "platform/profile/profile.h"
#include "twyseed/samples.h"

namespace seed {
namespace {

MRESULT EXPENTRY InstallerProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        switch (SHORT1FROMMP(mp1)) {
            case IDC_SEEDOK:
                WinSetDlgItemText(dlg, IDC_SEEDLINE1, "Storing Profile:");
                // Runs inside the message handler, so the dialog is dismissed only after the last
                // sample has been handled.
                StoreSamples(dlg);
                WinDismissDlg(dlg, DID_OK);
                return nullptr;
            case IDC_SEEDCANCEL:
            case DID_CANCEL:
                WinDismissDlg(dlg, DID_CANCEL);
                return nullptr;
            default:
                // Other commands are swallowed and do not reach the default procedure.
                return nullptr;
        }
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

const DLGDEF kDialog{
    "TALKWYN Sample Profile Installation",
    {{WC_STATIC, IDC_SEEDLINE1, "About to Add Sample Profiles!", WS_VISIBLE | SS_TEXT, 0, {}, 360},
     {WC_STATIC, IDC_SEEDLINE2, "Press OK to Continue, or", WS_VISIBLE | SS_TEXT, 0, {}, 360},
     {WC_STATIC, IDC_SEEDLINE3, "Cancel to Quit", WS_VISIBLE | SS_TEXT, 0, {}, 360},
     {WC_BUTTON, IDC_SEEDOK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
     {WC_BUTTON, IDC_SEEDCANCEL, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON}}};

}  // namespace

void StoreSamples(HWND dialog) {
    for (const Sample& s : Samples()) {
        // With a handle of 0 the samples are stored without any display.
        if (dialog) {
            WinSetDlgItemText(dialog, IDC_SEEDLINE2, s.display.c_str());
            WinSetDlgItemText(dialog, IDC_SEEDLINE3, s.description.c_str());
        }
        twy::ProfileRecord r = s.record;
        // The record's name is the key, so an existing profile of that name is replaced.
        PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", r.name().c_str(), r.data(),
                            static_cast<ULONG>(r.storedLength()));
    }
}

bool RunInstaller() {
    const HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InstallerProc, 0, IDD_SEED, nullptr);
    if (!dlg) return false;
    const ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    // Both a cancelled dialog and one that could not be loaded give false.
    return result == DID_OK;
}

}  // namespace seed

TESSARO_RESOURCES(DialogResource(seed::IDD_SEED, seed::kDialog));
