/*
 * Serves requests that arrive as pool blocks on a queue this thread creates, one at a time. run
 * reads a block and serve parses it, opens the status queue, and either replies with a profile
 * summary or calls the protocol's handler with a TransferContext. While a handler runs, nobody
 * else reads the request queue, so the handler has to call pollCancel to see cancel and stop
 * requests. Status and summary blocks pass to the status queue's reader once written, and are
 * freed here if the write fails.
 */
#include "terminal/session/request_server.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"
#include "terminal/session/threads.h"

namespace twy {

// The size to free is worked out from the request itself, so the block has to parse first.
void FreeRequestBlock(Pool& pool, const std::uint8_t* block) {
    const auto req = ReadTransferRequest(block, pool.bytesAfter(block));
    if (req) pool.free(block, static_cast<USHORT>(req->blockSize()));
}

bool TransferContext::writeStatus(const TransferStatus& status) {
    if (requesterGone_) return false;
    std::uint8_t* block = pool_.allocWaiting(kTransferStatusSize, 150);
    WriteTransferStatus(block, status);
    if (DosWriteQueue(status_, status.code, kTransferStatusSize, block, 0) == NO_ERROR) return true;
    pool_.free(block, kTransferStatusSize);
    // A refused write is remembered: later calls return false without allocating, and pollCancel
    // reports a cancel.
    requesterGone_ = true;
    return false;
}

// Empties the request queue without waiting. Requests sent during a transfer are therefore
// consumed here and not served afterwards.
bool TransferContext::pollCancel() {
    bool cancel = requesterGone_;
    for (;;) {
        REQUESTDATA req{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE prio = 0;
        if (DosReadQueue(requests_, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0) != NO_ERROR) break;
        // A stop is known by sender and value together, and is handled before the data pointer is
        // looked at.
        if (req.pid == self_ && req.ulData == kStopRequest) {
            stopRequested_ = true;
            cancel = true;
            continue;
        }
        const auto* block = static_cast<const std::uint8_t*>(data);
        if (!block || pool_.bytesAfter(block) < kRequestHeadSize) continue;
        // A request other than 'C' only prompts a check of who owns the status queue; if the owner
        // is unchanged, the request is dropped and the transfer continues.
        if (block[0] == 'C')
            cancel = true;
        else if (!requesterHolds())
            requesterGone_ = cancel = true;
        FreeRequestBlock(pool_, block);
    }
    return cancel || stopRequested_;
}

bool TransferContext::requesterHolds() const {
    // The status queue is the transfer's lock: a new owner means that the
    // requester has gone and another took the lock.
    if (statusName_.empty()) return true;
    PID owner = 0;
    HQUEUE probe = 0;
    if (DosOpenQueue(&owner, &probe, statusName_.c_str()) != NO_ERROR) return false;
    DosCloseQueue(probe);
    return owner == statusOwner_;
}

RequestServer::RequestServer(Pool& pool, std::string requestName, std::string statusName,
                             CurrentProfile& profile)
    : pool_(pool),
      requestName_(std::move(requestName)),
      statusName_(std::move(statusName)),
      profile_(profile) {}

void RequestServer::addProtocol(char protocol, ProtocolHandler handler) {
    protocols_[protocol] = std::move(handler);
}

void RequestServer::start() {
    tid_ = StartThread(16384, [this] { run(); });
    if (!tid_) failed_ = true;
}

void RequestServer::join() {
    if (tid_) DosWaitThread(&tid_, DCWW_WAIT);
    tid_ = 0;
}

bool RequestServer::serve(const std::uint8_t* block, HQUEUE requests) {
    const auto request = ReadTransferRequest(block, pool_.bytesAfter(block));
    if (!request) return false;  // strings that do not end in the pool: nothing to serve or free
    PID owner = 0;
    HQUEUE status = 0;
    // The result is not tested because status starts at 0, which the code below takes to mean that
    // there is no queue to reply on or close.
    DosOpenQueue(&owner, &status, statusName_.c_str());
    bool stop = false;
    if (request->command == '?') {
        std::uint8_t* reply = pool_.allocWaiting(kProfileSummarySize, 150);
        profile_.summary(reply);
        if (!status || DosWriteQueue(status, 0, kProfileSummarySize, reply, 0) != NO_ERROR)
            pool_.free(reply, kProfileSummarySize);
    } else if (request->command == 'S' || request->command == 'R') {
        auto it = protocols_.find(request->protocol);
        if (it != protocols_.end()) {
            TransferContext context(pool_, requests, status, *request, profile_, statusName_,
                                    owner);
            it->second(context);
            if (request->protocol == 'I' && afterHost_) afterHost_();
            // pollCancel has already taken the stop request off the queue, so it has to be handed
            // back to run, which would otherwise go on waiting for requests.
            stop = context.stopRequested();
        }
    }
    if (status) DosCloseQueue(status);
    ownRequest = false;
    pool_.free(block, static_cast<USHORT>(request->blockSize()));
    return stop;
}

void RequestServer::run() {
    HQUEUE hq = 0;
    if (DosCreateQueue(&hq, QUE_FIFO | QUE_CONVERT_ADDRESS, requestName_.c_str()) != NO_ERROR) {
        failed_ = true;
        return;
    }
    const PID self = DosQueryProcessId();
    for (;;) {
        REQUESTDATA req{};
        const std::uint8_t* block = nullptr;
        if (!ReadQueueElement(hq, req, block)) break;
        if (req.pid == self && req.ulData == kStopRequest) break;
        // The size test comes first, so serve gets only blocks with room for a request head before
        // the end of the pool; its true result ends the loop.
        if (block && pool_.bytesAfter(block) >= kRequestHeadSize && serve(block, hq)) break;
    }
    DosCloseQueue(hq);
}

}  // namespace twy
