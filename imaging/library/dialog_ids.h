// Resource ids of the library's dialogs and their controls.
#pragma once

#include "platform/window/win.h"

constexpr USHORT IDD_OPEN = 258;   ///< "Open Image"
constexpr USHORT IDD_SAVE = 259;   ///< "Save Image"
constexpr USHORT IDD_PRINT = 260;  ///< "Print Image"

// The same two ids serve all three dialogs, so they must stay clear of both ranges below.
constexpr USHORT IDC_CANCEL = 2048;
constexpr USHORT IDC_HELP = 2049;

// The print and file ranges both start at 640: 640 is the printer list in one dialog and the name
// field in the others. An id means something only together with its dialog.
constexpr USHORT IDC_PRINT_PRINTERS = 640;
constexpr USHORT IDC_PRINT_PRINT = 641;
constexpr USHORT IDC_PRINT_PROPERTIES = 642;
constexpr USHORT IDC_PRINT_LEFT = 643;
constexpr USHORT IDC_PRINT_HCENTER = 644;
constexpr USHORT IDC_PRINT_RIGHT = 645;
constexpr USHORT IDC_PRINT_BOTTOM = 646;
constexpr USHORT IDC_PRINT_VCENTER = 647;
constexpr USHORT IDC_PRINT_TOP = 648;
constexpr USHORT IDC_PRINT_TOFILE = 649;
constexpr USHORT IDC_PRINT_FILENAME = 650;
constexpr USHORT IDC_PRINT_PAGE = 651;

constexpr USHORT IDC_FILE_NAME = 640;
constexpr USHORT IDC_FILE_FORMAT = 641;
constexpr USHORT IDC_FILE_DIRECTORY = 642;
constexpr USHORT IDC_FILE_FILES = 643;
constexpr USHORT IDC_FILE_DIRECTORIES = 644;
constexpr USHORT IDC_FILE_OK = 645;
constexpr USHORT IDC_FILE_PROPERTIES = 646;

// Declared extern because a const object at namespace scope otherwise has internal linkage.
extern const DLGDEF kOpenDialog;
extern const DLGDEF kSaveDialog;
extern const DLGDEF kPrintDialog;
