// The menus, accelerators and dialog templates of the three windows.
#include <vector>

#include "debugger/settings/settings_dialogs.h"
#include "debugger/windows/window_common.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/menus.h"

namespace {

// Registers the menus, accelerator tables and dialog templates under numeric ids. Each window's
// function defines a menu and an accelerator table with the same id, and defineResources() runs
// the three of them and adds the dialogs. Small helpers build the submenus the windows have in
// common, taking command ids by position; since these are plain USHORT values, a swapped pair
// would compile and only show as a wrong command. The console's capture and hide submenus come
// from one table of streams.
std::vector<MENUITEMDEF> helpMenu(USHORT index, USHORT general, USHORT usingHelp, USHORT keys,
                                  USHORT product) {
    return {{index, "Help ~index..."},
            {general, "~General help..."},
            {usingHelp, "~Using help..."},
            {keys, "~Keys help..."},
            {product, "~Product information"}};
}

// The windows share the texts but pass their own command ids, so the same entry reaches a
// different command in each.
std::vector<MENUITEMDEF> settingsMenu(USHORT colors, USHORT font, USHORT savePosition) {
    return {
        {colors, "~Colors..."}, {font, "~Font..."}, {savePosition, "Save ~Window Size & Position"}};
}

struct StreamItems {
    USHORT captureId, hideId;
    const char* text;
    bool captured;  ///< checked at the start
};
// The check marks here have to agree with the capture mask that setUpConsoleStreams() starts with,
// where trace is also the one left out.
const StreamItems kStreamItems[] = {
    {IDM_CON_CAPTURE_SAY, IDM_CON_HIDE_SAY, "~Say output", true},
    {IDM_CON_CAPTURE_STDOUT, IDM_CON_HIDE_STDOUT, "Standard ~output", true},
    {IDM_CON_CAPTURE_STDERR, IDM_CON_HIDE_STDERR, "Standard ~error", true},
    {IDM_CON_CAPTURE_TRACE, IDM_CON_HIDE_TRACE, "~Trace output", false},
    {IDM_CON_CAPTURE_PULLED, IDM_CON_HIDE_PULLED, "~Pulled input", true},
};

// The key named after the tab in an item is only text. The accelerator table further down makes it
// work, so a changed key has to be changed in both. Step and Add Watch appear twice with the same
// id, once in a submenu and once on the menu bar, where the exclamation mark tells that they act
// at once.
void defineSourceWindow() {
    WinDefineMenu(
        0, 4096,
        {{IDM_SRC_ACTIONS,
          "~Actions",
          MIS_SUBMENU,
          0,
          {{IDM_SRC_BREAKPOINT, "~Set / unset breakpoint\tF9"},
           {IDM_SRC_ADDWATCH, "~Add watch variable\tCtrl+A"},
           {IDM_SRC_JUMP, "~Jump to current\tF6"}}},
         {IDM_RUN,
          "~Run",
          MIS_SUBMENU,
          0,
          {{IDM_RUN_STEP, "~Step\tF8"},
           {IDM_RUN_GO, "~Go\tF5"},
           {IDM_RUN_BREAK, "~Break\tPause"},
           {IDM_RUN_RESTART, "~Restart"},
           {IDM_RUN_RELOAD, "Re~load source"}}},
         {IDM_SRC_SETTINGS, "~Settings", MIS_SUBMENU, 0,
          settingsMenu(IDM_SRC_COLORS, IDM_SRC_FONT, IDM_SRC_SAVEPOS)},
         {IDM_SRC_WINDOWS,
          "~Windows",
          MIS_SUBMENU,
          0,
          {{IDM_SRC_WIN_WATCH, "~Watch\tCtrl+W"}, {IDM_SRC_WIN_CONSOLE, "~Console\tCtrl+C"}}},
         {IDM_RUN_STEP, "Step!"},
         {IDM_SRC_ADDWATCH, "Add Watch!"},
         {IDM_SRC_HELP, "~Help", MIS_SUBMENU, 0,
          helpMenu(IDM_SRC_HELP_INDEX, IDM_SRC_HELP_GENERAL, IDM_SRC_HELP_USING, IDM_SRC_HELP_KEYS,
                   IDM_SRC_PRODUCT)}});
    // Break has three entries, as the key can arrive as Pause, alone or with Ctrl, or as Break
    // with Ctrl. Ctrl+C opens the console window here and is not a copy key.
    WinDefineAccelTable(0, 4096,
                        {{AF_VIRTUALKEY, VK_F9, IDM_SRC_BREAKPOINT},
                         {AF_CHAR | AF_CONTROL, 'a', IDM_SRC_ADDWATCH},
                         {AF_VIRTUALKEY, VK_F6, IDM_SRC_JUMP},
                         {AF_VIRTUALKEY, VK_F8, IDM_RUN_STEP},
                         {AF_VIRTUALKEY, VK_F5, IDM_RUN_GO},
                         {AF_VIRTUALKEY, VK_PAUSE, IDM_RUN_BREAK},
                         {AF_VIRTUALKEY | AF_CONTROL, VK_PAUSE, IDM_RUN_BREAK},
                         {AF_VIRTUALKEY | AF_CONTROL, VK_BREAK, IDM_RUN_BREAK},
                         {AF_CHAR | AF_CONTROL, 'w', IDM_SRC_WIN_WATCH},
                         {AF_CHAR | AF_CONTROL, 'c', IDM_SRC_WIN_CONSOLE}});
}

// Ctrl+A adds a variable here as it does in the source window, but with this window's own command
// id. Ctrl+S goes to the source window and saves nothing.
void defineWatchWindow() {
    WinDefineMenu(
        0, 8192,
        {{IDM_WAT_ACTIONS,
          "~Actions",
          MIS_SUBMENU,
          0,
          {{IDM_WAT_ADD, "~Add variable\tCtrl+A"},
           {IDM_WAT_DELETE, "~Delete variable\tCtrl+D"},
           {IDM_WAT_DELETEALL, "Delete a~ll variables"}}},
         {IDM_WAT_SETTINGS, "~Settings", MIS_SUBMENU, 0,
          settingsMenu(IDM_WAT_COLORS, IDM_WAT_FONT, IDM_WAT_SAVEPOS)},
         {IDM_WAT_WINDOWS,
          "~Windows",
          MIS_SUBMENU,
          0,
          {{IDM_WAT_WIN_SOURCE, "~Source\tCtrl+S"}, {IDM_WAT_WIN_CONSOLE, "~Console\tCtrl+C"}}},
         {IDM_WAT_HELP, "~Help", MIS_SUBMENU, 0,
          helpMenu(IDM_WAT_HELP_INDEX, IDM_WAT_HELP_GENERAL, IDM_WAT_HELP_USING, IDM_WAT_HELP_KEYS,
                   IDM_WAT_PRODUCT)}});
    // "Delete all variables" has no key, so it can only be chosen from the menu.
    WinDefineAccelTable(0, 8192,
                        {{AF_CHAR | AF_CONTROL, 'a', IDM_WAT_ADD},
                         {AF_CHAR | AF_CONTROL, 'd', IDM_WAT_DELETE},
                         {AF_CHAR | AF_CONTROL, 's', IDM_WAT_WIN_SOURCE},
                         {AF_CHAR | AF_CONTROL, 'c', IDM_WAT_WIN_CONSOLE}});
}

void defineConsoleWindow() {
    // Both submenus are filled in one pass, which keeps the streams in the same order in each.
    std::vector<MENUITEMDEF> capture, hide;
    for (const StreamItems& s : kStreamItems) {
        // The conditional can give an int, which a braced list would not narrow to USHORT without
        // the cast. Trace gets 0 and so starts unchecked; the hide items carry no check mark at
        // the start.
        capture.push_back({s.captureId, s.text, MIS_TEXT, USHORT(s.captured ? MIA_CHECKED : 0)});
        hide.push_back({s.hideId, s.text});
    }
    WinDefineMenu(
        0, 12288,
        {{IDM_CON_ACTIONS, "~Actions", MIS_SUBMENU, 0, {{IDM_CON_CLEAR, "~Clear"}}},
         {IDM_CON_CAPTURE, "~Capture", MIS_SUBMENU, 0, capture},
         {IDM_CON_HIDE, "~Hide", MIS_SUBMENU, 0, hide},
         {IDM_CON_SETTINGS, "~Settings", MIS_SUBMENU, 0,
          settingsMenu(IDM_CON_COLORS, IDM_CON_FONT, IDM_CON_SAVEPOS)},
         {IDM_CON_WINDOWS,
          "~Windows",
          MIS_SUBMENU,
          0,
          {{IDM_CON_WIN_SOURCE, "~Source\tCtrl+S"}, {IDM_CON_WIN_WATCH, "~Watch\tCtrl+W"}}},
         {IDM_CON_HELP, "~Help", MIS_SUBMENU, 0,
          helpMenu(IDM_CON_HELP_INDEX, IDM_CON_HELP_GENERAL, IDM_CON_HELP_USING, IDM_CON_HELP_KEYS,
                   IDM_CON_PRODUCT)}});
    WinDefineAccelTable(0, 12288,
                        {{AF_CHAR | AF_CONTROL, 's', IDM_CON_WIN_SOURCE},
                         {AF_CHAR | AF_CONTROL, 'w', IDM_CON_WIN_WATCH}});
}

}  // namespace

// The windows and dialogs find these definitions by id, so this has to run before the first of
// them is created.
void defineResources() {
    defineColourDialog();
    defineSourceWindow();
    defineWatchWindow();
    defineConsoleWindow();
    // OK is the default button, so Enter in the entry field accepts the name.
    WinDefineDialog(0, DLG_ADDWATCH,
                    {"Add Variable to Watch",
                     {{WC_ENTRYFIELD, ID_ADDWATCH_ENTRY, "", WS_VISIBLE},
                      {WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT},
                      {WC_BUTTON, USHORT(DID_CANCEL), "Cancel", WS_VISIBLE}}});
    // There is no Cancel button: the user can only answer. A cancel comes from the program, when
    // cancelConsoleInput() dismisses the dialog.
    WinDefineDialog(0, DLG_CONSOLEINPUT,
                    {"Console Input",
                     {{WC_ENTRYFIELD, ID_CONSOLEINPUT_ENTRY, "", WS_VISIBLE},
                      {WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT}}});
}
