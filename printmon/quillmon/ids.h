// quillmon's resource, command, dialog, control, help and message ids.
#pragma once

#include "platform/window/win.h"

namespace quill {

constexpr ULONG ID_RESOURCES = 107;  ///< frame, menu, accelerators, icon

// Commands (menu items and keys).
constexpr USHORT IDM_SETTINGS = 101;  ///< the submenu
constexpr USHORT IDM_MARGINS = 102;
constexpr USHORT IDM_FONT = 103;
constexpr USHORT IDM_EXIT = 105;
constexpr USHORT IDM_HELPMENU = 106;  ///< the submenu
constexpr USHORT IDM_SAVEDEFAULTS = 324;
constexpr USHORT IDM_PAGINATION = 325;
constexpr USHORT IDM_ABOUT = 327;
constexpr USHORT IDM_OPTIONS = 329;
constexpr USHORT IDM_EXTHELP_KEY = 345;  ///< F2
constexpr USHORT IDM_RESTOREDEFAULTS = 448;
constexpr USHORT IDM_KEYSHELP = 32786;
constexpr USHORT IDM_HELPINDEX = 32787;
constexpr USHORT IDM_EXTHELP = 32788;

// Dialogs.
constexpr ULONG IDD_FONT = 256;
constexpr ULONG IDD_MARGINS = 296;
constexpr ULONG IDD_PAGINATION = 298;
constexpr ULONG IDD_OPTIONS = 330;
constexpr ULONG IDD_ABOUT = 442;

// Help.
constexpr ULONG ID_HELPTABLE = 347;
constexpr USHORT PANEL_MAIN = 6;
constexpr USHORT PANEL_KEYS = 8;
constexpr USHORT PANEL_MARGINS = 10;
constexpr USHORT PANEL_FONT = 25;
constexpr USHORT PANEL_PAGINATION = 34;
constexpr USHORT PANEL_OPTIONS = 44;

// Controls of the font dialog.
constexpr USHORT IDC_USERFONT = 1001;
constexpr USHORT IDC_SIZE = 1002;
constexpr USHORT IDC_LEADING = 1003;
constexpr USHORT IDC_ITALIC = 1004;
constexpr USHORT IDC_BOLD = 1005;
constexpr USHORT IDC_FAMILY = 1010;  ///< 1010 + family, 0..13

// Controls of the margins dialog.
constexpr USHORT IDC_PAPER = 1101;
constexpr USHORT IDC_TOP = 1102;
constexpr USHORT IDC_BOTTOM = 1103;
constexpr USHORT IDC_LEFT = 1104;
constexpr USHORT IDC_RIGHT = 1105;
constexpr USHORT IDC_FRAMES1 = 1106;
constexpr USHORT IDC_FRAMES2 = 1107;
constexpr USHORT IDC_FRAMES4 = 1108;
constexpr USHORT IDC_LANDSCAPE = 1109;
constexpr USHORT IDC_FOLIO = 1110;
constexpr USHORT IDC_OUTLINE = 1111;

// Controls of the pagination dialog.
constexpr USHORT IDC_S1 = 1201;
constexpr USHORT IDC_S2 = 1202;
constexpr USHORT IDC_NUMBERING = 1203;
constexpr USHORT IDC_ALTSIZE = 1204;
constexpr USHORT IDC_CODE = 1210;  ///< 1210 + position * 6 + code (T.L. T.C. T.R. B.L. B.C. B.R.)

// Controls of the options dialog.
constexpr USHORT IDC_MINIMIZE = 1301;
constexpr USHORT IDC_NOBLANK = 1302;
constexpr USHORT IDC_NLS = 1303;
constexpr USHORT IDC_BARS = 1304;
constexpr USHORT IDC_DUMP = 1305;
constexpr USHORT IDC_NOHEADER = 1306;
constexpr USHORT IDC_FLUSH = 1307;
constexpr USHORT IDC_ADDEOF = 1308;
constexpr USHORT IDC_TABSTRING = 1309;

constexpr USHORT IDC_HELP = 1999;  ///< the Help button of every dialog

// Posted to the client: the monitor thread has ended; the exit line is out,
// the process may end.
constexpr ULONG UM_MONITORENDED = WM_USER + 2;
constexpr ULONG UM_ENDNOW = WM_USER + 3;

}  // namespace quill
