// Menus and accelerator tables: templates defined in code under a resource
// id, the menu messages (MM_*) and their helpers.
#pragma once

#include <vector>

#include "platform/window/wintypes.h"

// Item styles and attributes.
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SYSCOMMAND = 0x0040;
constexpr USHORT MIS_HELP = 0x0080;  ///< sends WM_HELP instead of WM_COMMAND
constexpr USHORT MIS_STATIC = 0x0100;
constexpr USHORT MIA_NODISMISS = 0x0020;
constexpr USHORT MIA_FRAMED = 0x1000;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIA_HILITED = 0x8000;

constexpr SHORT MIT_END = -1;
constexpr SHORT MIT_NONE = -1;
constexpr SHORT MIT_ERROR = -1;

// Menu messages. Where mp1 is MPFROM2SHORT(id, fIncludeSubmenus), items are
// looked up by id, in submenus too when the second word is TRUE.
constexpr ULONG MM_INSERTITEM = 0x0180;  ///< mp1 MENUITEM*, mp2 text; returns the position
constexpr ULONG MM_DELETEITEM = 0x0181;  ///< mp1 id, submenus
constexpr ULONG MM_QUERYITEM = 0x0182;   ///< mp1 id, submenus; mp2 MENUITEM*
constexpr ULONG MM_SETITEM = 0x0183;
constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
constexpr ULONG MM_REMOVEITEM = 0x0188;
constexpr ULONG MM_QUERYITEMTEXT = 0x018B;  ///< mp1 id, max length; mp2 buffer; returns the length
constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C;
constexpr ULONG MM_SETITEMTEXT = 0x018E;  ///< mp1 id; mp2 text
constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
constexpr ULONG MM_QUERYITEMATTR =
    0x0191;                               ///< mp1 id, submenus; mp2 mask; returns attributes & mask
constexpr ULONG MM_SETITEMATTR = 0x0192;  ///< mp1 id, submenus; mp2 MPFROM2SHORT(mask, values)
constexpr ULONG MM_ISITEMVALID = 0x0193;

struct MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
};
using PMENUITEM = MENUITEM*;

/// One item of a menu template. Text uses '~' before the mnemonic and "\t"
/// before the key text shown on the right.
struct MENUITEMDEF {
    USHORT id;
    const char* text;
    USHORT afStyle = MIS_TEXT;
    USHORT afAttribute = 0;
    std::vector<MENUITEMDEF> submenu = {};  ///< the items of a MIS_SUBMENU
};

/// Defines menu idMenu of the program (hmod 0) for WinCreateStdWindow (FCF_MENU).
BOOL WinDefineMenu(HMODULE_W hmod, ULONG idMenu, std::vector<MENUITEMDEF> items);

// Accelerators.
constexpr USHORT AF_CHAR = 0x0001;
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_SCANCODE = 0x0004;
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;
constexpr USHORT AF_LONEKEY = 0x0040;
constexpr USHORT AF_SYSCOMMAND = 0x0100;
constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
    USHORT fs;   ///< AF_* flags
    USHORT key;  ///< character (AF_CHAR, letters in either case) or VK_* (AF_VIRTUALKEY)
    USHORT cmd;  ///< command id sent as WM_COMMAND (WM_SYSCOMMAND, WM_HELP by flag)
};
using PACCEL = ACCEL*;

/// Defines accelerator table idAccel of the program for WinCreateStdWindow (FCF_ACCELTABLE).
BOOL WinDefineAccelTable(HMODULE_W hmod, ULONG idAccel, std::vector<ACCEL> accels);
HACCEL WinLoadAccelTable(HAB hab, HMODULE_W hmod, ULONG idAccel);
/// Sets the accelerator table of a frame (hwndFrame NULLHANDLE: of the queue).
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);

/// Translates the WM_CHAR in *pqmsg by the table (the frame's when haccel is
/// 0) into its command message to hwndFrame; FALSE when no entry matches.
BOOL WinTranslateAccel(HAB hab, HWND hwndFrame, HACCEL haccel, PQMSG pqmsg);

/// Loads a defined menu as a menu bar of hwndFrame.
HWND WinLoadMenu(HWND hwndFrame, HMODULE_W hmod, ULONG idMenu);

// Helpers over the menu messages.
BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck);
BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable);
BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id);
BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id);
BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ text);
