// The progress dialog (830) of a transfer started from the menu: every
// 250 ms it takes one status record of the menu's status queue and shows it.
// It belongs on a progress thread of its own, which the window's shut-down
// would then end first; for now it is modeless on the window thread, and only
// OpenProgressDialog and closeDialog know.
#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"
#include "terminal/window/transfers.h"

namespace twy {
namespace {

constexpr ULONG kTimer = 1;

// Created by OpenProgressDialog and handed to the dialog, which deletes it in WM_DESTROY.
struct Progress {
    Terminal* t;
    bool ended = false;  ///< a "C" or "Z" came
};

void closeDialog(HWND dlg) {
    WinDestroyWindow(dlg);
}

// A text too short to split gives an empty second part, which clears what the second line showed
// before.
void showText(HWND dlg, const std::string& text) {
    const auto [first, second] = SplitStatusText(text);
    WinSetDlgItemText(dlg, IDC_PROGRESS1, first.c_str());
    WinSetDlgItemText(dlg, IDC_PROGRESS2, second.c_str());
}

void show(HWND dlg, Progress& p, const TransferStatus& s) {
    WinSetWindowText(dlg, s.direction == 'S'   ? "Sending File"
                          : s.direction == 'R' ? "Receiving File"
                                               : "Transferring File");
    switch (s.kind) {
        case 'B': {
            char bytes[64], retries[40];
            std::snprintf(bytes, sizeof bytes, "%ld Bytes %s", static_cast<long>(s.bytes),
                          s.direction == 'S' ? "Sent" : "Received");
            // In a "B" record the code field carries the retransmission count.
            std::snprintf(retries, sizeof retries, "%d Retransmission(s)", s.code);
            WinSetDlgItemText(dlg, IDC_PROGRESS1, bytes);
            WinSetDlgItemText(dlg, IDC_PROGRESS2, retries);
            break;
        }
        case 'M':
            showText(dlg, s.text);
            break;
        case 'C':
            showText(dlg, s.text);
            [[fallthrough]];
        case 'Z':
            // From here on the button merely closes the dialog, since WM_COMMAND sends the cancel
            // request just while ended is false.
            p.ended = true;
            WinSetDlgItemText(dlg, IDC_XFERCANCEL, "Ok");
            WinAlarm(HWND_DESKTOP, WA_NOTE);
            // After a "C" the timer keeps running, so a record that follows it is still taken from
            // the queue. A "Z" is the last one read.
            if (s.kind == 'Z') WinStopTimer(0, dlg, kTimer);
            break;
        default:
            break;
    }
}

MRESULT EXPENTRY ProgressProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_INITDLG has stored the pointer and again after WM_DESTROY has freed it.
    auto* p = static_cast<Progress*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(dlg, QWL_USER, PVOIDFROMMP(mp2));
            WinStartTimer(0, dlg, kTimer, 250);
            return nullptr;
        case WM_TIMER: {
            Terminal& t = *p->t;
            REQUESTDATA req{};
            ULONG cb = 0;
            PVOID data = nullptr;
            BYTE prio = 0;
            // The read must not wait, because this is the window thread. One record is taken per
            // tick, so eight queued records need 2 s to show; an empty queue leaves the dialog as
            // it is.
            if (t.transfers.status &&
                DosReadQueue(t.transfers.status, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0) ==
                    NO_ERROR &&
                data) {
                // A block of another size is not decoded, but it still goes back to the session's
                // pool below with the size the queue reported.
                if (cb == kTransferStatusSize)
                    show(dlg, *p, ReadTransferStatus(static_cast<std::uint8_t*>(data)));
                t.session->pool().free(data, static_cast<USHORT>(cb));
            }
            return nullptr;
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_XFERCANCEL || SHORT1FROMMP(mp1) == DID_CANCEL) {
                Terminal& t = *p->t;
                // The timer stops first so that no further tick reads the queue. The queue itself
                // is closed later, when the client handles the posted UM_CLOSESTATUS.
                WinStopTimer(0, dlg, kTimer);
                WinPostMsg(t.client, UM_CLOSESTATUS, nullptr, nullptr);
                if (!p->ended) SendControlRequest(t, 'C');
                // Cleared so that OpenProgressDialog can open a new dialog. closeDialog comes last
                // because destroying the window deletes p.
                t.transfers.progress = 0;
                closeDialog(dlg);
            }
            return nullptr;
        case WM_DESTROY:
            delete p;
            WinSetWindowPtr(dlg, QWL_USER, nullptr);
            return WinDefDlgProc(dlg, msg, mp1, mp2);
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

// Breaks at the first space at index 30 or later and drops that space. A text of 40 characters
// with spaces at 28 and 33 gives parts of 33 and 6 characters. Shorter texts, and long ones
// without such a space, stay whole on the first line.
std::pair<std::string, std::string> SplitStatusText(const std::string& text) {
    if (text.size() >= 32)
        if (const std::size_t at = text.find(' ', 30); at != std::string::npos)
            return {text.substr(0, at), text.substr(at + 1)};
    return {text, ""};
}

// One dialog at a time: a second call while one is open does nothing. If loading fails, progress
// stays 0 and the record is freed here.
void OpenProgressDialog(Terminal& t) {
    if (t.transfers.progress) return;
    auto* p = new Progress{&t};
    t.transfers.progress = WinLoadDlg(HWND_DESKTOP, t.frame, ProgressProc, 0, IDD_PROGRESS, p);
    if (t.transfers.progress)
        WinShowWindow(t.transfers.progress, TRUE);
    else
        delete p;
}

}  // namespace twy
