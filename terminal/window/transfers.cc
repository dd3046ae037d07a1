/*
 * Ties file transfers to one terminal window: the host transfer reads and changes the window's
 * video space and types through its client, while menu commands become request blocks on the
 * session's request queue. Installation only registers the protocols; a host session is then built
 * for each transfer from the terminal and that transfer's context. A menu transfer creates its
 * status queue, runs the transfer dialog, opens the progress dialog and only then writes the
 * request, so the queue exists before an answer can come. The queue's handle stays in the window's
 * transfer state until CloseStatusQueue drains and closes it.
 */
#include "terminal/window/transfers.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"
#include "platform/video/vio.h"
#include "terminal/session/line_out.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

constexpr ULONG kFrameRetryMs = 10;    // the frame senders' pool retry
constexpr ULONG kStatusRetryMs = 150;  // the status writers' and the cancel's

// The host transfer's session: the screen is the window's video space, keys
// go as character messages to the client so the emulation maps them.
class WindowHostSession : public HostSession {
  public:
    WindowHostSession(Terminal& t, TransferContext& c) : t_(t), c_(c) {}
    std::string screen() override {
        // The string is 24 rows of 80 characters without line ends, so its index is the same
        // position that cursor() returns. It starts as blanks, so cells that the read does not
        // fill still hold a character.
        std::string s(1920, ' ');
        USHORT n = 1920;
        VioReadCharStr(s.data(), &n, 0, 0, t_.hvps);
        s.resize(1920, ' ');
        return s;
    }
    int cursor() override {
        USHORT row = 0, col = 0;
        VioGetCurPos(&row, &col, t_.hvps);
        // Row 2, column 5 gives 2 * 80 + 5 = 165; clearCell() divides by 80 to get back to the
        // same cell.
        return row * 80 + col;
    }
    void setCursor(int row, int col) override {
        VioSetCurPos(static_cast<USHORT>(row), static_cast<USHORT>(col), t_.hvps);
    }
    void clearCell(int pos) override {
        const char zero = 0;
        // Writes the character alone, so the cell keeps its attribute.
        VioWrtNChar(&zero, 1, static_cast<USHORT>(pos / 80), static_cast<USHORT>(pos % 80),
                    t_.hvps);
    }
    void blank() override {
        const BYTE cell[2] = {' ', 7};
        VioWrtNCell(cell, 1920, 0, 0, t_.hvps);
    }
    void freezePainting() override { PostRetry(t_.client, UM_SETUPDATE, MPFROMSHORT(0), nullptr); }
    void typeChar(char c) override { TypeChar(t_, c); }
    void typeKey(HostKey key) override {
        // Indexed by the value of the HostKey, so the order here must stay that of the
        // enumerators.
        static constexpr USHORT kKeys[] = {VK_ENTER, VK_F1, VK_F2, VK_HOME, VK_END};
        TypeVirtualKey(t_, kKeys[static_cast<int>(key)]);
    }
    void send(const char* chars, std::size_t n) override {
        SendChars(t_.session->pool(), t_.session->lineOut(), chars, n, kFrameRetryMs);
    }
    void alarm() override { PostRetry(t_.client, UM_ALARM, nullptr, nullptr); }
    void sleep(ULONG ms) override { DosSleep(ms); }
    bool cancelled() override { return c_.pollCancel(); }
    void status(const TransferStatus& s) override { c_.writeStatus(s); }

  private:
    Terminal& t_;
    TransferContext& c_;
};

void writeRequest(Terminal& t, const TransferRequest& r) {
    PID owner = 0;
    HQUEUE requests = 0;
    // Without a request queue the request is dropped before a block is taken; callers get no
    // result.
    if (DosOpenQueue(&owner, &requests, t.session->names().request.c_str()) != NO_ERROR) return;
    Pool& pool = t.session->pool();
    std::uint8_t* block = pool.allocWaiting(static_cast<USHORT>(r.blockSize()), kStatusRetryMs);
    WriteTransferRequest(block, r);
    // Once written, the block belongs to the queue's reader. After a failed write it is still ours
    // and goes back with the size it was allocated with.
    if (DosWriteQueue(requests, 0, static_cast<ULONG>(r.blockSize()), block, 0) != NO_ERROR)
        pool.free(block, static_cast<USHORT>(r.blockSize()));
    DosCloseQueue(requests);
}

}  // namespace

void InstallTransfers(Terminal& t, SessionSetup& setup) {
    t.transfers.xmodem.install(setup, *t.session);
    // The handler keeps a reference to the terminal, which must therefore outlive the installed
    // protocols. The session object lasts for one transfer.
    setup.protocols['I'] = [&t](TransferContext& c) {
        WindowHostSession session(t, c);
        RunHostTransfer(session, c.request(), c.profile().get(), t.transfers.hostTimings);
    };
}

void SendControlRequest(Terminal& t, char command) {
    writeRequest(t, ControlRequest(command));
}

void StartMenuTransfer(Terminal& t, char command) {
    TransferState& x = t.transfers;
    HQUEUE status = 0;
    // The queue's fixed name also serves as the lock: a second create fails with
    // ERROR_QUE_DUPLICATE while a transfer holds it.
    const APIRET rc =
        DosCreateQueue(&status, QUE_FIFO | QUE_CONVERT_ADDRESS, t.session->names().status.c_str());
    if (rc == ERROR_QUE_DUPLICATE) {
        // The running transfer is asked to end; the menu's own queue, if any, closes.
        if (WinMessageBox(HWND_DESKTOP, t.frame,
                          "File Transfer Already in Progress\rAbort Current File Transfer?",
                          "Failed!", 0, MB_YESNO | MB_DEFBUTTON2 | MB_ERROR) == MBID_YES) {
            // Posted, so the queue closes when the window handles the message, while the cancel
            // request is written at once.
            WinPostMsg(t.client, UM_CLOSESTATUS, nullptr, nullptr);
            SendControlRequest(t, 'C');
        }
        return;
    }
    if (rc != NO_ERROR) return;
    // Stored before the dialog runs, because CloseStatusQueue finds the queue through this handle
    // when the user cancels.
    x.status = status;
    t.session->requests().ownRequest = true;
    TransferRequest request;
    if (!RunTransferDialog(t, command, request)) {
        CloseStatusQueue(t);
        t.session->requests().ownRequest = false;
        return;
    }
    OpenProgressDialog(t);
    request.command = command;
    writeRequest(t, request);
}

void CloseStatusQueue(Terminal& t) {
    TransferState& x = t.transfers;
    if (!x.status) return;
    // Purged by reading: every waiting block goes back to the pool.
    for (;;) {
        REQUESTDATA req{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE prio = 0;
        // DCWW_NOWAIT makes the read fail on an empty queue, which ends the loop; a waiting read
        // would block the window's thread.
        if (DosReadQueue(x.status, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0) != NO_ERROR) break;
        // The element's length is also the size handed back to the pool, so just the two known
        // record lengths are freed.
        if (data && (cb == kTransferStatusSize || cb == kProfileSummarySize))
            t.session->pool().free(data, static_cast<USHORT>(cb));
    }
    DosCloseQueue(x.status);
    x.status = 0;
}

}  // namespace twy
