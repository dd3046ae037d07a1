/*
 * Starts threads from closures and wraps the reading and opening of queues. A closure crosses the
 * platform's single integer argument as a pointer to a heap copy, which the new thread takes over
 * and frees when the function returns.
 */
#include "terminal/session/threads.h"

#include <memory>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"

namespace twy {
namespace {

void trampoline(ULONG_PTR arg) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(arg));
    (*fn)();
}

}  // namespace

TID StartThread(ULONG stack, std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    TID tid = 0;
    if (DosCreateThread(&tid, trampoline, reinterpret_cast<ULONG_PTR>(heap), CREATE_READY, stack) !=
        NO_ERROR) {
        // No thread took the copy over, so it is still owned here.
        delete heap;
        return 0;
    }
    return tid;
}

bool ReadQueueElement(HQUEUE hq, REQUESTDATA& request, const std::uint8_t*& block) {
    ULONG cb = 0;
    PVOID data = nullptr;
    BYTE prio = 0;
    if (DosReadQueue(hq, &request, &cb, &data, 0, DCWW_WAIT, &prio, 0) != NO_ERROR) return false;
    block = static_cast<const std::uint8_t*>(data);
    return true;
}

HQUEUE WaitForQueue(const std::string& name, const std::atomic<bool>& failed, ULONG timeoutMs) {
    // Only the sleeps are counted: a timeout of 300 tries at 0, 100, 200 and 300 ms, then gives up
    // after 400.
    for (ULONG waited = 0; !failed.load() && waited <= timeoutMs; waited += 100) {
        PID owner = 0;
        HQUEUE hq = 0;
        if (DosOpenQueue(&owner, &hq, name.c_str()) == NO_ERROR) return hq;
        DosSleep(100);
    }
    return 0;
}

}  // namespace twy
