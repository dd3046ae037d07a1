// The chime thread: it waits on its semaphore without limit and plays the
// quarter it was handed, then waits again.
#pragma once

#include <atomic>

#include "platform/kernel/types.h"

namespace horaview {

class ChimeThread {
  public:
    /// Arms the semaphore and starts the thread. False when it cannot start.
    bool Start();
    /// Hands the thread an hour (0-23) and quarter (1-4) and releases it. A
    /// release while it plays is dropped.
    void Ring(unsigned hour, unsigned quarter);
    /// Stops the thread within a step of its chime and waits for it to end.
    void Stop();
    bool Running() const { return tid_ != 0; }

  private:
    static void Main(ULONG_PTR self);
    HEV release_ = 0;  ///< posted: play; reset: wait
    HEV stop_ = 0;     ///< posted when the thread is to end (cuts its pauses short)
    TID tid_ = 0;
    std::atomic<unsigned> hour_{0}, quarter_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace horaview
