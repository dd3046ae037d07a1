// Asynchronous timers: one thread keeps the pending timers in time order and
// posts an event semaphore or clears a system semaphore when one is due.
// A repeating timer is rescheduled from its previous due time, so it does not
// drift; ticks missed while the machine was busy are skipped, not bunched.
#include "platform/kernel/timers.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

// One pending timer. A period of zero marks a one shot, which is why a repeating timer must have
// an interval above zero.
struct Timer {
    Clock::time_point due;
    Clock::duration period{};  // zero for one shot
    ULONG sem = 0;
};

// Callers add and remove timers under m_, while one detached thread in Run waits for the earliest
// due time and signals its semaphore. m_ guards both timers_ and next_.
class TimerThread {
  public:
    static TimerThread& Get() {
        // Never deleted: the detached thread uses the object until the process ends.
        static TimerThread* t = new TimerThread;
        return *t;
    }
    HTIMER Start(ULONG msec, ULONG sem, bool repeat) {
        std::lock_guard lock(m_);
        HTIMER id = next_++;
        auto d = std::chrono::milliseconds(msec);
        timers_[id] =
            Timer{Clock::now() + d, repeat ? Clock::duration(d) : Clock::duration::zero(), sem};
        // Wakes Run so that it looks again; otherwise a new timer due before the one it sleeps for
        // would fire late.
        cv_.notify_one();
        return id;
    }
    bool Stop(HTIMER id) {
        std::lock_guard lock(m_);
        return timers_.erase(id) > 0;
    }

  private:
    TimerThread() {
        std::thread([this] { Run(); }).detach();
    }
    void Run() {
        std::unique_lock lock(m_);
        for (;;) {
            // The map is ordered by id, not by time, so every pass searches for the earliest
            // timer. On equal due times the lower id goes first.
            auto first = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (first == timers_.end() || it->second.due < first->second.due) first = it;
            }
            if (first == timers_.end()) {
                cv_.wait(lock);
                continue;
            }
            auto now = Clock::now();
            if (first->second.due > now) {
                Clock::time_point due = first->second.due;  // Stop may erase the timer meanwhile
                cv_.wait_until(lock, due);
                continue;
            }
            ULONG sem = first->second.sem;
            // A one shot leaves the map before its semaphore is signalled, so a later Stop finds
            // nothing and returns false.
            if (first->second.period == Clock::duration::zero()) {
                timers_.erase(first);
            } else {
                Timer& t = first->second;
                t.due += t.period;
                // Skips missed ticks but keeps the rhythm. With period 100, due 1000 and now 1350,
                // due becomes 1100, then 1350 + 100 - 250 % 100 = 1400.
                if (t.due <= now) t.due = now + t.period - (now - t.due) % t.period;
            }
            // The semaphore is signalled without m_, so other threads can start or stop timers
            // meanwhile. That may invalidate first, so the loop searches afresh afterwards.
            lock.unlock();
            tessaro::kernel::NotifySem(sem);
            lock.lock();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::map<HTIMER, Timer> timers_;
    HTIMER next_ = 0x9001;
};

// Checks everything before starting, so a failed call leaves *timer untouched. A one shot of 0
// msec is accepted and is due at once.
APIRET StartTimer(ULONG msec, ULONG sem, PHTIMER timer, bool repeat, bool event) {
    if (timer == nullptr) return ERROR_INVALID_PARAMETER;
    bool ok = event ? tessaro::kernel::IsEventSem(sem) : tessaro::kernel::IsSystemSem(sem);
    if (!ok) return ERROR_INVALID_HANDLE;
    if (repeat && msec == 0) return ERROR_INVALID_PARAMETER;
    *timer = TimerThread::Get().Start(msec, sem, repeat);
    return NO_ERROR;
}

}  // namespace

APIRET DosAsyncTimer(ULONG msec, HEV hev, PHTIMER timer) {
    return StartTimer(msec, hev, timer, false, true);
}
APIRET DosStartTimer(ULONG msec, HEV hev, PHTIMER timer) {
    return StartTimer(msec, hev, timer, true, true);
}
APIRET DosTimerAsync(ULONG msec, HSEM hsem, PHTIMER timer) {
    return StartTimer(msec, hsem, timer, false, false);
}
APIRET DosTimerStart(ULONG msec, HSEM hsem, PHTIMER timer) {
    return StartTimer(msec, hsem, timer, true, false);
}
APIRET DosStopTimer(HTIMER timer) {
    return TimerThread::Get().Stop(timer) ? NO_ERROR : ERROR_TS_NOTIMER;
}
