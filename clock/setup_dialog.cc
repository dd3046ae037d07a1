/*
 * Runs the setup dialog directly on the caller's settings, without a working copy. RunSetupDialog
 * passes their address to SetupProc, which keeps it in the dialog's window data, where the helpers
 * find it through SettingsOf. Control notifications change the settings at once, and the interval
 * is taken when its field loses the focus or OK is pressed. OK also writes the record to the
 * profile.
 */
#include "clock/setup_dialog.h"

#include <charconv>
#include <string>

#include "clock/clock_window.h"
#include "clock/resources.h"
#include "platform/kernel/tones.h"

namespace horaview {

namespace {

// Valid from the moment WM_INITDLG has stored the pointer; an earlier call would have nothing to
// dereference.
ClockSettings& SettingsOf(HWND dlg) {
    return *static_cast<ClockSettings*>(WinQueryWindowPtr(dlg, QWL_USER));
}

// Milliseconds become whole seconds, so 65000 shows as 65.
void ShowInterval(HWND dlg) {
    WinSetDlgItemText(dlg, IDD_UPDATE,
                      std::to_string(SettingsOf(dlg).updateInterval / 1000).c_str());
}

// The entry field's value becomes the interval; anything else beeps and
// the current value comes back.
void TakeInterval(HWND dlg) {
    char text[32] = {};
    WinQueryDlgItemText(dlg, IDD_UPDATE, sizeof text, text);
    if (auto interval = ParseInterval(text)) {
        SettingsOf(dlg).updateInterval = *interval;
    } else {
        DosBeep(200, 20);
    }
    // Runs after success too, which normalizes the entry: " 5 " comes back as "5".
    ShowInterval(dlg);
}

void Check(HWND dlg, USHORT id, bool on) {
    WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), nullptr);
}

void Fill(HWND dlg) {
    const ClockSettings& s = SettingsOf(dlg);
    // The button ids equal the display form values, so one comparison finds the button to check.
    for (USHORT id : {IDD_TIME, IDD_TIME_DATE, IDD_CDATE}) Check(dlg, id, s.displayForm == id);
    Check(dlg, IDD_SECONDS, s.showSeconds != 0);
    Check(dlg, IDD_TOP, s.moveToTop != 0);
    WinEnableControl(dlg, IDD_SECONDS, s.displayForm != DF_CDATE);
    // Two characters are enough for the largest interval, 65.
    WinSendDlgItemMsg(dlg, IDD_UPDATE, EM_SETTEXTLIMIT, MPFROMSHORT(2), nullptr);
    ShowInterval(dlg);
}

void Control(HWND dlg, USHORT id, USHORT code) {
    ClockSettings& s = SettingsOf(dlg);
    switch (id) {
        case IDD_TIME:
        case IDD_TIME_DATE:
        case IDD_CDATE:
            if (code == BN_CLICKED) {
                // Stores the button's id as the form, relying on the shared numbering.
                s.displayForm = id;
                WinEnableControl(dlg, IDD_SECONDS, id != DF_CDATE);
            }
            break;
        case IDD_SECONDS:
            // The check box flips its own mark, so the setting is flipped alongside. The two agree
            // because Fill set the mark from the same value.
            if (code == BN_CLICKED) s.showSeconds = s.showSeconds ? 0 : 1;
            break;
        case IDD_TOP:
            if (code == BN_CLICKED) s.moveToTop = s.moveToTop ? 0 : 1;
            break;
        case IDD_UPDATE:
            if (code == EN_KILLFOCUS) TakeInterval(dlg);
            break;
        default:
            break;
    }
}

MRESULT EXPENTRY SetupProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // Must come before Fill, which already reads the settings through this pointer.
            WinSetWindowPtr(dlg, QWL_USER, PVOIDFROMMP(mp2));
            Fill(dlg);
            return nullptr;
        case WM_CONTROL:
            Control(dlg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return nullptr;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    TakeInterval(dlg);  // an entry still being typed counts
                    // Saved after the entry is taken, so the record includes it. A refused entry
                    // beeps, but the dialog still closes and the former interval is saved.
                    SaveSettings(SettingsOf(dlg));
                    WinDismissDlg(dlg, DID_OK);
                    return nullptr;
                case IDD_ABOUT:
                    StartupBox(dlg, SettingsOf(dlg));
                    return nullptr;
                default:
                    return nullptr;  // only OK closes the dialog
            }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

// Strips blanks at both ends, then demands that the number use up the rest: "5s" stops before the
// end, "1.5" stops at the point, and "-5" fails because the target is unsigned.
std::optional<std::uint16_t> ParseInterval(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    unsigned seconds = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    if (seconds < 1 || seconds > kMaxIntervalSeconds) return std::nullopt;
    // The limit keeps the product within 16 bits: 65 gives 65000, while 66 would give 66000,
    // beyond 65535.
    return std::uint16_t(seconds * 1000);
}

void RunSetupDialog(HWND owner, ClockSettings& settings) {
    // The address reaches SetupProc as mp2 of WM_INITDLG. The call is modal, so the settings
    // outlive their use by the dialog.
    WinDlgBox(HWND_DESKTOP, owner, SetupProc, 0, ID_SETUP, &settings);
}

}  // namespace horaview
