// Creation of the three windows, their help instances, and the end of the program.
#include "debugger/windows/vell_windows.h"

#include <algorithm>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/settings/settings_dialogs.h"
#include "debugger/settings/window_settings.h"
#include "debugger/source/word_break.h"
#include "debugger/windows/window_common.h"
#include "platform/editctl/mlec_class.h"
#include "platform/window/constants.h"
#include "platform/window/help.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"

namespace {

// Adapts findWord, which returns a range, to the callback form that setWordBreak takes.
void wordBreak(const char* text, size_t length, size_t p, size_t* start, size_t* end) {
    WordRange w = findWord(text, length, p);
    *start = w.start;
    *end = w.end;
}

// Creates a frame, its client and the view inside it. On failure the handles made so far stay in
// window, where destroyVellWindows can find them.
bool createFrame(VellUi& ui, VellFrame& window, PCSZ cls, const char* titlePrefix, ULONG flags,
                 ULONG id, USHORT viewId, SettingsWindow settings) {
    std::string title = titlePrefix + ui.session->macroPath;
    window.frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, cls, title.c_str(), 0, 0, id, &window.client);
    if (!window.frame || !window.client) return false;
    // Set before the frame is placed, so that size messages from then on find the ui. They skip
    // the view, whose handle is still 0, and the view is then created at the client's resulting
    // size.
    WinSetWindowPtr(window.client, QWL_USER, &ui);
    placeFrame(window.frame, settings);
    RECTL r;
    WinQueryWindowRect(window.client, &r);
    window.view = WinCreateWindow(window.client, WC_MRQ_MLEC, "", WS_VISIBLE, 0, 0, r.xRight,
                                  r.yTop, window.client, HWND_TOP, viewId, nullptr, nullptr);
    return viewOf(window.view) != nullptr;
}

// Needs the frame to exist. If no instance can be created, help stays 0 and the window opens
// without it.
void createHelp(HAB hab, VellFrame& window, const HELPTABLE* table) {
    HELPINIT init;
    init.phtHelpTable = table;
    init.pszHelpWindowTitle = "Vell 1.4 Help";
    init.pszHelpLibraryName = "vell.hlp";
    window.help = WinCreateHelpInstance(hab, &init);
    if (window.help) WinAssociateHelpInstance(window.help, window.frame);
}

}  // namespace

const char* statusText(SessionStatus status) {
    // With no default case, a compiler can warn when a new status is not handled. Any value not
    // listed gets the text for an ended macro.
    switch (status) {
        case SessionStatus::Starting:
            return "Status: Starting macro";
        case SessionStatus::Running:
            return "Status: Running macro";
        case SessionStatus::Paused:
            return "Status: Paused at breakpoint";
        case SessionStatus::Ended:
            break;
    }
    return "Status: Macro ended";
}

void showErrorBox(HWND owner, const char* text) {
    // Without an owner window there is nothing to be modal to, so the box becomes system modal.
    ULONG style = MB_OK | MB_ERROR | MB_MOVEABLE | (owner == HWND_DESKTOP ? MB_SYSTEMMODAL : 0);
    WinMessageBox(HWND_DESKTOP, owner, text, kErrorBoxTitle, 0, style);
}

