#include "imaging/installer/messages.h"

namespace {

struct Text {
    USHORT id;
    const char* text;
};

constexpr Text kTexts[] = {
    {STR_TITLE, "Paxelware Format Librarian"},
    {MSG_NO_INSTALL_NAME, "A format handler DLL to install was not specified."},
    {MSG_NO_UNINSTALL_NAME, "A format handler DLL to uninstall was not specified."},
    {MSG_ALREADY_INSTALLED, "The format handler DLL is already installed."},
    {MSG_NOT_INSTALLED, "The format handler DLL is not installed."},
    {MSG_INSTALLED, "The format handler DLL was successfully installed."},
    {MSG_INSTALL_FAILED, "An error occurred trying to install the format handler DLL."},
    {MSG_UNINSTALLED, "The format handler DLL was successfully uninstalled."},
    {MSG_UNINSTALL_FAILED, "An error occurred trying to uninstall the format handler DLL."},
    {MSG_NOT_A_DLL, "The specified file is not a DLL or could not be loaded."},
    {MSG_NOT_A_LIBRARY, "The specified DLL is not an Paxelware format library."},
    {MSG_NO_FORMATS, "The specified Paxelware format library does not contain any formats."},
    {MSG_INIT_FAILED, "An error occurred while initializing."},
    {MSG_HELP_INIT_FAILED, "An error occurred while initializing the Help Manager."},
    {MSG_HELP_ERROR,
     "The Help Manager reports the following error: %08lX.  Help will no longer be provided."},
    {MSG_NO_MEMORY, "There is not enough memory to complete the request."},
    {MSG_CAPTION + MSG_NO_INSTALL_NAME, "Error"},
    {MSG_CAPTION + MSG_NO_UNINSTALL_NAME, "Error"},
    {MSG_CAPTION + MSG_ALREADY_INSTALLED, "Error"},
    {MSG_CAPTION + MSG_NOT_INSTALLED, "Error"},
    {MSG_CAPTION + MSG_INSTALLED, "Success"},
    {MSG_CAPTION + MSG_INSTALL_FAILED, "Failure"},
    {MSG_CAPTION + MSG_UNINSTALLED, "Success"},
    {MSG_CAPTION + MSG_UNINSTALL_FAILED, "Failure"},
    {MSG_CAPTION + MSG_NOT_A_DLL, "Error loading DLL"},
    {MSG_CAPTION + MSG_NOT_A_LIBRARY, "Not a library"},
    {MSG_CAPTION + MSG_NO_FORMATS, "No formats"},
    {MSG_CAPTION + MSG_INIT_FAILED, "Error"},
    {MSG_CAPTION + MSG_HELP_INIT_FAILED, "Help error"},
    {MSG_CAPTION + MSG_HELP_ERROR, "Help error"},
    {MSG_CAPTION + MSG_NO_MEMORY, "Out of memory"},
    {1, "Loadable"},
    {2, "Saveable"},
    {4, "Composite image format"},
    {8, "Raster image format"},
};

}  // namespace

const char* InstallerText(USHORT id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return "";
}
