// The console's resources: menu and accelerators (id 1), the log-file
// dialog (id 80), all in the program's resource table (resources.cc), with
// the command and control ids, and its private messages.
#pragma once

#include "platform/window/win.h"

namespace murmur {

constexpr ULONG ID_RESOURCES = 1;
constexpr ULONG ID_LOGDIALOG = 80;

// Commands (menu item ids).
constexpr USHORT IDM_CLOSE = 2;
constexpr USHORT IDM_HELP = 3;
constexpr USHORT IDM_SAVEPOS = 4;
constexpr USHORT IDM_SELFTEST = 5;
constexpr USHORT IDM_BEEP = 6;
constexpr USHORT IDM_LOGNAME = 8;
constexpr USHORT IDM_ERASELOG = 9;
constexpr USHORT IDM_WRITEOLD = 10;
constexpr USHORT IDM_LOGGING = 11;
constexpr USHORT IDM_TIMESTAMP = 12;
constexpr USHORT IDM_ERASELINES = 14;
constexpr USHORT IDM_PAUSE = 15;
constexpr USHORT IDM_FILE = 20;     ///< the File submenu
constexpr USHORT IDM_OPTIONS = 21;  ///< the Options submenu

// Controls.
constexpr USHORT ID_PAPER = 13;         ///< the list box of lines
constexpr USHORT ID_LOGCHECK = 81;      ///< "Log new lines"
constexpr USHORT ID_LOGNAMEFIELD = 82;  ///< the log file's name
constexpr USHORT kMaxLogName = 100;

// Private messages.
constexpr ULONG UM_INIT = WM_USER + 0;
constexpr ULONG UM_RESIZEFRAME = WM_USER + 1;
constexpr ULONG UM_QUEUEREADY = WM_USER + 2;
constexpr ULONG UM_QUEUEINUSE = WM_USER + 3;
constexpr ULONG UM_QUEUEERROR = WM_USER + 4;
constexpr ULONG UM_READERROR = WM_USER + 5;
constexpr ULONG UM_NEWLINE = WM_USER + 6;
constexpr ULONG UM_LOGOPENERROR = WM_USER + 7;
constexpr ULONG UM_LOGWRITEERROR = WM_USER + 8;
constexpr ULONG UM_LOGTRUNCATED = WM_USER + 9;

}  // namespace murmur
