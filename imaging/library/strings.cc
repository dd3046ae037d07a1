// The library's resources: the dialogs, and the string table of error texts
// by code, installation results, and the dialogs' messages and captions.
#include "imaging/library/dialog_ids.h"
#include "imaging/library/library.h"
#include "platform/kernel/resources.h"
#include "platform/window/win.h"
#include "platform/window/winres.h"

// Texts are found by numeric id, and a message and its caption are paired by arithmetic: the
// message "Cannot get needed memory" has the id PXLSTR_NOMEMORY and its caption "No memory" has
// PXLSTR_CAPTION + PXLSTR_NOMEMORY. A caller that knows the message id can therefore reach both,
// and a new message that is shown in a box needs an entry at each id. PXLSTR_DETERMINE has no
// caption because it is a list entry, not a message. PXLERR_NONE has a text too, so the code for
// no error also resolves to a string. LoadLibraryString below fetches one of these strings into a
// caller's buffer.
TESSARO_RESOURCES(
    DialogResource(IDD_OPEN, kOpenDialog), DialogResource(IDD_SAVE, kSaveDialog),
    DialogResource(IDD_PRINT, kPrintDialog),
    StringResource(PXLSTR_DETERMINE, "(Determine the file format)"),
    StringResource(PXLSTR_NOMEMORY, "Cannot get needed memory"),
    StringResource(PXLSTR_INVALIDDISK, "An invalid disk drive was indicated"),
    StringResource(PXLSTR_NOPRINTERS, "There are no printers defined"),
    StringResource(PXLSTR_CAPTION + PXLSTR_NOMEMORY, "No memory"),
    StringResource(PXLSTR_CAPTION + PXLSTR_INVALIDDISK, "Invalid disk"),
    StringResource(PXLSTR_CAPTION + PXLSTR_NOPRINTERS, "No printers"),
    StringResource(PXLINST_ALREADY, "The format handler DLL is already installed"),
    StringResource(PXLINST_NOTINSTALLED, "The format handler DLL is not already installed"),
    StringResource(PXLINST_PERIOD, "The format handler DLL name cannot contain period ('.')"),
    StringResource(PXLINST_NOFORMATS, "The specified DLL did not contain any format handlers"),
    StringResource(PXLINST_INTERNAL,
                   "An internal installation error occurred. Please report it "
                   "to the Tessaro developers."),
    StringResource(PXLERR_NONE, "No error occurred"),
    StringResource(PXLERR_NOTSUPPORTED, "The requested operation is not supported"),
    StringResource(PXLERR_LOAD, "Loading was not successful"),
    StringResource(PXLERR_SAVE, "Saving was not successful"),
    StringResource(PXLERR_PRINT, "Printing was not successful"),
    StringResource(PXLERR_NOFORMATS, "There are no formats"),
    StringResource(PXLERR_NOMEMORY, "Out of memory"),
    StringResource(PXLERR_UNRECOGNIZED, "The file format was not recognized"),
    StringResource(PXLERR_DISK, "A disk operation failed"),
    StringResource(PXLERR_PARAMETER, "An incorrect parameter was passed to an Paxelware routine"),
    StringResource(PXLERR_INIT, "Initialization was not successful"),
    StringResource(PXLERR_BITMAP, "Invalid bitmap"),
    StringResource(PXLERR_DEVICECONTEXT, "Could not open a device context"),
    StringResource(PXLERR_PRESSPACE, "Could not create a presentation space"),
    StringResource(PXLERR_CREATEBITMAP, "Could not create a bitmap"),
    StringResource(PXLERR_RESOLVE, "Could not resolve function call"),
    StringResource(PXLERR_MONOCHROME, "The specified bitmap is already monochrome"),
    StringResource(PXLERR_INTERNAL,
                   "An internal error occurred. Please report it to the Tessaro developers."),
    StringResource(PXLERR_GENERAL, "A general error occurred"));

// The length follows the buffer here, while WinLoadString takes the length first, so the last two
// arguments change places in the call. The result is passed on unchanged from WinLoadString.
LONG LoadLibraryString(HAB hab, HMODULE module, ULONG id, PSZ buffer, USHORT size) {
    // A size of 0 leaves no room even for the terminating zero. Both cases return 0 without
    // writing to the buffer, so a caller that ignores the result must not read the buffer as a
    // string.
    if (buffer == nullptr || size == 0) return 0;
    return WinLoadString(hab, module, id, size, buffer);
}
