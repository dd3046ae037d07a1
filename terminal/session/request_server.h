// The request server: serves the request queue one request at a time, in
// queue order. A status query is answered with the profile summary; transfer
// requests go to the protocol handler registered for their protocol
// character ("I" host transfer, "X" Xmodem); others are ignored.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/kernel/threads.h"
#include "platform/kernel/types.h"
#include "terminal/session/current_profile.h"
#include "terminal/shared/pool.h"
#include "terminal/shared/transfer_records.h"

namespace twy {

/// What a running transfer has of the session.
class TransferContext {
  public:
    /// status: the requester's status queue (0: it could not be opened),
    /// named statusName and owned by statusOwner.
    TransferContext(Pool& pool, HQUEUE requests, HQUEUE status, const TransferRequest& request,
                    CurrentProfile& profile, std::string statusName = {}, PID statusOwner = 0)
        : pool_(pool),
          requests_(requests),
          status_(status),
          request_(request),
          profile_(profile),
          statusName_(std::move(statusName)),
          statusOwner_(statusOwner),
          requesterGone_(status == 0),
          self_(DosQueryProcessId()) {}
    const TransferRequest& request() const { return request_; }
    CurrentProfile& profile() { return profile_; }
    Pool& pool() { return pool_; }
    /// Writes a status record (137 bytes, a full pool retried every 150 ms)
    /// with its code as the element's request word. False when the status
    /// queue is gone: its owner ended or closed it.
    bool writeStatus(const TransferStatus& status);
    /// Takes every waiting element of the request queue without waiting: true
    /// when one was a cancel request; every other is freed and dropped. Also
    /// true once the requester is gone (nobody would see the transfer's end:
    /// a status write failed, or another request shows that the status queue
    /// is no longer the requester's) and when the session is stopping.
    bool pollCancel();
    /// The session's stop request was taken by pollCancel.
    bool stopRequested() const { return stopRequested_; }
    /// The status queue still belongs to the requester.
    bool requesterHolds() const;

  private:
    Pool& pool_;
    HQUEUE requests_;
    HQUEUE status_;
    const TransferRequest& request_;
    CurrentProfile& profile_;
    std::string statusName_;
    PID statusOwner_;
    bool requesterGone_ = false;
    bool stopRequested_ = false;
    PID self_;
};

using ProtocolHandler = std::function<void(TransferContext&)>;

class RequestServer {
  public:
    RequestServer(Pool& pool, std::string requestName, std::string statusName,
                  CurrentProfile& profile);
    /// Before start: the handler of a protocol character.
    void addProtocol(char protocol, ProtocolHandler handler);
    /// Run after a host transfer ("I"): blank the screen and repaint.
    void setAfterHostTransfer(std::function<void()> fn) { afterHost_ = std::move(fn); }
    void start();
    void join();
    const std::atomic<bool>& failed() const { return failed_; }

    /// Set by the window for a transfer started from its own menu.
    std::atomic<bool> ownRequest{false};

    /// Serves one request block (the thread's work); true when a transfer
    /// took the session's stop request meanwhile.
    bool serve(const std::uint8_t* block, HQUEUE requests);

  private:
    void run();
    Pool& pool_;
    std::string requestName_, statusName_;
    CurrentProfile& profile_;
    std::map<char, ProtocolHandler> protocols_;
    std::function<void()> afterHost_;
    std::atomic<bool> failed_{false};
    TID tid_ = 0;
};

/// Frees a request block with the size its strings give (144 when they do not
/// end inside the pool, which keeps a damaged block rather than free too much).
void FreeRequestBlock(Pool& pool, const std::uint8_t* block);

}  // namespace twy
