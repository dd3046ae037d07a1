/*
 * Runs the modal dialog that edits the log file's name and the logging check box. RunLogDialog
 * packs the current values and the caller's result into a DialogData on its stack, and
 * LogDialogProc receives its address with WM_INITDLG, fills the controls from it and writes the
 * result back on OK. Cancel leaves the result untouched.
 */
#include "console/murmur/log_dialog.h"

#include "console/murmur/resources.h"

namespace murmur {

namespace {

struct DialogData {
    const std::string* name;
    bool logging;
    LogDialogResult* result;
};

MRESULT EXPENTRY LogDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            auto* data = static_cast<DialogData*>(PVOIDFROMMP(mp2));
            // Kept in the window so that the later WM_COMMAND can find it; the pointer stays valid
            // because WinDlgBox does not return before the dialog is dismissed.
            WinSetWindowPtr(hwnd, QWL_USER, data);
            WinSendDlgItemMsg(hwnd, ID_LOGNAMEFIELD, EM_SETTEXTLIMIT, MPFROMSHORT(kMaxLogName),
                              MPVOID);
            WinSetDlgItemText(hwnd, ID_LOGNAMEFIELD, data->name->c_str());
            WinSendDlgItemMsg(hwnd, ID_LOGCHECK, BM_SETCHECK, MPFROMSHORT(data->logging ? 1 : 0),
                              MPVOID);
            return MRFROMLONG(FALSE);
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                auto* data = static_cast<DialogData*>(WinQueryWindowPtr(hwnd, QWL_USER));
                // One byte more than the entry field's text limit, for the closing NUL.
                char text[kMaxLogName + 1] = {};
                WinQueryDlgItemText(hwnd, ID_LOGNAMEFIELD, sizeof text, text);
                data->result->name = text;
                data->result->logNewLines =
                    SHORT1FROMMR(
                        WinSendDlgItemMsg(hwnd, ID_LOGCHECK, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
                WinDismissDlg(hwnd, DID_OK);
                return nullptr;
            }
            if (SHORT1FROMMP(mp1) == DID_CANCEL) {
                WinDismissDlg(hwnd, DID_CANCEL);
                return nullptr;
            }
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

bool RunLogDialog(HWND owner, const std::string& name, bool logging, LogDialogResult& result) {
    DialogData data{&name, logging, &result};
    return WinDlgBox(HWND_DESKTOP, owner, LogDialogProc, 0, ID_LOGDIALOG, &data) == DID_OK;
}

}  // namespace murmur
