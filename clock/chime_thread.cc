/*
 * Plays chimes on a thread of their own, so that the caller of Ring does not wait for the sound.
 * Ring leaves hour and quarter in atomics and posts release_; Main wakes, plays the steps built
 * from them and resets release_. Start has to come before Ring, which otherwise does nothing.
 */
#include "clock/chime_thread.h"

#include "clock/chime.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"

namespace horaview {

bool ChimeThread::Start() {
    if (tid_ != 0) return true;
    // Left set by an earlier Stop, the flag would end a restarted thread at its first release.
    stopping_ = false;
    if (DosCreateEventSem(nullptr, &release_, 0, FALSE) != 0 ||
        DosCreateEventSem(nullptr, &stop_, 0, FALSE) != 0 ||
        DosCreateThread(&tid_, Main, ULONG_PTR(this), CREATE_READY, 4096) != 0) {
        tid_ = 0;
        return false;
    }
    return true;
}

void ChimeThread::Ring(unsigned hour, unsigned quarter) {
    if (tid_ == 0) return;
    hour_ = hour;
    quarter_ = quarter;
    DosPostEventSem(release_);
}

void ChimeThread::Stop() {
    if (tid_ == 0) return;
    // The flag goes first: a thread woken by either post must already find it set. The semaphores
    // close only after the thread has ended, as it waits on them.
    stopping_ = true;
    DosPostEventSem(stop_);
    DosPostEventSem(release_);
    DosWaitThread(&tid_, DCWW_WAIT);
    tid_ = 0;
    DosCloseEventSem(release_);
    DosCloseEventSem(stop_);
}

void ChimeThread::Main(ULONG_PTR arg) {
    auto* self = reinterpret_cast<ChimeThread*>(arg);
    for (;;) {
        DosWaitEventSem(self->release_, SEM_INDEFINITE_WAIT);
        if (self->stopping_) return;
        PlayChime(
            ChimeSteps(self->hour_, self->quarter_),
            [self](ULONG ms) { DosWaitEventSem(self->stop_, ms); }, &self->stopping_);
        // Set again. A stop is flagged before its post, so one that comes
        // while the post is reset is seen below.
        ULONG count;
        DosResetEventSem(self->release_, &count);
        if (self->stopping_) return;
    }
}

}  // namespace horaview
