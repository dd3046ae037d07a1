// The window's part of the transfers: the two protocols installed into the
// session, the host transfer's hold on the screen and the keys, transfers
// started from the File menu with their transfer and progress dialogs.
#pragma once
#include <atomic>
#include <string>
#include <utility>

#include "platform/window/win.h"
#include "terminal/session/session.h"
#include "terminal/transfer/host_transfer.h"
#include "terminal/transfer/xmodem_transfer.h"

namespace twy {

struct Terminal;

/// What the transfer dialogs keep from one use to the next.
struct TransferDialogMemory {
    std::string hostFile, recordFormat, recordLength, options;
    bool ascii = false, crlf = false, append = false, oneK = false;
};

struct TransferState {
    XmodemService xmodem;
    HostTimings hostTimings;
    /// The status queue of a transfer started from the menu (window thread).
    HQUEUE status = 0;
    HWND progress = 0;
    TransferDialogMemory remembered;
};

/// At window creation, before the session's threads start.
void InstallTransfers(Terminal& t, SessionSetup& setup);
/// File / Send ('S') and File / Receive ('R').
void StartMenuTransfer(Terminal& t, char command);
/// UM_CLOSESTATUS: takes what waits in the menu's status queue and closes it.
void CloseStatusQueue(Terminal& t);
/// Writes a 144-byte cancel request or status query to the request queue.
void SendControlRequest(Terminal& t, char command);

/// The transfer dialog (800, or 820 for Xmodem): the request, without its
/// command byte; false on Cancel.
bool RunTransferDialog(Terminal& t, char command, TransferRequest& request);
/// The progress dialog (830) of a transfer from the menu, fed by its status queue.
void OpenProgressDialog(Terminal& t);
/// The dialog's two lines of a status text: split at the first blank from
/// position 30 on, when the text has at least 32 characters.
std::pair<std::string, std::string> SplitStatusText(const std::string& text);

/// Defines dialogs 800, 820 and 830.
void DefineTransferDialogs();

}  // namespace twy
