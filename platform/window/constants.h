// Message numbers and flags of the window manager: system messages, key and
// mouse flags, window and frame styles, positioning flags.
#pragma once

#include "platform/kernel/types.h"

// --- System messages -------------------------------------------------------------
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;  ///< mp1 control data, mp2 CREATESTRUCT*; TRUE fails creation
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;  ///< mp1 TRUE shown, FALSE hidden
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;        ///< mp1 old cx, cy; mp2 new cx, cy
constexpr ULONG WM_ACTIVATE = 0x000D;    ///< mp1 TRUE activated, FALSE deactivated; mp2 the frame
constexpr ULONG WM_SETFOCUS = 0x000F;    ///< mp1 the other window, mp2 TRUE gaining
constexpr ULONG WM_COMMAND = 0x0020;     ///< mp1 command id; mp2 source (CMDSRC_*), pointer flag
constexpr ULONG WM_SYSCOMMAND = 0x0021;  ///< mp1 SC_* id
constexpr ULONG WM_HELP = 0x0022;        ///< mp1 id, mp2 source
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;  ///< mp1 timer id
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_CONTROL = 0x0030;  ///< mp1 id, notification code; mp2 code-specific
constexpr ULONG WM_VSCROLL = 0x0031;  ///< mp1 id; mp2 position, SB_* command
constexpr ULONG WM_HSCROLL = 0x0032;
constexpr ULONG WM_INITMENU = 0x0033;  ///< mp1 menu id, mp2 menu window
constexpr ULONG WM_MENUSELECT = 0x0034;
constexpr ULONG WM_MENUEND = 0x0035;
constexpr ULONG WM_DRAWITEM = 0x0036;
constexpr ULONG WM_CONTROLPOINTER = 0x0038;  ///< mp1 id, mp2 proposed pointer; returns the pointer
constexpr ULONG WM_INITDLG = 0x003B;         ///< mp1 window to get the focus, mp2 create parameters
constexpr ULONG WM_SAVEAPPLICATION = 0x003E;
constexpr ULONG WM_UPDATEFRAME = 0x0042;  ///< the frame lays its controls out again
constexpr ULONG WM_TRACKFRAME = 0x0045;   ///< mp1 TF_* flags: the user moves or sizes the frame
/// To a frame before it is minimised, maximised or restored: mp1 SWP* of the
/// new position (fl SWP_MINIMIZE, SWP_MAXIMIZE or SWP_RESTORE); TRUE vetoes the change.
constexpr ULONG WM_MINMAXFRAME = 0x0046;
/// To a frame for each key press before its accelerators: mp1 QMSG* of the
/// WM_CHAR (hwnd the window the key goes to). TRUE: the key is taken and the
/// message as rewritten (WM_NULL: nothing) is posted; FALSE: the key goes on.
constexpr ULONG WM_TRANSLATEACCEL = 0x004B;
/// To a frame when it is sized or moved (by the user, WM_TRACKFRAME):
/// mp1 TF_* flags, mp2 TRACKINFO* to fill; grid steps with TF_GRID in fs.
constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
constexpr ULONG WM_MOUSEMOVE = 0x0070;  ///< mp1 x, y; mp2 hit test, KC_* flags
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
constexpr ULONG WM_BUTTON3DOWN = 0x0077;
constexpr ULONG WM_BUTTON3UP = 0x0078;
constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
constexpr ULONG WM_CHAR = 0x007A;  ///< mp1 KC_* flags, repeat, scan code; mp2 character, VK_*
constexpr ULONG WM_USER = 0x1000;

// --- WM_CHAR flags (low word of mp1) ----------------------------------------------
constexpr USHORT KC_NONE = 0x0000;
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT KC_PREVDOWN = 0x0080;
constexpr USHORT KC_LONEKEY = 0x0100;
constexpr USHORT KC_DEADKEY = 0x0200;
constexpr USHORT KC_COMPOSITE = 0x0400;
constexpr USHORT KC_INVALIDCOMP = 0x0800;
constexpr USHORT KC_TOGGLE = 0x1000;
constexpr USHORT KC_INVALIDCHAR = 0x2000;