// The order matters: classes and resources come before the frames that use them, and the views
// before their attributes, fonts and colours. False can leave some windows created, with their
// handles in ui.
bool createVellWindows(HAB hab, VellUi& ui) {
    DebugSession& s = *ui.session;
    if (!MrqRegisterClass(hab)) return false;
    // The last argument reserves the window data in which createFrame stores the VellUi pointer.
    WinRegisterClass(hab, "VellSrcClientClass", sourceProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, "VellWatchClientClass", watchProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, "VellConsoleClientClass", consoleProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    defineResources();

    const ULONG common =
        FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_ICON | FCF_ACCELTABLE;
    // The ids 4096, 8192 and 12288 name each frame's menu and accelerator resources and recur in
    // the help tables below. The first failure skips the remaining frames.
    if (!createFrame(ui, ui.source, "VellSrcClientClass", "Vell Source - ",
                     common | FCF_MINBUTTON | FCF_TASKLIST, 4096, ID_SOURCE_VIEW,
                     SettingsWindow::Source) ||
        !createFrame(ui, ui.watch, "VellWatchClientClass", "Vell Watch - ", common | FCF_HIDEBUTTON,
                     8192, ID_WATCH_VIEW, SettingsWindow::Watch) ||
        !createFrame(ui, ui.console, "VellConsoleClientClass", "Vell Console - ",
                     common | FCF_HIDEBUTTON, 12288, ID_CONSOLE_VIEW, SettingsWindow::Console))
        return false;
    // These cannot be null: createFrame returns true only if viewOf finds the view.
    MleView& source = *viewOf(ui.source.view);
    MleView& watch = *viewOf(ui.watch.view);
    MleView& console = *viewOf(ui.console.view);

    // Source: breakpoint colour, text, word breaks; the view above the status strip.
    MleFormat red;
    red.valid = MleFormat::FOREGROUND;
    red.foreground = 2;
    // Must precede loadSourceText, which marks the breakpoints with this attribute.
    s.breakpointAttribute = source.createAttribute(red);
    loadStoredFont(SettingsWindow::Source, source);
    applyStoredColours(SettingsWindow::Source, source, s);
    source.setWordBreak(wordBreak);
    loadSourceText(ui);
    s.status = SessionStatus::Starting;
    RECTL r;
    WinQueryWindowRect(ui.source.client, &r);
    // createFrame let the view fill the client; this frees the strip. A client 300 high gives a
    // view at y 20, 280 high, and one lower than the strip gives height 0. Later sizes are handled
    // in commonClientProc.
    WinSetWindowPos(ui.source.view, 0, 0, kStripHeight, r.xRight,
                    std::max<LONG>(0, r.yTop - kStripHeight), SWP_MOVE | SWP_SIZE);

    // Watch: two attributes with the view's colours.
    s.variableAttribute = watch.createAttribute(MleFormat{});
    s.valueAttribute = watch.createAttribute(MleFormat{});
    loadStoredFont(SettingsWindow::Watch, watch);
    applyStoredColours(SettingsWindow::Watch, watch, s);

    // Console: a visible default format and one attribute per stream but trace.
    loadStoredFont(SettingsWindow::Console, console);
    setUpConsoleStreams(ui, console);
    applyStoredColours(SettingsWindow::Console, console, s);

    // One help instance per frame, on "vell.hlp".
    static const HELPSUBTABLE_ENTRY noItems[] = {{0, 0}};
    static const HELPTABLE sourceTable[] = {{4096, noItems, 4096}, {0, nullptr, 0}};
    static const HELPTABLE watchTable[] = {{8192, noItems, 8192}, {0, nullptr, 0}};
    static const HELPTABLE consoleTable[] = {{12288, noItems, 12288}, {0, nullptr, 0}};
    createHelp(hab, ui.source, sourceTable);
    createHelp(hab, ui.watch, watchTable);
    createHelp(hab, ui.console, consoleTable);

    // The watch and console frames stay hidden until a command brings them up. Focus goes to the
    // view rather than the frame, so keys reach the text.
    WinShowWindow(ui.source.frame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, ui.source.frame);
    WinSetFocus(HWND_DESKTOP, ui.source.view);
    return true;
}

// Copes with a partly created set, as zero handles are skipped. Each help instance goes before the
// frame it is associated with, and clearing the handles makes a second call do nothing.
void destroyVellWindows(VellUi& ui) {
    for (VellFrame* w : {&ui.console, &ui.watch, &ui.source}) {
        if (w->help) WinDestroyHelpInstance(w->help);
        if (w->frame) WinDestroyWindow(w->frame);
        *w = VellFrame{};
    }
}

void closeVellWindows(VellUi& ui, int exitCode) {
    // The first call decides: after a close with code 3, a later one with 0 still exits with 3.
    if (!ui.closing) ui.exitCode = exitCode;
    // Set before the read is cancelled, so that whoever wakes from it already sees the program
    // closing.
    ui.closing = true;
    requestStop(*ui.session);
    cancelConsoleInput(ui);
    WinPostMsg(ui.source.client, WM_QUIT, nullptr, nullptr);
}
