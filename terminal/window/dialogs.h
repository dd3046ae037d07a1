// The terminal's dialogs: settings (100), logon keys (400), delete (500),
// product (27), exit (700) and the logon script's (1000).
#pragma once
#include "platform/kernel/types.h"

namespace twy {

struct Terminal;

/// True when OK changed the current profile.
bool RunSettingsDialog(Terminal& t);
void RunDeleteDialog(Terminal& t);
/// timeoutMs 0 waits for OK.
void RunProductDialog(Terminal& t, USHORT timeoutMs);
/// True on OK; *savePosition tells the check box.
bool RunExitDialog(Terminal& t, bool* savePosition);
/// Opens the script dialog modeless (on the window thread).
void OpenScriptDialog(Terminal& t);

}  // namespace twy
