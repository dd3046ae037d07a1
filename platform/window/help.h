// The help manager. A help file is HTML of our own: each panel is a
// <section id="panel-N"> ... </section> with a heading (<h1>..<h3>) as its
// title; the file keeps the program's help file name. A relative name is
// looked for in $TESSARO_HELP_PATH (colon-separated), the program's
// directory and its "help" subdirectory, the current directory, and
// <program's directory>/../share/tessaro (an installed suite).
#pragma once

#include "platform/window/wintypes.h"

struct HELPSUBTABLE_ENTRY {
    USHORT idControl;  ///< control or command id (0 ends the table)
    USHORT idPanel;
};
struct HELPTABLE {
    USHORT idAppWindow;  ///< the frame's id (0 ends the table)
    const HELPSUBTABLE_ENTRY* phstHelpSubTable;
    USHORT idExtPanel;  ///< panel of extended help
};
using PHELPTABLE = const HELPTABLE*;

struct HELPINIT {
    ULONG cb = sizeof(HELPINIT);
    ULONG ulReturnCode = 0;  ///< out: 0, or HMERR_* when no instance could be made
    PCSZ pszTutorialName = nullptr;
    PHELPTABLE phtHelpTable = nullptr;
    HMODULE_W hmodHelpTableModule = 0;
    HMODULE_W hmodAccelActionBarModule = 0;
    ULONG idAccelTable = 0;
    ULONG idActionBar = 0;
    PCSZ pszHelpWindowTitle = nullptr;
    ULONG fShowPanelId = 0;
    PCSZ pszHelpLibraryName = nullptr;
};
using PHELPINIT = HELPINIT*;

constexpr ULONG HMERR_NO_FRAME_WND_IN_CHAIN = 0x00001001;
constexpr ULONG HMERR_INVALID_ASSOC_APP_WND = 0x00001002;
constexpr ULONG HMERR_LOAD_DLL = 0x00001005;
constexpr ULONG HMERR_OPEN_LIB_FILE = 0x00001006;  ///< the help file is missing or unreadable
constexpr ULONG HMERR_NO_HELP_INST_IN_CHAIN = 0x00001008;
constexpr ULONG HMERR_HELPSUBITEM_NOT_FOUND = 0x0000100B;
constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x0000100C;

// Messages to the help instance (WinSendMsg(hwndHelp, ...)).
constexpr ULONG HM_DISMISS_WINDOW = 0x0221;
constexpr ULONG HM_DISPLAY_HELP =
    0x0222;  ///< mp1 panel id (0 with mp2 0: help on help), mp2 HM_RESOURCEID
constexpr ULONG HM_EXT_HELP = 0x0223;  ///< extended help of the active window
constexpr ULONG HM_GENERAL_HELP = HM_EXT_HELP;
constexpr ULONG HM_SET_ACTIVE_WINDOW = 0x0224;  ///< mp1 active frame (0: none), mp2 frame to relate
constexpr ULONG HM_SET_HELP_WINDOW_TITLE = 0x0227;
constexpr ULONG HM_HELP_INDEX = 0x022A;
constexpr ULONG HM_HELP_CONTENTS = 0x022B;
constexpr ULONG HM_KEYS_HELP =
    0x022C;  ///< asks the active window for its panel (HM_QUERY_KEYS_HELP)
// Messages from the help manager to the program's active window.
constexpr ULONG HM_ERROR = 0x022E;  ///< mp1 HMERR_* code
constexpr ULONG HM_HELPSUBITEM_NOT_FOUND = 0x022F;
constexpr ULONG HM_QUERY_KEYS_HELP = 0x0230;  ///< returns the keys-help panel id
/// Extended help was asked for (HM_EXT_HELP, F1 without a panel) and the
/// active frame's help table entry names none.
constexpr ULONG HM_EXT_HELP_UNDEFINED = 0x0232;
constexpr ULONG HM_RESOURCEID = 0;
constexpr ULONG HM_PANELNAME = 1;

/// Creates a help instance from the help table and file. NULLHANDLE with
/// ulReturnCode set when the file cannot be opened.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMStruct);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
/// Associates the instance with a frame: F1 and WM_HELP in it go to help.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
HWND WinQueryHelpInstance(HWND hwndApp);
