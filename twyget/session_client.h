// twyget's side of a terminal session: the shared segment opened by name,
// the status queue it creates (the lock that says a transfer is in progress),
// the request queue it writes. Every block it sends is allocated in the
// terminal's pool; every status record it reads is freed there.
#pragma once
#include <cstdint>
#include <string>

#include "platform/kernel/types.h"
#include "terminal/shared/pool.h"
#include "terminal/shared/session_names.h"
#include "terminal/shared/transfer_records.h"

namespace twyget {

enum class OpenResult { Open, NotActive, Busy };
enum class Next { Status, Waiting, TerminalGone };

class SessionClient {
  public:
    explicit SessionClient(twy::SessionNames names) : names_(std::move(names)) {}
    /// Closes both queues and releases the segment.
    ~SessionClient();
    OpenResult open();
    /// Asks for the profile summary: the terminal's default host (212 Kesh,
    /// 213 Ludo). False when the terminal has gone.
    bool query(std::uint16_t& defaultHost);
    /// Writes a request (a full pool is retried every 150 ms).
    void send(const twy::TransferRequest& request);
    /// The next status record, waiting up to half a second (less when the
    /// wake semaphore is posted).
    Next next(twy::TransferStatus& status);
    /// Posted to cut a wait short (the Ctrl-C handler).
    HEV wake() const { return wake_; }

  private:
    bool terminalAlive();
    // A status-queue element: its size and block, or false when none waits.
    bool take(ULONG& cb, const std::uint8_t*& block);
    void drop(ULONG cb, const std::uint8_t* block);

    twy::SessionNames names_;
    SEL sel_ = 0;
    twy::Pool pool_;
    HQUEUE status_ = 0, requests_ = 0;
    PID terminal_ = 0;
    HEV wake_ = 0;
    int idle_ = 0;
};

/// The PC file as the terminal must see it: a relative name is taken in the
/// current directory (the host's working directory), a drive path is made
/// whole; the terminal runs elsewhere.
std::string FullPcPath(const std::string& name);

}  // namespace twyget
