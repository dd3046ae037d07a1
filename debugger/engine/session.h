// The debug session: the record shared by the engine and its front end (the
// three windows, or another), the records in its lists, and the narrow
// interface through which the engine reports to the front end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "debugger/engine/ordered_list.h"
#include "platform/kernel/types.h"

enum class SessionStatus : ULONG { Starting = 0, Running = 1, Paused = 2, Ended = 3 };

// Console stream bits (capture and hide masks).
constexpr ULONG STREAM_SAY = 0x01;
constexpr ULONG STREAM_STDOUT = 0x02;
constexpr ULONG STREAM_STDERR = 0x04;
constexpr ULONG STREAM_TRACE = 0x08;
constexpr ULONG STREAM_PULLED = 0x10;

/// What the engine tells its front end. Called on the interpreter thread (and
/// output on the pipe readers' threads); every call but readLine returns at
/// once. Values are handed over whole: nothing stays owned by the engine.
class SessionEvents {
  public:
    virtual ~SessionEvents() = default;
    virtual void paused(LONG line) = 0;    ///< the macro waits at line
    virtual void running(LONG line) = 0;   ///< it goes on from line
    virtual void showLine(LONG line) = 0;  ///< it will stop at line: show it
    virtual void ended(LONG line) = 0;     ///< it ended (at line)
    virtual void watchesFetched() = 0;     ///< the watch list holds the values of this stop
    /// A line of one console stream (STREAM_*), only for captured streams.
    virtual void output(ULONG stream, std::string text) = 0;
    /// The text of an error to show (a REXX error, a system error).
    virtual void error(std::string text) = 0;
    /// The macro pulls: returns the user's line (at most maxLength bytes), or
    /// an empty one when the read is cancelled.
    virtual std::string readLine(ULONG maxLength) = 0;
};

/// The session's link to its front end. Calls run under a shared lock, so that
/// detach returns only when no call is in progress (a readLine in progress
/// must be answered first); later calls reach nobody.
class EventLink {
  public:
    void attach(SessionEvents* events) {
        std::unique_lock<std::shared_mutex> g(lock_);
        events_ = events;
    }
    void detach() { attach(nullptr); }
    /// Calls fn(front end) when one is attached; false when none is.
    template <typename F>
    bool call(F&& fn) {
        std::shared_lock<std::shared_mutex> g(lock_);
        if (!events_) return false;
        fn(*events_);
        return true;
    }

  private:
    std::shared_mutex lock_;
    SessionEvents* events_ = nullptr;
};

/// A view attribute handle of the edit control (0 = none).
using ViewAttribute = ULONG;

/// The view's format record (font, colours, visibility).
struct FontRecord {
    static constexpr ULONG FONT = 0x01;
    static constexpr ULONG FOREGROUND = 0x02;
    static constexpr ULONG VISIBILITY = 0x20;
    ULONG valid = 0;       ///< mask of the fields above
    LONG foreground = 0;   ///< colour index
    ULONG visibility = 0;  ///< 0 shown, 2 hidden
    ULONG boxWidth = 0;    ///< character box, 16.16 fixed
    ULONG boxHeight = 0;
    std::string faceName;  ///< font attributes: family name
};

struct BreakpointEntry {
    LONG line = 0;   ///< key
    ULONG mark = 0;  ///< the source view's handle of the marked range
};

struct WatchEntry {
    ULONG id = 0;      ///< key
    std::string name;  ///< as typed, trimmed
    std::optional<std::string> value;
    BOOL32 invalidName = 0;
};

int compareBreakpoints(const BreakpointEntry& a, const BreakpointEntry& b);
int compareWatches(const WatchEntry& a, const WatchEntry& b);

/// The event the front end posts to let a paused macro go on. A post that
/// finds nobody waiting stays, so the next wait returns at once.
class ResumeEvent {
  public:
    void post();
    /// Waits until posted, then resets. Work handed in by runWhileWaiting
    /// meanwhile runs here, on the waiting thread.
    void waitAndReset();
    /// A wait is to come: work handed in from now on runs in it.
    void expectWait();
    /// Runs fn on the thread that waits (or is to wait) in waitAndReset and
    /// returns once it has run; false at once when no wait is under way.
    bool runWhileWaiting(const std::function<void()>& fn);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool posted_ = false;
    bool waiting_ = false;
    const std::function<void()>* task_ = nullptr;  ///< one at a time
    bool taskDone_ = false;
};

/// What the last run of the macro gave back.
struct MacroResult {
    LONG status = 0;       ///< 0 ran, negative: REXX error number negated, positive: system error
    SHORT returnCode = 0;  ///< the macro's numeric result, where it has one
    std::optional<std::string> value;  ///< the result string, if any
};

struct RunState;

/// One per process. Fields written by one thread and read by another are
/// atomic or guarded; the rest belong to the thread named beside them.
struct DebugSession {
    DebugSession();
    /// Stops the macro (as stopInterpreter does) and waits for its thread.
    ~DebugSession();
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    std::string macroPath;  ///< set before the start
    std::string macroText;  ///< Ctrl-Z and NUL replaced by blanks; under runLock once started
    std::optional<std::string> arguments;  ///< set before the start

    EventLink events;

    // Attributes and colours of the windows (window thread).
    ViewAttribute breakpointAttribute = 0;
    ViewAttribute variableAttribute = 0, valueAttribute = 0;
    ViewAttribute sayAttribute = 0, stdoutAttribute = 0, stderrAttribute = 0, pulledAttribute = 0;
    static constexpr ViewAttribute traceAttribute = 0;  ///< trace text: the view's default format
    LONG statusForeground = 0, statusBackground = 2;

    std::atomic<BOOL32> stepFlag{1};
    ResumeEvent resume;
    std::atomic<LONG> currentLine{0};
    LONG previousLine = 0, lastStoppedLine = 0;  ///< interpreter thread

    std::unique_ptr<OrderedList<BreakpointEntry>> breakpoints;
    std::unique_ptr<OrderedList<WatchEntry>> watches;

    std::atomic<SessionStatus> status{SessionStatus::Starting};
    std::atomic<TID> interpreterThreadId{0};
    BOOL32 fetched = 0;  ///< interpreter thread
    std::atomic<ULONG> nextWatchId{0};
    std::atomic<BOOL32> fetchRequest{0};
    std::atomic<BOOL32> restartFlag{0};
    std::atomic<BOOL32> breakRequest{0};  ///< pause at the next clause, whatever its line
    std::atomic<BOOL32> stopRequest{0};   ///< end the macro and run it no more
    std::atomic<ULONG> captureMask{STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_PULLED};
    std::atomic<ULONG> hideMask{0};
    std::atomic<ULONG> fetchesIssued{0};  ///< fetch statements given so far (diagnostics)
    /// The macro waits at a pause after a clause, where a clause can be given.
    std::atomic<BOOL32> pausedAfterClause{0};
    std::mutex clauseLock;
    std::optional<std::string> pendingClause;  ///< under clauseLock: to run at the pause

    RunState* run = nullptr;  ///< the run in progress (interpreter thread)
    MacroResult result;       ///< under runLock: of the last run that ended

    // The interpreter thread: alive from its start until it has decided, under
    // runLock, not to run the macro again.
    std::mutex runLock;
    std::condition_variable runEnded;
    bool interpreterAlive = false;
    std::thread interpreter;
};
