// The debugger's three windows (source, watch, console) over the window
// manager, and the link through which the engine reaches them.
#pragma once

#include <mutex>
#include <string>

#include "debugger/engine/session.h"
#include "platform/window/wintypes.h"

// Messages to the windows (WM_USER = 0x1000), posted by the link.
constexpr ULONG UM_PAUSED = 0x1002;        ///< source: line; status paused
constexpr ULONG UM_RUNNING = 0x1003;       ///< source: line; status running
constexpr ULONG UM_SHOWLINE = 0x1004;      ///< source: line; mark and scroll to it
constexpr ULONG UM_ENDED = 0x1005;         ///< source: line; show it, status ended
constexpr ULONG UM_READLINE = 0x1006;      ///< console, sent: ReadLineRequest*
constexpr ULONG UM_REFRESHWATCH = 0x1007;  ///< watch: redraw the list
constexpr ULONG UM_APPENDTEXT = 0x1008;    ///< console: ConsoleChunk*, freed by the receiver
constexpr ULONG UM_ERRORBOX = 0x1009;      ///< source: std::string*, freed by the receiver
constexpr ULONG UM_CLOSE = 0x100A;         ///< source: exit code; end the program as Close does

/// Text for the console; built by the link, freed by the console window.
struct ConsoleChunk {
    std::string text;
    ViewAttribute attribute = 0;  ///< the stream's attribute, 0 for trace output
};

/// Reply buffer of UM_READLINE: the receiver stores at most size - 1 bytes and a NUL.
struct ReadLineRequest {
    char* buffer;
    ULONG size;
};

// Command ids of the menus and accelerators, and the ids of the views.
enum : USHORT {
    // Source window (resource 4096)
    IDM_SRC_ACTIONS = 5120,
    IDM_SRC_BREAKPOINT = 5121,
    IDM_SRC_ADDWATCH = 5122,
    IDM_SRC_JUMP = 5123,
    IDM_RUN = 4352,
    IDM_RUN_STEP = 4353,
    IDM_RUN_GO = 4354,
    IDM_RUN_RESTART = 4355,
    IDM_RUN_RELOAD = 4356,
    IDM_RUN_BREAK = 4357,
    IDM_SRC_SETTINGS = 4608,
    IDM_SRC_COLORS = 4609,
    IDM_SRC_FONT = 4610,
    IDM_SRC_SAVEPOS = 4611,
    IDM_SRC_WINDOWS = 4864,
    IDM_SRC_WIN_WATCH = 4865,
    IDM_SRC_WIN_CONSOLE = 4866,
    IDM_SRC_HELP = 5376,
    IDM_SRC_HELP_INDEX = 5377,
    IDM_SRC_HELP_GENERAL = 5378,
    IDM_SRC_HELP_USING = 5379,
    IDM_SRC_HELP_KEYS = 5380,
    IDM_SRC_PRODUCT = 5381,
    ID_SOURCE_VIEW = 4098,
    // Watch window (resource 8192)
    IDM_WAT_ACTIONS = 8448,
    IDM_WAT_ADD = 8449,
    IDM_WAT_DELETE = 8450,
    IDM_WAT_DELETEALL = 8451,
    IDM_WAT_SETTINGS = 8704,
    IDM_WAT_COLORS = 8705,
    IDM_WAT_FONT = 8706,
    IDM_WAT_SAVEPOS = 8707,
    IDM_WAT_WINDOWS = 8960,
    IDM_WAT_WIN_SOURCE = 8961,
    IDM_WAT_WIN_CONSOLE = 8962,
    IDM_WAT_HELP = 9472,
    IDM_WAT_HELP_INDEX = 9473,
    IDM_WAT_HELP_GENERAL = 9474,
    IDM_WAT_HELP_USING = 9475,
    IDM_WAT_HELP_KEYS = 9476,
    IDM_WAT_PRODUCT = 9477,
    ID_WATCH_VIEW = 8194,
    // Console window (resource 12288)
    IDM_CON_ACTIONS = 12544,
    IDM_CON_CLEAR = 12545,
    IDM_CON_CAPTURE = 13824,
    IDM_CON_CAPTURE_SAY = 13825,
    IDM_CON_CAPTURE_STDOUT = 13826,
    IDM_CON_CAPTURE_STDERR = 13827,
    IDM_CON_CAPTURE_TRACE = 13828,
    IDM_CON_CAPTURE_PULLED = 13829,
    IDM_CON_HIDE = 13312,
    IDM_CON_HIDE_SAY = 13313,
    IDM_CON_HIDE_STDOUT = 13314,
    IDM_CON_HIDE_STDERR = 13315,
    IDM_CON_HIDE_TRACE = 13316,
    IDM_CON_HIDE_PULLED = 13317,
    IDM_CON_SETTINGS = 12800,
    IDM_CON_COLORS = 12801,
    IDM_CON_FONT = 12802,
    IDM_CON_SAVEPOS = 12803,
    IDM_CON_WINDOWS = 13056,
    IDM_CON_WIN_SOURCE = 13057,
    IDM_CON_WIN_WATCH = 13058,
    IDM_CON_HELP = 13568,
    IDM_CON_HELP_INDEX = 13569,
    IDM_CON_HELP_GENERAL = 13570,
    IDM_CON_HELP_USING = 13571,
    IDM_CON_HELP_KEYS = 13572,
    IDM_CON_PRODUCT = 13573,
    ID_CONSOLE_VIEW = 12290,
};

/// One of the three windows.
struct VellFrame {
    HWND frame = 0, client = 0, view = 0, help = 0;
};

/// The windows of one session; their client procedures find it in their window word.
struct VellUi {
    DebugSession* session = nullptr;
    VellFrame source, watch, console;
    HWND consoleInput = 0;  ///< the "Console Input" dialog while it is open
    bool closing = false;   ///< Close was given: reads are answered empty
    int exitCode = 0;       ///< of the program, once closing
};

/// Registers the classes, defines menus, accelerators and dialogs, and creates
/// the three windows; only the source window is shown. False on failure.
bool createVellWindows(HAB hab, VellUi& ui);
void destroyVellWindows(VellUi& ui);

/// Ends the program as Close does: the macro is asked to stop, an open console
/// read is cancelled and the message loop ends; the program exits with exitCode.
void closeVellWindows(VellUi& ui, int exitCode);

/// The engine's link to the windows: posted (and, for UM_READLINE, sent)
/// messages, each value handed over in a block the receiver frees.
class WindowLink : public SessionEvents {
  public:
    explicit WindowLink(const VellUi& ui) : ui_(ui) {}
    void paused(LONG line) override;
    void running(LONG line) override;
    void showLine(LONG line) override;
    void ended(LONG line) override;
    void watchesFetched() override;
    void output(ULONG stream, std::string text) override;
    void error(std::string text) override;
    std::string readLine(ULONG maxLength) override;
    /// Nothing is posted after this; the blocks of messages still queued for
    /// this thread's windows are freed (window thread, after the loop).
    void close(HAB hab);

  private:
    bool post(HWND to, ULONG msg, MPARAM mp1);
    const VellUi& ui_;
    std::mutex lock_;
    bool closed_ = false;
};

/// The status strip's text for a status.
const char* statusText(SessionStatus status);
/// Shows the error box ("Vell 1.4 Error"), owned by owner (HWND_DESKTOP: system modal).
void showErrorBox(HWND owner, const char* text);
