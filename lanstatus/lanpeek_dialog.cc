/*
 * Runs the modal status dialog on the result of the start-up probe. RunLanpeekDialog passes its
 * State as the create parameter, and WM_INITDLG stores it in the window before anything else looks
 * it up. Init then posts one message: either the no-adapter notice, which ends the dialog, or a
 * button click made up for the selected adapter. Clicks go through Control, which settles the
 * adapter, to Refresh, which issues the command anew and fills every field.
 */
#include "lanstatus/lanpeek_dialog.h"

#include <string>

#include "lanstatus/resources.h"
#include "lanstatus/status_text.h"

namespace lanpeek {

namespace {

constexpr ULONG UM_NO_ADAPTER = WM_USER + 1;

// Lives on the stack of RunLanpeekDialog, which is enough because the dialog is modal. Here
// selected is always an index from 0 to 3, while the probe's own selected may be 4.
struct State {
    Probe probe;
    int selected;
    bool notified = false;  // a button notification came since the dialog opened
};

// Valid only once WM_INITDLG has stored the pointer.
State& StateOf(HWND dlg) {
    return *static_cast<State*>(WinQueryWindowPtr(dlg, QWL_USER));
}

void Set(HWND dlg, USHORT id, const std::string& text) {
    WinSetDlgItemText(dlg, id, text.c_str());
}

void FillNames(HWND dlg, std::uint32_t functional) {
    HWND list = WinWindowFromID(dlg, IDC_FUNCTIONAL_NAMES);
    // Holds back painting while the list is emptied and refilled, so it is redrawn once at the
    // end.
    WinEnableWindowUpdate(list, FALSE);
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    for (const std::string& name : FunctionalNames(functional)) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(name.c_str()));
    }
    WinEnableWindowUpdate(list, TRUE);
}

// Issues the status command for the selected adapter and shows every field
// of the table, whatever the command answered; only the parameter area,
// whose address a failed command leaves unset, is not followed then.
void Refresh(HWND dlg) {
    int adapter = StateOf(dlg).selected;
    // Sets all four buttons, so exactly one is checked even when the click was posted by Init or
    // named another adapter.
    for (int i = 0; i < 4; ++i) {
        WinSendDlgItemMsg(dlg, IDC_ADAPTER0 + i, BM_SETCHECK, MPFROMSHORT(i == adapter), nullptr);
    }
    ParameterTable table;
    BYTE rc = IssueDirStatus(adapter, &table);
    AdapterStatus s = DecodeStatus(table);
    Set(dlg, IDC_LOCAL, AddressText(s.node));
    Set(dlg, IDC_LOCAL_CANONICAL, CanonicalAddressText(s.node));
    Set(dlg, IDC_UNIVERSAL, AddressText(s.universal));
    Set(dlg, IDC_UNIVERSAL_CANONICAL, CanonicalAddressText(s.universal));
    Set(dlg, IDC_FUNCTIONAL, FunctionalAddressText(s.functional));
    FillNames(dlg, s.functional);
    Set(dlg, IDC_MAX_SAPS, CountText(s.maxSaps));
    Set(dlg, IDC_OPEN_SAPS, CountText(s.openSaps));
    Set(dlg, IDC_MAX_STATIONS, CountText(s.maxStations));
    Set(dlg, IDC_OPEN_STATIONS, CountText(s.openStations));
    Set(dlg, IDC_ADAPTER_TYPE, AdapterTypeName(s.adapterType));
    Set(dlg, IDC_DATA_RATE, DataRateText(s.adapterType, s.configuration, s.linkSpeed));
    Set(dlg, IDC_MICROCODE, MicrocodeText(s.microcode));
    Set(dlg, IDC_EARLY_TOKEN_RELEASE, EarlyTokenReleaseText(s.adapterType, s.configuration));
    Set(dlg, IDC_UTILISATION, UtilisationText(s.utilisation));
    Set(dlg, IDC_SHARED_RAM, SharedRamText(s.configuration));
    // Only a completed command has filled in the area's address; otherwise it may still hold the
    // prefilled bytes.
    auto ring = rc == CCB_RC_OK ? RingNumber(s.adapterParms) : std::nullopt;
    Set(dlg, IDC_RING_NUMBER, ring ? RingNumberText(*ring) : "----");
    Set(dlg, IDC_NOTE, NoteText(rc, rc == CCB_RC_OK ? InterfaceName(s.adapterParms) : ""));
    Set(dlg, IDC_VERSION, kVersion);
}

void Init(HWND dlg) {
    State& st = StateOf(dlg);
    for (int i = 0; i < 4; ++i) WinEnableControl(dlg, IDC_ADAPTER0 + i, st.probe.codes[i] == 0);
    if (st.probe.selected == 4) {
        // Posted, not sent, so that WM_INITDLG finishes before the message box opens.
        WinPostMsg(dlg, UM_NO_ADAPTER, nullptr, nullptr);
        return;
    }
    // The first button notification shows the selected adapter.
    WinPostMsg(dlg, WM_CONTROL, MPFROM2SHORT(IDC_ADAPTER0 + st.selected, BN_CLICKED), nullptr);
}

void Control(HWND dlg, USHORT id, USHORT code) {
    if (id < IDC_ADAPTER0 || id > IDC_ADAPTER0 + 3 || code != BN_CLICKED) return;
    State& st = StateOf(dlg);
    // The first click only triggers the display; the button it names is ignored. With adapter 2
    // preselected, a first click from button 0 still shows adapter 2, and a second one switches to
    // adapter 0 if its probe code is 0.
    if (st.notified) {
        if (st.probe.codes[id - IDC_ADAPTER0] != 0) return;  // a disabled adapter
        st.selected = id - IDC_ADAPTER0;
    }
    st.notified = true;
    Refresh(dlg);
}

MRESULT EXPENTRY DialogProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // Must come before Init, which reads the state through this pointer.
            WinSetWindowPtr(dlg, QWL_USER, PVOIDFROMMP(mp2));
            Init(dlg);
            return nullptr;
        case WM_CONTROL:
            Control(dlg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return nullptr;
        case UM_NO_ADAPTER:
            WinMessageBox(HWND_DESKTOP, dlg, ProbeFailureText(StateOf(dlg).probe.codes).c_str(),
                          kTitle, 0, MB_CANCEL | MB_ERROR | MB_MOVEABLE);
            WinDismissDlg(dlg, DID_CANCEL);
            return nullptr;
        case WM_COMMAND:
            // OK and Cancel both close the dialog; other commands are swallowed and leave it open.
            if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) {
                WinDismissDlg(dlg, SHORT1FROMMP(mp1));
            }
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

void RunLanpeekDialog(const Probe& probe) {
    // Turns "none" (4) into 0 to keep the index in range; Init still checks the probe's own value
    // and takes the no-adapter path.
    State state{probe, probe.selected == 4 ? 0 : probe.selected};
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, DialogProc, 0, ID_DIALOG, &state);
}

}  // namespace lanpeek
