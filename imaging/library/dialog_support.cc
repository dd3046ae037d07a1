/*
 * Shows the library's message boxes and help panels for its dialogs, taking the texts from the
 * string table of the library's own module and the help instance from the dialog's owner.
 */
#include "imaging/library/dialog_support.h"

#include "imaging/library/library.h"

void ShowLibraryMessage(HIAB instance, HWND owner, USHORT message) {
    char text[256] = {}, caption[128] = {};
    LoadLibraryString(instance->hab, instance->module, message, text, sizeof text);
    LoadLibraryString(instance->hab, instance->module, PXLSTR_CAPTION + message, caption,
                      sizeof caption);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, owner, text, caption, 0, MB_OK | MB_WARNING | MB_MOVEABLE);
}

HWND DialogHelpInstance(HWND owner) {
    // Without an owner the result is 0, which ShowHelpPanel accepts and ignores.
    return owner != NULLHANDLE ? WinQueryHelpInstance(owner) : NULLHANDLE;
}

void ShowHelpPanel(HWND help, USHORT panel) {
    if (help != NULLHANDLE && panel != 0)
        WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMSHORT(HM_RESOURCEID));
}