// --- Virtual keys (high word of mp2) ------------------------------------------------
constexpr USHORT VK_BUTTON1 = 0x01;
constexpr USHORT VK_BUTTON2 = 0x02;
constexpr USHORT VK_BUTTON3 = 0x03;
constexpr USHORT VK_BREAK = 0x04;
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;  ///< the main Enter key
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ALTGRAF = 0x0C;
constexpr USHORT VK_PAUSE = 0x0D;
constexpr USHORT VK_CAPSLOCK = 0x0E;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_PRINTSCRN = 0x19;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_SCRLLOCK = 0x1C;
constexpr USHORT VK_NUMLOCK = 0x1D;
constexpr USHORT VK_ENTER = 0x1E;  ///< the keypad Enter key
constexpr USHORT VK_SYSRQ = 0x1F;
constexpr USHORT VK_F1 = 0x20;  ///< VK_F1 + n - 1 is Fn, up to F24
constexpr USHORT VK_F2 = 0x21;
constexpr USHORT VK_F3 = 0x22;
constexpr USHORT VK_F4 = 0x23;
constexpr USHORT VK_F5 = 0x24;
constexpr USHORT VK_F6 = 0x25;
constexpr USHORT VK_F7 = 0x26;
constexpr USHORT VK_F8 = 0x27;
constexpr USHORT VK_F9 = 0x28;
constexpr USHORT VK_F10 = 0x29;
constexpr USHORT VK_F11 = 0x2A;
constexpr USHORT VK_F12 = 0x2B;
constexpr USHORT VK_F24 = 0x37;

// --- Command sources (low word of WM_COMMAND's mp2) -----------------------------------
constexpr USHORT CMDSRC_OTHER = 0;
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_FONTDLG = 4;

// --- System commands ------------------------------------------------------------------
constexpr USHORT SC_SIZE = 0x8000;
constexpr USHORT SC_MOVE = 0x8001;
constexpr USHORT SC_MINIMIZE = 0x8002;
constexpr USHORT SC_MAXIMIZE = 0x8003;
constexpr USHORT SC_CLOSE = 0x8004;
constexpr USHORT SC_RESTORE = 0x8008;
constexpr USHORT SC_TASKMANAGER = 0x8011;
constexpr USHORT SC_HIDE = 0x8019;

// --- Window styles ----------------------------------------------------------------------
constexpr ULONG WS_VISIBLE = 0x80000000u;
constexpr ULONG WS_DISABLED = 0x40000000u;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
constexpr ULONG WS_PARENTCLIP = 0x08000000u;
constexpr ULONG WS_SAVEBITS = 0x04000000u;
constexpr ULONG WS_SYNCPAINT = 0x02000000u;
constexpr ULONG WS_MINIMIZED = 0x01000000u;
constexpr ULONG WS_MAXIMIZED = 0x00800000u;
constexpr ULONG WS_GROUP = 0x00010000u;
constexpr ULONG WS_TABSTOP = 0x00020000u;

// --- Class styles -----------------------------------------------------------------------
constexpr ULONG CS_MOVENOTIFY = 0x00000001u;
constexpr ULONG CS_SIZEREDRAW = 0x00000004u;
constexpr ULONG CS_HITTEST = 0x00000008u;
constexpr ULONG CS_PUBLIC = 0x00000010u;
constexpr ULONG CS_CLIPCHILDREN = 0x20000000u;
constexpr ULONG CS_CLIPSIBLINGS = 0x10000000u;
constexpr ULONG CS_SAVEBITS = 0x04000000u;
constexpr ULONG CS_SYNCPAINT = 0x02000000u;

