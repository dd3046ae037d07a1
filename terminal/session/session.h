// One terminal session: the claimed letter and its named objects (the shared
// pool, the four queues, the semaphores), the current profile record and the
// session's threads, started in their order.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "terminal/serial/port_control.h"
#include "terminal/session/current_profile.h"
#include "terminal/session/line_in.h"
#include "terminal/session/request_server.h"
#include "terminal/shared/pool.h"
#include "terminal/shared/session_names.h"

namespace twy {

struct SessionSetup {
    ReceiveHandlers handlers;
    LineInHooks lineInHooks;
    std::function<void(APIRET)> portOpenFailed;
    std::map<char, ProtocolHandler> protocols;
    std::function<void()> afterHostTransfer;
};

class Session {
  public:
    /// Claims the letter asked for (0: none), else the first free of I to R, by
    /// creating its shared segment; null when all eleven candidates are taken.
    static std::unique_ptr<Session> Claim(char requested);
    ~Session();

    char letter() const { return names_.letter; }
    const SessionNames& names() const { return names_; }
    Pool& pool() { return pool_; }

    /// The start-up of window creation: the current record from the pool, the
    /// line-in thread (waiting until its queue opens), the port-control thread
    /// (likewise), then the request server. False when one could not start.
    bool startThreads(SessionSetup setup);
    /// Ends the threads (they otherwise end with the process).
    void stop();

    HQUEUE lineOut() const { return lineOut_; }
    HQUEUE lineIn() const { return lineIn_; }
    CurrentProfile& profile() { return *profile_; }
    RequestServer& requests() { return *requests_; }
    PortControl& port() { return *port_; }
    LineIn& lineInThread() { return *lineInThread_; }

  private:
    Session(SessionNames names, SEL sel) : names_(std::move(names)), sel_(sel), pool_(sel) {}
    SessionNames names_;
    SEL sel_;
    Pool pool_;
    SessionSetup setup_;
    std::unique_ptr<CurrentProfile> profile_;
    std::unique_ptr<LineIn> lineInThread_;
    std::unique_ptr<PortControl> port_;
    std::unique_ptr<RequestServer> requests_;
    HQUEUE lineIn_ = 0, lineOut_ = 0, requestQueue_ = 0;
    bool running_ = false;
};

}  // namespace twy
