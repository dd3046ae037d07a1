// The colour dialog and the font dialog of the three windows.
#pragma once

#include "debugger/engine/session.h"
#include "debugger/settings/settings_rules.h"
#include "platform/editctl/editctl.h"
#include "platform/window/wintypes.h"

/// Defines the colour dialog's template (once per program).
void defineColourDialog();
/// Runs the colour dialog of window over view; OK stores the changed rows,
/// Cancel restores every row as it was when the dialog opened. redraw is
/// invalidated after every change (the source client for its status strip).
void colourDialog(HWND owner, SettingsWindow window, MleView& view, DebugSession& session,
                  HWND redraw);

/// Gives the view the stored font, when there is one.
void loadStoredFont(SettingsWindow window, MleView& view);
/// Runs the font dialog; OK gives the view the font and stores it.
void fontDialog(HWND owner, SettingsWindow window, MleView& view);