// --- Frame creation flags ------------------------------------------------------------------
constexpr ULONG FCF_TITLEBAR = 0x00000001u;
constexpr ULONG FCF_SYSMENU = 0x00000002u;
constexpr ULONG FCF_MENU = 0x00000004u;
constexpr ULONG FCF_SIZEBORDER = 0x00000008u;
constexpr ULONG FCF_MINBUTTON = 0x00000010u;
constexpr ULONG FCF_MAXBUTTON = 0x00000020u;
constexpr ULONG FCF_MINMAX = 0x00000030u;
constexpr ULONG FCF_VERTSCROLL = 0x00000040u;
constexpr ULONG FCF_HORZSCROLL = 0x00000080u;
constexpr ULONG FCF_DLGBORDER = 0x00000100u;
constexpr ULONG FCF_BORDER = 0x00000200u;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400u;
constexpr ULONG FCF_TASKLIST = 0x00000800u;
constexpr ULONG FCF_ICON = 0x00004000u;
constexpr ULONG FCF_ACCELTABLE = 0x00008000u;
constexpr ULONG FCF_SYSMODAL = 0x00010000u;
constexpr ULONG FCF_HIDEBUTTON = 0x01000000u;
constexpr ULONG FCF_HIDEMAX = 0x01000020u;
constexpr ULONG FCF_STANDARD = 0x0000CC3Fu;

// Frame style bits given in flStyle of a frame.
constexpr ULONG FS_ICON = 0x00000001u;
constexpr ULONG FS_ACCELTABLE = 0x00000002u;
constexpr ULONG FS_SHELLPOSITION = 0x00000004u;
constexpr ULONG FS_TASKLIST = 0x00000008u;
constexpr ULONG FS_NOBYTEALIGN = 0x00000010u;
constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020u;
constexpr ULONG FS_SYSMODAL = 0x00000040u;
constexpr ULONG FS_DLGBORDER = 0x00000080u;
constexpr ULONG FS_BORDER = 0x00000100u;
constexpr ULONG FS_SIZEBORDER = 0x00000800u;

// Frame control ids.
constexpr USHORT FID_SYSMENU = 0x8002;
constexpr USHORT FID_TITLEBAR = 0x8003;
constexpr USHORT FID_MINMAX = 0x8004;
constexpr USHORT FID_MENU = 0x8005;
constexpr USHORT FID_VERTSCROLL = 0x8006;
constexpr USHORT FID_HORZSCROLL = 0x8007;
constexpr USHORT FID_CLIENT = 0x8008;

// --- Positioning flags ------------------------------------------------------------------------
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_NOREDRAW = 0x0020;
constexpr ULONG SWP_NOADJUST = 0x0040;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_DEACTIVATE = 0x0100;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;

// --- WinQueryWindow relations ---------------------------------------------------------------
constexpr LONG QW_NEXT = 0;
constexpr LONG QW_PREV = 1;
constexpr LONG QW_TOP = 2;
constexpr LONG QW_BOTTOM = 3;
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_FRAMEOWNER = 8;

// --- Window words ----------------------------------------------------------------------------
constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;
constexpr LONG QWP_PFNWP = -3;
constexpr LONG QWL_HMQ = -4;

// --- System values ----------------------------------------------------------------------------
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXVSCROLL = 22;
constexpr LONG SV_CYHSCROLL = 23;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CYMENU = 31;
constexpr LONG SV_CXSIZEBORDER = 32;
constexpr LONG SV_CYSIZEBORDER = 33;
constexpr LONG SV_CXDLGFRAME = 34;
constexpr LONG SV_CYDLGFRAME = 35;
constexpr LONG SV_CXBORDER = 36;
constexpr LONG SV_CYBORDER = 37;
constexpr LONG SV_CXPOINTER = 40;
constexpr LONG SV_CYPOINTER = 41;
constexpr LONG SV_CXICON = 42;
constexpr LONG SV_CYICON = 43;
constexpr LONG SV_CXDBLCLK = 44;
constexpr LONG SV_DBLCLKTIME = 45;

// --- Presentation parameters ----------------------------------------------------------------
constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
constexpr ULONG PP_FONTNAMESIZE = 15;
constexpr ULONG QPF_NOINHERIT = 0x0001;
constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
constexpr ULONG QPF_ID2COLORINDEX = 0x0004;

// --- Dialog results ----------------------------------------------------------------------------
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;
