/*
 * Claims a session letter by creating its shared segment, then brings up three threads that share
 * the pool inside it: line-in, port control and the request server. The start-up opens each
 * thread's queue before it starts the next thread, so a nonzero handle means that thread got as
 * far as its queue. Shutdown sends a stop through those same handles and joins each thread.
 */
#include "terminal/session/session.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "terminal/session/line_out.h"
#include "terminal/session/threads.h"

namespace twy {

std::unique_ptr<Session> Session::Claim(char requested) {
    std::string candidates = kSessionCandidates;
    // Asking for K tries K first, then the other candidates in their order; the letter it replaces
    // is no longer tried.
    if (requested) candidates[0] = requested;
    for (char letter : candidates) {
        SessionNames names = NamesForLetter(letter);
        SEL sel = 0;
        if (DosAllocShrSeg(0, names.segment.c_str(), &sel) != NO_ERROR) continue;
        if (DosSubSet(sel, 1, 0) != NO_ERROR) {
            DosFreeSeg(sel);
            continue;
        }
        return std::unique_ptr<Session>(new Session(std::move(names), sel));
    }
    return nullptr;
}

Session::~Session() {
    // The threads work in the pool of this segment, so they are joined before it is freed.
    stop();
    DosFreeSeg(sel_);
}

bool Session::startThreads(SessionSetup setup) {
    setup_ = std::move(setup);
    profile_ = std::make_unique<CurrentProfile>(pool_.allocWaiting(kProfileRecordSize, 100));

    lineInThread_ =
        std::make_unique<LineIn>(pool_, names_.lineIn, setup_.handlers, setup_.lineInHooks);
    lineInThread_->start();
    lineIn_ = WaitForQueue(names_.lineIn, lineInThread_->failed());

    port_ = std::make_unique<PortControl>(
        pool_, PortNames{names_.lineOut, names_.lineIn, names_.commInSem}, setup_.portOpenFailed);
    port_->start();
    lineOut_ = WaitForQueue(names_.lineOut, port_->failed());

    requests_ = std::make_unique<RequestServer>(pool_, names_.request, names_.status, *profile_);
    for (auto& [protocol, handler] : setup_.protocols) requests_->addProtocol(protocol, handler);
    requests_->setAfterHostTransfer(setup_.afterHostTransfer);
    requests_->start();
    requestQueue_ = WaitForQueue(names_.request, requests_->failed());
    // A failed wait gives 0 and the later threads are started all the same, so the outcome is
    // judged only here.
    running_ = lineIn_ && lineOut_ && requestQueue_;
    return running_;
}

void Session::stop() {
    // Each handle is zeroed after its join, so a second call, such as the destructor's after an
    // explicit stop, does nothing.
    if (lineOut_) {
        WriteElement(pool_, lineOut_, ControlElement(LINE_STOP), 20);
        port_->join();
        DosCloseQueue(lineOut_);
        lineOut_ = 0;
    }
    if (lineIn_) {
        WriteElement(pool_, lineIn_, ControlElement(LINE_STOP), 20);
        lineInThread_->join();
        DosCloseQueue(lineIn_);
        lineIn_ = 0;
    }
    if (requestQueue_) {
        DosWriteQueue(requestQueue_, kStopRequest, 0, nullptr, 0);
        requests_->join();
        DosCloseQueue(requestQueue_);
        requestQueue_ = 0;
    }
    running_ = false;
}

}  // namespace twy
