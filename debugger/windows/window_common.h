// What the three client windows share: the command tables, the messages every
// client handles alike (size, activation, help, Close) and small helpers.
#pragma once

#include <string>

#include "debugger/settings/settings_rules.h"
#include "debugger/windows/vell_windows.h"
#include "platform/editctl/editctl.h"

/// A menu or accelerator command of a window: its id and what it does.
struct Command {
    USHORT id;
    void (*run)(VellUi& ui, VellFrame& window);
};

/// What sets one client window apart in the shared handling.
struct WindowTraits {
    VellFrame VellUi::*frame;
    SettingsWindow settings;
    USHORT keysHelpPanel;     ///< the panel the help instance asks for keys help
    LONG stripHeight;         ///< pixels kept below the view (the status strip)
    bool closeEndsProgram;    ///< Close ends the program; else it is refused
    const Command* commands;  ///< the window's command table
    size_t commandCount;
};

/// Handles what every client window handles alike and the window's commands;
/// the rest goes to the default window procedure.
MRESULT commonClientProc(const WindowTraits& traits, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

VellUi* uiOf(HWND client);
MleView* viewOf(HWND view);
/// Restores, shows, activates and raises the frame, and gives its view the focus.
void bringUp(const VellFrame& window);
void checkMenuItem(HWND frame, USHORT id, bool checked);
std::string trimmed(std::string s);

// Commands more than one window has.
void helpIndex(VellUi&, VellFrame& window);
void helpGeneral(VellUi&, VellFrame& window);
void helpUsing(VellUi&, VellFrame& window);
void helpKeys(VellUi&, VellFrame& window);
void productInformation(VellUi&, VellFrame& window);
void colours(VellUi& ui, VellFrame& window);
void font(VellUi& ui, VellFrame& window);
void savePosition(VellUi& ui, VellFrame& window);
void showSource(VellUi& ui, VellFrame&);
void showWatch(VellUi& ui, VellFrame&);
void showConsole(VellUi& ui, VellFrame&);

/// Loads the "Console Input" dialog over owner, replying into buffer (256 bytes).
HWND loadConsoleInput(HWND owner, char* buffer);
/// Asks for a watch name ("Add Variable to Watch"); empty when cancelled.
std::string askWatchName(HWND owner);

// The parts of each window.
extern const WindowTraits kSourceTraits, kWatchTraits, kConsoleTraits;
MRESULT sourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT watchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT consoleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Loads the macro text into the source view and marks the breakpoints again.
void loadSourceText(VellUi& ui);
/// Dismisses an open "Console Input" dialog (the read gets an empty line).
void cancelConsoleInput(VellUi& ui);
/// Console stream setup at creation: attributes, masks, check marks.
void setUpConsoleStreams(VellUi& ui, MleView& view);
/// Menus, accelerators and dialog templates of the three windows.
void defineResources();

constexpr ULONG DLG_ADDWATCH = 24576, DLG_CONSOLEINPUT = 16384;
constexpr USHORT ID_ADDWATCH_ENTRY = 24577, ID_CONSOLEINPUT_ENTRY = 16385;
constexpr LONG kStripHeight = 20;
