/*
 * Lets other threads wake the interpreter thread or lend it work while it waits, and ties a
 * session's life to that thread. The waiter sits in waitAndReset; post releases it, and
 * runWhileWaiting passes it a function through task_ and blocks until taskDone_. All of this state
 * is guarded by the event's one mutex.
 */
#include "debugger/engine/session.h"

#include "debugger/engine/live_sessions.h"

int compareBreakpoints(const BreakpointEntry& a, const BreakpointEntry& b) {
    return a.line < b.line ? -1 : a.line > b.line ? 1 : 0;
}

int compareWatches(const WatchEntry& a, const WatchEntry& b) {
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

void ResumeEvent::post() {
    std::lock_guard<std::mutex> g(mutex_);
    posted_ = true;
    cv_.notify_all();
}

void ResumeEvent::waitAndReset() {
    std::unique_lock<std::mutex> g(mutex_);
    waiting_ = true;
    for (;;) {
        cv_.wait(g, [this] { return posted_ || (task_ && !taskDone_); });
        if (task_ && !taskDone_) {  // before the post: a task handed in always runs
            // The mutex is released during the task, so the task may itself call post. The pointer
            // stays valid because its owner is blocked in runWhileWaiting until taskDone_ is set.
            const std::function<void()>* task = task_;
            g.unlock();
            (*task)();
            g.lock();
            taskDone_ = true;
            cv_.notify_all();
            continue;
        }
        break;
    }
    waiting_ = false;
    posted_ = false;
}

void ResumeEvent::expectWait() {
    std::lock_guard<std::mutex> g(mutex_);
    waiting_ = true;
}

bool ResumeEvent::runWhileWaiting(const std::function<void()>& fn) {
    std::unique_lock<std::mutex> g(mutex_);
    // A second caller waits here until the first has cleared task_, so tasks never overwrite each
    // other.
    cv_.wait(g, [this] { return !task_; });
    if (!waiting_) return false;
    task_ = &fn;
    taskDone_ = false;
    cv_.notify_all();
    cv_.wait(g, [this] { return taskDone_; });
    task_ = nullptr;
    cv_.notify_all();
    return true;
}

DebugSession::DebugSession()
    : breakpoints(OrderedList<BreakpointEntry>::create(compareBreakpoints)),
      watches(OrderedList<WatchEntry>::create(compareWatches)) {
    addLiveSession(this);
}

DebugSession::~DebugSession() {
    // The macro ends at its next clause, pause or read; its thread uses the
    // session until then.
    stopRequest = 1;
    // Posted after stopRequest is set, so a thread woken by it already sees the request.
    resume.post();
    if (interpreter.joinable()) interpreter.join();
    removeLiveSession(this);
}
