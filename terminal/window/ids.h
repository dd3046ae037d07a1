// Command, dialog and control ids and the private messages of the main window.
#pragma once
#include "platform/window/win.h"

namespace twy {

// Private messages, posted by other threads.
constexpr ULONG UM_APPLYPROFILE = WM_USER + 2;
constexpr ULONG UM_SAVEPOS = WM_USER + 3;
constexpr ULONG UM_CLOSESTATUS = WM_USER + 4;
constexpr ULONG UM_FITFRAME = WM_USER + 5;
constexpr ULONG UM_PORTERROR = WM_USER + 6;
constexpr ULONG UM_RESTOREFRAME = WM_USER + 7;
constexpr ULONG UM_SETUPDATE = WM_USER + 8;
/// The warning alarm asked for by another thread (the window thread sounds it).
constexpr ULONG UM_ALARM = WM_USER + 9;
/// The logon script starts (its dialog opens on the window thread) or ends.
constexpr ULONG UM_SCRIPTSTART = WM_USER + 10;
constexpr ULONG UM_SCRIPTEND = WM_USER + 11;
/// Leaves the maximised form (scroll bars again, the size before).
constexpr ULONG UM_UNMAXIMISE = WM_USER + 12;
/// The paste thread's mark: the characters posted before it have been typed.
constexpr ULONG UM_PASTED = WM_USER + 13;

constexpr ULONG ID_RESOURCES = 1;
constexpr ULONG ID_HELPTABLE = 1999;

// Menu commands.
constexpr USHORT IDM_FILE = 20, IDM_SEND = 21, IDM_RECEIVE = 22, IDM_PRINTSCREEN = 23,
                 IDM_CAPTURE = 24, IDM_CLOSEPRINT = 25, IDM_ABOUT = 27;
constexpr USHORT IDM_PROFILES = 30, IDM_SELECTPROFILE = 31, IDM_DELETEPROFILE = 33,
                 IDM_INITPROFILES = 34;
constexpr USHORT IDM_EXITMENU = 40, IDM_QUIT = 41, IDM_RESUME = 42;
constexpr USHORT IDM_CONNECTMENU = 49, IDM_CONNECT = 50, IDM_ABORTCONNECT = 51, IDM_HANGUP = 52;
constexpr USHORT IDM_EDIT = 60, IDM_MARK = 61, IDM_COPY = 62, IDM_PASTE = 63;
constexpr USHORT IDM_CUSTOMIZE = 69, IDM_COLORS = 70, IDM_FONTS = 80, IDM_FONT_FIRST = 81;
constexpr USHORT IDM_HELP = 2000, IDM_HELPFORHELP = 2001, IDM_EXTHELP = 32788, IDM_KEYSHELP = 32786,
                 IDM_HELPINDEX = 32787;

// Dialogs.
constexpr ULONG IDD_PRODUCT = 27, IDD_SETTINGS = 100, IDD_LOGONKEYS = 400, IDD_DELETE = 500,
                IDD_COLORS = 600, IDD_EXIT = 700, IDD_SCRIPT = 1000, IDD_HOSTXFER = 800,
                IDD_XMODEM = 820, IDD_PROGRESS = 830;

// Settings dialog (100).
constexpr USHORT IDC_PROFILENAME = 102, IDC_RETRIEVE = 103, IDC_DEFAULT = 150, IDC_SAVE = 151,
                 IDC_OK = 160, IDC_CANCEL = 161, IDC_HELP = 162, IDC_KEYS = 240;
// Logon-key dialog (400): 401..412 the fields.
constexpr USHORT IDC_KEYFIELD = 401, IDC_KEYOK = 430, IDC_KEYCANCEL = 431, IDC_KEYHELP = 432,
                 IDC_MANUAL = 433;
// Delete dialog (500).
constexpr USHORT IDC_DELETE = 501, IDC_DELETENAME = 502;
// Exit dialog (700).
constexpr USHORT IDC_SAVEPOS = 701;
// Transfer dialogs (800 host transfer program, 820 Xmodem) and the progress dialog (830).
constexpr USHORT IDC_HOSTFILE = 802, IDC_RECFM = 803, IDC_LRECL = 804, IDC_ASCII = 805,
                 IDC_CRLF = 806, IDC_APPEND = 807, IDC_OPTIONS = 808, IDC_XFEROK = 809,
                 IDC_XFERCANCEL = 810, IDC_XFERHELP = 811, IDC_KESH = 812, IDC_LUDO = 813,
                 IDC_ONEK = 821, IDC_CURDIR = 840, IDC_PCFILE = 841, IDC_DIRS = 842,
                 IDC_FILES = 843, IDC_PROGRESS1 = 832, IDC_PROGRESS2 = 833;
// Script dialog (1000).
constexpr USHORT IDC_SCRIPTCANCEL = 1001, IDC_SCRIPTTEXT = 1002, IDC_SCRIPTCOUNT = 1003,
                 IDC_SCRIPTSETTEXT = 1010;

}  // namespace twy
