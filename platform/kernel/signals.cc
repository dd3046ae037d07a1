// Signal handlers over the host's signals. The host handler only writes the
// signal's number into a pipe; a dispatcher thread reads it and calls the
// program's handler there, so the handler may take locks and make any call.
#include "platform/kernel/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/kernel/errors.h"

namespace {

struct Slot {
    USHORT number;
    int host;
    PFNSIGHANDLER handler = nullptr;
    USHORT action = SIGA_KILL;
    bool held = false;     // the handler was called and not yet acknowledged
    bool pending = false;  // one that came meanwhile
};

std::mutex gMutex;
Slot gSlots[] = {{SIG_CTRLC, SIGINT}, {SIG_KILLPROCESS, SIGTERM}, {SIG_CTRLBREAK, SIGQUIT}};
int gPipe[2] = {-1, -1};

Slot* slotOf(USHORT number) {
    for (Slot& s : gSlots)
        if (s.number == number) return &s;
    return nullptr;
}

void onHostSignal(int host) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(host);
    ssize_t written = ::write(gPipe[1], &byte, 1);  // a full pipe drops it: one is waiting anyway
    (void)written;
    errno = saved;
}

void deliver(int host) {
    PFNSIGHANDLER handler = nullptr;
    USHORT number = 0;
    {
        std::lock_guard lock(gMutex);
        Slot* s = nullptr;
        for (Slot& each : gSlots)
            if (each.host == host) s = &each;
        if (s == nullptr || s->action != SIGA_ACCEPT || s->handler == nullptr) return;
        if (s->held) {
            s->pending = true;
            return;
        }
        s->held = true;
        handler = s->handler;
        number = s->number;
    }
    handler(0, number);
}

void dispatch() {
    for (;;) {
        unsigned char byte;
        ssize_t n = ::read(gPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        deliver(byte);
    }
}

// The pipe and the dispatcher thread, once (with gMutex held).
bool start() {
    if (gPipe[0] >= 0) return true;
    if (::pipe2(gPipe, O_CLOEXEC) != 0) return false;
    ::fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(dispatch).detach();
    return true;
}

}  // namespace

APIRET DosSetSigHandler(PFNSIGHANDLER handler, PFNSIGHANDLER* previous, PUSHORT previousAction,
                        USHORT action, USHORT sigNum) {
    std::lock_guard lock(gMutex);
    Slot* s = slotOf(sigNum);
    if (s == nullptr) return ERROR_INVALID_SIGNAL_NUMBER;
    if (action > SIGA_ACKNOWLEDGE || (action == SIGA_ACCEPT && handler == nullptr))
        return ERROR_INVALID_PARAMETER;
    if (previous != nullptr) *previous = s->handler;
    if (previousAction != nullptr) *previousAction = s->action;
    if (action == SIGA_ACKNOWLEDGE) {
        s->held = false;
        if (s->pending) {  // deliver the one that waited
            s->pending = false;
            onHostSignal(s->host);
        }
        return NO_ERROR;
    }
    if (!start()) return ERROR_NOT_ENOUGH_MEMORY;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = action == SIGA_KILL ? SIG_DFL : onHostSignal;
    if (::sigaction(s->host, &sa, nullptr) != 0) return ERROR_INVALID_PARAMETER;
    s->action = action;
    s->handler = action == SIGA_ACCEPT ? handler : nullptr;
    s->held = false;
    s->pending = false;
    return NO_ERROR;
}
