// pxlinsta's window: the main dialog of installed handler libraries, the
// formats of one library and the details of one format.
#pragma once

#include "imaging/shared/pxl.h"
#include "platform/window/win.h"

constexpr USHORT IDD_LIBRARIAN = 256;
constexpr USHORT IDD_FORMATS = 257;
constexpr USHORT IDD_DETAILS = 258;

constexpr USHORT IDC_LIBRARIES = 320;
constexpr USHORT IDC_LIBRARY_NAME = 321;
constexpr USHORT IDC_INSTALL = 322;
constexpr USHORT IDC_UNINSTALL = 323;
constexpr USHORT IDC_FORMATS = 324;
constexpr USHORT IDC_CANCEL = 1024;
constexpr USHORT IDC_HELP = 1025;
constexpr USHORT IDC_OK = 1024;  ///< the details dialog's OK

constexpr USHORT IDC_FORMATS_LIBRARY = 336;
constexpr USHORT IDC_FORMATS_LIST = 337;
constexpr USHORT IDC_FORMATS_DETAILS = 338;

constexpr USHORT IDC_DETAIL_NAME = 352;
constexpr USHORT IDC_DETAIL_DESCRIPTION = 353;
constexpr USHORT IDC_DETAIL_AUTHOR = 354;
constexpr USHORT IDC_DETAIL_EXTENSION = 355;
constexpr USHORT IDC_DETAIL_VERSION = 356;
constexpr USHORT IDC_DETAIL_ATTRIBUTES = 357;

/// The main dialog's private message: mp1 the button to make the default.
constexpr ULONG UM_SETDEFAULT = WM_USER + 0;

extern const DLGDEF kLibrarianDialog;
extern const DLGDEF kFormatsDialog;
extern const DLGDEF kDetailsDialog;

/// Help table 256: the dialogs' panels.
extern const HELPTABLE kLibrarianHelp[];

/// Runs the main dialog on the instance; *help may be 0 (Help disabled). A
/// help manager's error ends help: the instance is destroyed, *help set to 0.
void RunLibrarian(HAB hab, HIAB instance, HWND* help);

/// Shows message n with caption n + 0x8000: an alarm and the warning icon for
/// errors, the information icon for the success messages.
void ShowInstallerMessage(HWND owner, USHORT message);
