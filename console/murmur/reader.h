// The console's queue reader: owns "\QUEUES\<name>", hands each line to the
// window one at a time, and frees each block after the window has copied it.
#pragma once

#include <atomic>
#include <string>

#include "platform/kernel/types.h"

namespace murmur {

/// What the reader tells the window. Called on the reader thread; the window
/// side posts its messages from here.
class ReaderEvents {
  public:
    virtual ~ReaderEvents() = default;
    /// First and last calls on the reader thread (its own window-system set-up).
    virtual void ThreadStarted() {}
    virtual void ThreadEnding() {}
    virtual void QueueReady() = 0;
    virtual void QueueInUse() = 0;
    virtual void QueueError(APIRET rc) = 0;
    virtual void ReadError(APIRET rc) = 0;
    /// A line to add; the window calls Reader::LineTaken once it has copied it.
    /// pending is 0 when no further element waits, else 1.
    virtual void NewLine(const char* text, int length, bool bell, ULONG pending) = 0;
    /// Logging of the line (before the pause gate, so a paused console logs at once).
    virtual void LogLine(const char* text, int length, ULONG stamp) = 0;
};

class Reader {
  public:
    /// queueName: the upper-case name without "\QUEUES\".
    Reader(std::string queueName, ReaderEvents& events);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Creates the semaphores; false when that fails.
    bool Init();
    /// Starts the reader thread (stack 8092 bytes).
    APIRET Start();
    /// Window side: the line is copied; the reader frees its block and reads on.
    void LineTaken();
    /// Window side: close (false) or open (true) the pause gate.
    void SetFlowing(bool flowing);
    /// Ends the reader: closes the queue, which wakes a waiting read.
    void Stop();

    /// The reader thread's body (public for the thread entry).
    void Run();

  private:
    void ReadLoop();
    bool MoreWaiting();
    void AwaitTaken();

    std::string name_;
    ReaderEvents& events_;
    HEV pauseGate_ = 0;
    HEV lineTaken_ = 0;
    std::atomic<bool> taken_{false};     // the line in flight is taken
    std::atomic<bool> sleeping_{false};  // the reader waits on lineTaken_: post it
    HQUEUE queue_ = 0;
    TID thread_ = 0;
    bool queueOpen_ = false;
    volatile bool stopping_ = false;
};

}  // namespace murmur
