// Xmodem as a session's protocol "X": on the request-server thread the line
// goes to binary mode and the transfer's receive handler goes on top of the
// line-in thread's stack, so received characters reach the transfer through
// the mailbox instead of the screen; at the end both are undone.
#pragma once
#include "terminal/session/session.h"
#include "terminal/transfer/mailbox.h"
#include "terminal/transfer/xmodem.h"

namespace twy {

/// The reference of the transfer's receive handler in push elements.
constexpr std::uint32_t kXmodemHandler = 210;

class XmodemService {
  public:
    explicit XmodemService(XmodemTimings timings = {}) : timings_(timings) {}
    /// Before a transfer starts (tests shorten the time-outs).
    void setTimings(const XmodemTimings& t) { timings_ = t; }
    /// Before the session's threads start: the receive handler and the
    /// protocol. The service outlives the session's threads.
    void install(SessionSetup& setup, Session& session);

    /// One transfer for the context's request (the protocol handler's work).
    void run(TransferContext& context, Session& session);

  private:
    Mailbox mailbox_;
    XmodemTimings timings_;
};

}  // namespace twy
