// The port-control thread, which alone opens, configures, writes, hangs up
// and closes the serial port, executing the line-out queue's elements in
// order; and the port-reader thread, which alone reads the port and writes
// what arrives to the line-in queue.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/kernel/devices.h"
#include "platform/kernel/types.h"
#include "terminal/shared/line_element.h"
#include "terminal/shared/pool.h"

namespace twy {

struct PortNames {
    std::string lineOut;  ///< created here
    std::string lineIn;   ///< opened by the reader
    std::string commIn;   ///< the "CIN" semaphore, created here
};

class PortControl {
  public:
    /// openFailed: the port could not be opened (the platform's code).
    PortControl(Pool& pool, PortNames names, std::function<void(APIRET)> openFailed);
    void start();
    /// Stops both threads (after a stop element on the line-out queue).
    void join();
    const std::atomic<bool>& failed() const { return failed_; }
    bool portOpen() const { return open_.load(); }

    /// Executes one element (the thread's work).
    void execute(const LineElement& e);

    /// Time DTR stays off on close and hang-up (1000 ms; tests shorten it).
    ULONG dtrOffMs = 1000;

  private:
    void run();
    void readLoop();
    void openPort(const PortSettings& s);
    void closePort();
    /// Writes the characters (if the port is open) and empties them.
    void writePort(std::string& chars);
    void writeDcb();
    void setLine(BYTE data, BYTE parity, BYTE stop);

    Pool& pool_;
    PortNames names_;
    std::function<void(APIRET)> openFailed_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopping_{false};
    TID controlTid_ = 0, readerTid_ = 0;

    // Port state, written by the control thread.
    HFILE port_ = 0;
    std::atomic<bool> open_{false};
    std::atomic<ULONG> readerPause_{0};
    BYTE lineData_ = 7, lineParity_ = 2, lineStop_ = 0;
    DCBINFO dcb_{};

    // The reader reads under the shared lock; opening and closing take it whole,
    // so the reader never reads a closed or reused handle.
    std::shared_mutex portLock_;
    std::mutex waitLock_;
    std::condition_variable openChanged_;
};

}  // namespace twy
