/*
 * Holds the program's texts and dialog templates as resources and looks the texts up by id.
 * Message boxes, the command line output, the window title and the attribute labels all fetch
 * their strings through the one lookup function. A message shown in a box needs two entries, its
 * text and a caption at MSG_CAPTION plus the same number: 3844 pairs with 0x8F04. Ids 1, 2, 4 and
 * 8 are format property bits used directly as string ids. The help error text is a printf format,
 * so its %08lX must match the argument its caller passes.
 */
#include "imaging/installer/messages.h"

#include "imaging/installer/librarian.h"

#include "platform/kernel/resources.h"
#include "platform/window/win.h"
#include "platform/window/winres.h"

// The program's resources (module 0): the texts and the librarian's dialogs.
TESSARO_RESOURCES(
    DialogResource(IDD_LIBRARIAN, kLibrarianDialog), DialogResource(IDD_FORMATS, kFormatsDialog),
    DialogResource(IDD_DETAILS, kDetailsDialog),
    StringResource(STR_TITLE, "Paxelware Format Librarian"),
    StringResource(MSG_NO_INSTALL_NAME, "A format handler DLL to install was not specified."),
    StringResource(MSG_NO_UNINSTALL_NAME, "A format handler DLL to uninstall was not specified."),
    StringResource(MSG_ALREADY_INSTALLED, "The format handler DLL is already installed."),
    StringResource(MSG_NOT_INSTALLED, "The format handler DLL is not installed."),
    StringResource(MSG_INSTALLED, "The format handler DLL was successfully installed."),
    StringResource(MSG_INSTALL_FAILED,
                   "An error occurred trying to install the format handler DLL."),
    StringResource(MSG_UNINSTALLED, "The format handler DLL was successfully uninstalled."),
    StringResource(MSG_UNINSTALL_FAILED,
                   "An error occurred trying to uninstall the format handler DLL."),
    StringResource(MSG_NOT_A_DLL, "The specified file is not a DLL or could not be loaded."),
    StringResource(MSG_NOT_A_LIBRARY, "The specified DLL is not an Paxelware format library."),
    StringResource(MSG_NO_FORMATS,
                   "The specified Paxelware format library does not contain any formats."),
    StringResource(MSG_INIT_FAILED, "An error occurred while initializing."),
    StringResource(MSG_HELP_INIT_FAILED, "An error occurred while initializing the Help Manager."),
    StringResource(
        MSG_HELP_ERROR,
        "The Help Manager reports the following error: %08lX.  Help will no longer be provided."),
    StringResource(MSG_NO_MEMORY, "There is not enough memory to complete the request."),
    StringResource(MSG_CAPTION + MSG_NO_INSTALL_NAME, "Error"),
    StringResource(MSG_CAPTION + MSG_NO_UNINSTALL_NAME, "Error"),
    StringResource(MSG_CAPTION + MSG_ALREADY_INSTALLED, "Error"),
    StringResource(MSG_CAPTION + MSG_NOT_INSTALLED, "Error"),
    StringResource(MSG_CAPTION + MSG_INSTALLED, "Success"),
    StringResource(MSG_CAPTION + MSG_INSTALL_FAILED, "Failure"),
    StringResource(MSG_CAPTION + MSG_UNINSTALLED, "Success"),
    StringResource(MSG_CAPTION + MSG_UNINSTALL_FAILED, "Failure"),
    StringResource(MSG_CAPTION + MSG_NOT_A_DLL, "Error loading DLL"),
    StringResource(MSG_CAPTION + MSG_NOT_A_LIBRARY, "Not a library"),
    StringResource(MSG_CAPTION + MSG_NO_FORMATS, "No formats"),
    StringResource(MSG_CAPTION + MSG_INIT_FAILED, "Error"),
    StringResource(MSG_CAPTION + MSG_HELP_INIT_FAILED, "Help error"),
    StringResource(MSG_CAPTION + MSG_HELP_ERROR, "Help error"),
    StringResource(MSG_CAPTION + MSG_NO_MEMORY, "Out of memory"), StringResource(1, "Loadable"),
    StringResource(2, "Saveable"), StringResource(4, "Composite image format"),
    StringResource(8, "Raster image format"));

// Callers that need two texts at once have to copy the first, as ShowInstallerMessage does.
const char* InstallerText(USHORT id) {
    // One buffer per thread, so threads do not overwrite each other's text. A string has to fit in
    // 256 bytes with its terminating zero.
    static thread_local char text[256];
    // Without this reset, an unknown id could return the text of the previous call.
    if (WinLoadString(0, 0, id, sizeof text, text) <= 0) text[0] = 0;
    return text;
}
