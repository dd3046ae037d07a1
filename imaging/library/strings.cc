// The library's string table: error texts by code, installation results,
// and the dialogs' messages and captions.
#include <cstring>

#include "imaging/library/library.h"

namespace {

struct LibraryString {
    USHORT id;
    const char* text;
};

constexpr LibraryString kStrings[] = {
    {PXLSTR_DETERMINE, "(Determine the file format)"},
    {PXLSTR_NOMEMORY, "Cannot get needed memory"},
    {PXLSTR_INVALIDDISK, "An invalid disk drive was indicated"},
    {PXLSTR_NOPRINTERS, "There are no printers defined"},
    {PXLSTR_CAPTION + PXLSTR_NOMEMORY, "No memory"},
    {PXLSTR_CAPTION + PXLSTR_INVALIDDISK, "Invalid disk"},
    {PXLSTR_CAPTION + PXLSTR_NOPRINTERS, "No printers"},
    {PXLINST_ALREADY, "The format handler DLL is already installed"},
    {PXLINST_NOTINSTALLED, "The format handler DLL is not already installed"},
    {PXLINST_PERIOD, "The format handler DLL name cannot contain period ('.')"},
    {PXLINST_NOFORMATS, "The specified DLL did not contain any format handlers"},
    {PXLINST_INTERNAL,
     "An internal installation error occurred. Please report it to the Tessaro developers."},
    {PXLERR_NONE, "No error occurred"},
    {PXLERR_NOTSUPPORTED, "The requested operation is not supported"},
    {PXLERR_LOAD, "Loading was not successful"},
    {PXLERR_SAVE, "Saving was not successful"},
    {PXLERR_PRINT, "Printing was not successful"},
    {PXLERR_NOFORMATS, "There are no formats"},
    {PXLERR_NOMEMORY, "Out of memory"},
    {PXLERR_UNRECOGNIZED, "The file format was not recognized"},
    {PXLERR_DISK, "A disk operation failed"},
    {PXLERR_PARAMETER, "An incorrect parameter was passed to an Paxelware routine"},
    {PXLERR_INIT, "Initialization was not successful"},
    {PXLERR_BITMAP, "Invalid bitmap"},
    {PXLERR_DEVICECONTEXT, "Could not open a device context"},
    {PXLERR_PRESSPACE, "Could not create a presentation space"},
    {PXLERR_CREATEBITMAP, "Could not create a bitmap"},
    {PXLERR_RESOLVE, "Could not resolve function call"},
    {PXLERR_MONOCHROME, "The specified bitmap is already monochrome"},
    {PXLERR_INTERNAL, "An internal error occurred. Please report it to the Tessaro developers."},
    {PXLERR_GENERAL, "A general error occurred"},
};

}  // namespace

LONG LoadLibraryString(HAB, HMODULE, ULONG id, PSZ buffer, USHORT size) {
    if (buffer == nullptr || size == 0) return 0;
    for (const LibraryString& s : kStrings) {
        if (s.id != id) continue;
        std::size_t n = std::strlen(s.text);
        if (n > static_cast<std::size_t>(size) - 1) n = static_cast<std::size_t>(size) - 1;
        std::memcpy(buffer, s.text, n);
        buffer[n] = 0;
        return static_cast<LONG>(n);
    }
    buffer[0] = 0;
    return 0;
}
