// The debug session: the record shared by the engine and the three windows,
// the records in its lists, and the messages the engine sends the windows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "debugger/engine/ordered_list.h"
#include "platform/kernel/types.h"

// Messages to the windows (WM_USER = 0x1000).
constexpr ULONG UM_PAUSED = 0x1002;        ///< source: line; status paused
constexpr ULONG UM_RUNNING = 0x1003;       ///< source: line; status running
constexpr ULONG UM_SHOWLINE = 0x1004;      ///< source: line; mark and scroll to it
constexpr ULONG UM_ENDED = 0x1005;         ///< source: line; show it, status ended
constexpr ULONG UM_READLINE = 0x1006;      ///< console, sent: ReadLineRequest*
constexpr ULONG UM_REFRESHWATCH = 0x1007;  ///< watch: redraw the list
constexpr ULONG UM_APPENDTEXT = 0x1008;    ///< console: ConsoleChunk*, freed by the receiver
constexpr ULONG UM_ERRORBOX = 0x1009;      ///< source: std::string*, freed by the receiver

enum class SessionStatus : ULONG { Starting = 0, Running = 1, Paused = 2, Ended = 3 };

/// The window a message goes to (the client window that owns the view).
enum class SessionWindow { Source, Watch, Console };

/// How the engine reaches the windows. The window code implements it with
/// posted and sent window messages; tests implement it with a recorder.
class SessionWindows {
  public:
    virtual ~SessionWindows() = default;
    /// Posts msg; never blocks.
    virtual void post(SessionWindow to, ULONG msg, std::uintptr_t param) = 0;
    /// Sends msg and returns when the receiver has handled it (UM_READLINE only).
    virtual void send(SessionWindow to, ULONG msg, std::uintptr_t param) = 0;
};

/// A view attribute handle of the edit control (0 = none).
using ViewAttribute = ULONG;

/// Text for the console; built by the sender, freed by the console window.
struct ConsoleChunk {
    std::string text;
    ViewAttribute attribute = 0;  ///< the stream's attribute, 0 for trace output
};

/// Reply buffer of UM_READLINE: the receiver stores at most size - 1 bytes and a NUL.
struct ReadLineRequest {
    char* buffer;
    ULONG size;
};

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

/// The event the window thread posts to let a paused macro go on. A post that
/// finds nobody waiting stays, so the next wait returns at once.
class ResumeEvent {
  public:
    void post();
    /// Waits until posted, then resets.
    void waitAndReset();

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool posted_ = false;
};

// Console stream bits (capture and hide masks).
constexpr ULONG STREAM_SAY = 0x01;
constexpr ULONG STREAM_STDOUT = 0x02;
constexpr ULONG STREAM_STDERR = 0x04;
constexpr ULONG STREAM_TRACE = 0x08;
constexpr ULONG STREAM_PULLED = 0x10;

/// One per process. Fields written by one thread and read by another are atomic.
struct DebugSession {
    DebugSession();
    ~DebugSession();
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    std::string macroPath;
    std::string macroText;  ///< Ctrl-Z and NUL replaced by blanks
    std::optional<std::string> arguments;

    SessionWindows* windows = nullptr;

    ViewAttribute breakpointAttribute = 0;
    ViewAttribute variableAttribute = 0, valueAttribute = 0;
    ViewAttribute sayAttribute = 0, stdoutAttribute = 0, stderrAttribute = 0, pulledAttribute = 0;
    static constexpr ViewAttribute traceAttribute =
        0;  ///< trace text uses the view's default format
    LONG statusForeground = 0, statusBackground = 2;

    std::atomic<BOOL32> stepFlag{1};
    ResumeEvent resume;
    std::atomic<LONG> currentLine{0};
    LONG previousLine = 0, lastStoppedLine = 0;  ///< interpreter thread only

    std::unique_ptr<OrderedList<BreakpointEntry>> breakpoints;
    std::unique_ptr<OrderedList<WatchEntry>> watches;

    std::atomic<SessionStatus> status{SessionStatus::Starting};
    BOOL32 fetched = 0;  ///< interpreter thread only
    std::atomic<ULONG> nextWatchId{0};
    std::atomic<BOOL32> fetchRequest{0};
    std::atomic<BOOL32> restartFlag{0};
    std::atomic<ULONG> captureMask{STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_PULLED};
    std::atomic<ULONG> hideMask{0};
    std::atomic<ULONG> fetchesIssued{0};  ///< fetch statements given so far (diagnostics)

    // The interpreter thread: alive from its start until it has decided, under
    // runLock, not to run the macro again.
    std::mutex runLock;
    bool interpreterAlive = false;
    std::thread interpreter;
};
