// The debugger's three windows (source, watch, console) over the window
// manager, and the link through which the engine reaches them.
#pragma once

#include "debugger/engine/session.h"
#include "platform/window/wintypes.h"

// Command ids of the menus and accelerators.
enum : USHORT {
    IDM_SRC_BREAKPOINT = 5121,
    IDM_SRC_ADDWATCH = 5122,
    IDM_SRC_JUMP = 5123,
    IDM_RUN_STEP = 4353,
    IDM_RUN_GO = 4354,
    IDM_RUN_RESTART = 4355,
    IDM_RUN_RELOAD = 4356,
    IDM_SRC_WIN_WATCH = 4865,
    IDM_SRC_WIN_CONSOLE = 4866,
    IDM_SRC_PRODUCT = 5381,
    IDM_WAT_ADD = 8449,
    IDM_WAT_DELETE = 8450,
    IDM_WAT_DELETEALL = 8451,
    IDM_WAT_WIN_SOURCE = 8961,
    IDM_WAT_WIN_CONSOLE = 8962,
    IDM_WAT_PRODUCT = 9477,
    IDM_CON_CLEAR = 12545,
    IDM_CON_CAPTURE = 13825,
    IDM_CON_HIDE = 13313,
    IDM_SRC_SAVEPOS = 4611,
    IDM_WAT_SAVEPOS = 8707,
    IDM_CON_SAVEPOS = 12803,
    IDM_CON_WIN_SOURCE = 13057,
    IDM_CON_WIN_WATCH = 13058,
    IDM_CON_PRODUCT = 13573,
};

/// The windows of one session; their client procedures find it in their window word.
struct VellUi {
    DebugSession* session = nullptr;
    HWND sourceFrame = 0, sourceClient = 0, sourceView = 0;
    HWND watchFrame = 0, watchClient = 0, watchView = 0;
    HWND consoleFrame = 0, consoleClient = 0, consoleView = 0;
    HWND sourceHelp = 0, watchHelp = 0, consoleHelp = 0;
};

/// Registers the classes, defines menus, accelerators and dialogs, and creates
/// the three windows; only the source window is shown. False on failure.
bool createVellWindows(HAB hab, VellUi& ui);
void destroyVellWindows(VellUi& ui);

/// The engine's link to the windows: posted (and, for UM_READLINE, sent) messages.
class WindowLink : public SessionWindows {
  public:
    explicit WindowLink(const VellUi& ui) : ui_(ui) {}
    void post(SessionWindow to, ULONG msg, std::uintptr_t param) override;
    void send(SessionWindow to, ULONG msg, std::uintptr_t param) override;

  private:
    HWND client(SessionWindow to) const;
    const VellUi& ui_;
};

/// The status strip's text for a status.
const char* statusText(SessionStatus status);
/// Shows the error box ("Vell 1.4 Error"), owned by owner (HWND_DESKTOP: system modal).
void showErrorBox(HWND owner, const char* text);
