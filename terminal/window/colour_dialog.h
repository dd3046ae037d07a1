// The KORDANC colour dialog (600): which PC colour each field type shows.
#pragma once

namespace twy {

struct Terminal;

/// Defines the dialog template (with the other resources).
void DefineColourDialog();
void RunColourDialog(Terminal& t);
/// Writes the colour map to the profile key "_TWYColors" (8 bytes).
void SaveColours(Terminal& t);

}  // namespace twy
