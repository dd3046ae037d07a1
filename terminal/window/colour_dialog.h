// The KORDANC colour dialog (600): which PC colour each field type shows.
#pragma once
#include "platform/window/win.h"

namespace twy {

struct Terminal;

/// The dialog's template (in the resource table).
const DLGDEF& ColourDialog();
void RunColourDialog(Terminal& t);
/// Writes the colour map to the profile key "_TWYColors" (8 bytes).
void SaveColours(Terminal& t);

}  // namespace twy
