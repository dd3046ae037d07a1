/*
 * Exchanges requests and replies with a terminal over two queues and a shared memory pool. open()
 * has to succeed first, since it fills in the pool, the queue handles, the terminal's process id
 * and the wake semaphore that the other calls use. Requests leave through send() as pool blocks;
 * replies arrive through take() and go back to the pool through drop(), in query() for the profile
 * summary and in next() for status records. Both wait on the same semaphore and ask
 * terminalAlive() whether the terminal has ended.
 */
#include "twyget/session_client.h"

#include <unistd.h>
#include <climits>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"

namespace twyget {
namespace {

constexpr ULONG kRetryMs = 150;
constexpr ULONG kWaitMs = 500;
constexpr int kWaitsPerCheck = 4;  // the terminal's life is looked at every 2 s

}  // namespace

// Handles that are still 0 are skipped, so a client whose open() stopped halfway is cleaned up
// here too.
SessionClient::~SessionClient() {
    if (requests_) DosCloseQueue(requests_);
    if (status_) DosCloseQueue(status_);
    if (sel_) DosFreeSeg(sel_);
    if (wake_) DosCloseEventSem(wake_);
}

// The order decides the answer: a missing segment gives NotActive before the lock is tried. What
// was acquired before a failure stays held until the destructor runs.
OpenResult SessionClient::open() {
    if (DosGetShrSeg(names_.segment.c_str(), &sel_) != NO_ERROR) {
        sel_ = 0;
        return OpenResult::NotActive;
    }
    pool_ = twy::Pool(sel_);
    if (DosCreateQueue(&status_, QUE_FIFO | QUE_CONVERT_ADDRESS, names_.status.c_str()) !=
        NO_ERROR) {
        status_ = 0;
        return OpenResult::Busy;
    }
    if (DosOpenQueue(&terminal_, &requests_, names_.request.c_str()) != NO_ERROR) {
        requests_ = 0;
        return OpenResult::NotActive;
    }
    DosCreateEventSem(nullptr, &wake_, 0, FALSE);
    return OpenResult::Open;
}

bool SessionClient::take(ULONG& cb, const std::uint8_t*& block) {
    REQUESTDATA req{};
    PVOID data = nullptr;
    BYTE prio = 0;
    if (DosReadQueue(status_, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, wake_) != NO_ERROR)
        return false;
    block = static_cast<const std::uint8_t*>(data);
    return true;
}

void SessionClient::drop(ULONG cb, const std::uint8_t* block) {
    // The size and address come from the queue, so a block that would run past the pool is left
    // alone.
    if (block && cb && pool_.bytesAfter(block) >= cb) pool_.free(block, static_cast<USHORT>(cb));
}

bool SessionClient::terminalAlive() {
    PID owner = 0;
    HQUEUE probe = 0;
    if (DosOpenQueue(&owner, &probe, names_.request.c_str()) != NO_ERROR) return false;
    DosCloseQueue(probe);
    // A restarted terminal can own a queue of the same name, so the owner must be the process that
    // open() recorded.
    return owner == terminal_;
}

bool SessionClient::query(std::uint16_t& defaultHost) {
    ULONG cb = 0;
    const std::uint8_t* block = nullptr;
    while (take(cb, block)) drop(cb, block);  // purged first
    // A transfer that was still ending takes and drops requests: asked again
    // every 2 s while the terminal lives.
    for (int waits = 0;; ++waits) {
        // At waits = 0 the request goes out without a life check; at 4, 8 and so on the terminal
        // is probed first and then asked again.
        if (waits % kWaitsPerCheck == 0) {
            if (waits && !terminalAlive()) return false;
            send(twy::ControlRequest('?'));
        }
        while (take(cb, block)) {
            if (cb == twy::kProfileSummarySize && pool_.bytesAfter(block) >= cb) {
                defaultHost = twy::SummaryDefaultHost(block);
                drop(cb, block);
                return true;
            }
            drop(cb, block);
        }
        DosWaitEventSem(wake_, kWaitMs);
        ULONG posts = 0;
        // Nothing is lost by resetting after the wait, because the loop reads the queue again
        // before it next waits.
        DosResetEventSem(wake_, &posts);
    }
}

void SessionClient::send(const twy::TransferRequest& request) {
    const auto size = static_cast<USHORT>(request.blockSize());
    std::uint8_t* block = pool_.allocWaiting(size, kRetryMs);
    twy::WriteTransferRequest(block, request);
    // A written block is the reader's to free; after a failed write it is still ours.
    if (DosWriteQueue(requests_, 0, size, block, 0) != NO_ERROR) pool_.free(block, size);
}

Next SessionClient::next(twy::TransferStatus& status) {
    ULONG cb = 0;
    const std::uint8_t* block = nullptr;
    if (take(cb, block)) {
        idle_ = 0;
        const bool record = cb == twy::kTransferStatusSize && pool_.bytesAfter(block) >= cb;
        // Read before drop(), which gives the block's memory back to the pool.
        if (record) status = twy::ReadTransferStatus(block);
        drop(cb, block);  // a late profile summary is dropped too
        return record ? Next::Status : Next::Waiting;
    }
    DosWaitEventSem(wake_, kWaitMs);
    ULONG posts = 0;
    DosResetEventSem(wake_, &posts);
    // idle_ counts waits since the last queue element: 1 to 3 return Waiting, the 4th probes the
    // terminal.
    if (++idle_ % kWaitsPerCheck == 0 && !terminalAlive()) return Next::TerminalGone;
    return Next::Waiting;
}

std::string FullPcPath(const std::string& name) {
    if (name.empty() || name[0] == '/') return name;
    const bool drivePath =
        (name.size() >= 2 && name[1] == ':') || name.find('\\') != std::string::npos;
    // "C:out.txt" and "dir\\out.txt" are resolved by the kernel call, while "out.txt" in /home/u
    // becomes "/home/u/out.txt". If either lookup fails, the name is returned unchanged.
    if (drivePath) {
        char full[CCHMAXPATH] = {};
        return DosQueryPathInfo(name.c_str(), FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR
                   ? std::string(full)
                   : name;
    }
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : name;
}

}  // namespace twyget
