// The line-in thread: owns the line-in queue; received characters go to the
// receive handler on top of its stack, push and pop elements change the stack.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/kernel/types.h"
#include "terminal/shared/pool.h"

namespace twy {

using ReceiveFn = std::function<void(const char* chars, std::size_t n)>;

/// Receive handlers by the reference a push element carries: the emulations
/// under their terminal type ids, others (a transfer's) under ids of their own.
/// Filled before the threads start.
class ReceiveHandlers {
  public:
    void add(std::uint32_t id, ReceiveFn fn) { table_[id] = std::move(fn); }
    /// The handler, or one that ignores its input.
    ReceiveFn find(std::uint32_t id) const;

  private:
    std::map<std::uint32_t, ReceiveFn> table_;
};

struct LineInHooks {
    std::function<void()> alarm;                            ///< a communication error arrived
    std::function<void(const char*, std::size_t)> capture;  ///< a copy of every received character
};

class LineIn {
  public:
    static constexpr int kStackSlots = 5;

    LineIn(Pool& pool, std::string queueName, const ReceiveHandlers& handlers, LineInHooks hooks);
    /// Starts the thread, which creates the queue.
    void start();
    /// Waits for the thread to end (after a stop element).
    void join();
    const std::atomic<bool>& failed() const { return failed_; }
    int depth() const { return top_.load(); }

    /// Handles one element (the thread's work; public for tests of the stack).
    void handle(const std::uint8_t* block);

  private:
    void run();
    Pool& pool_;
    std::string name_;
    const ReceiveHandlers& handlers_;
    LineInHooks hooks_;
    std::array<ReceiveFn, kStackSlots> stack_;
    std::atomic<int> top_{0};
    std::atomic<bool> failed_{false};
    bool stop_ = false;
    TID tid_ = 0;
};

}  // namespace twy
