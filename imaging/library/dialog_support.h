// What the library's dialogs share: their message boxes (message n of the
// string table, caption n + 0x1000, the error alarm and the warning icon)
// and the help instance of their owner.
#pragma once

#include "imaging/shared/pxl.h"
#include "platform/window/win.h"

void ShowLibraryMessage(HIAB instance, HWND owner, USHORT message);

/// The help instance the dialog's owner (or its frame) is associated with, or 0.
HWND DialogHelpInstance(HWND owner);

/// Shows panel through the help instance; nothing when either is 0.
void ShowHelpPanel(HWND help, USHORT panel);
