// Marking a rectangle of screen cells with the pointer or the keyboard, its
// outline, and copying its text to the clipboard.
#pragma once
#include "platform/window/win.h"

namespace twy {

struct Terminal;

/// The Mark command (fromPointer false: starting at the cursor's cell) or
/// button 1 at the client's point: ends a mark that is there, else tracks a
/// new one in whole cells.
void Mark(Terminal& t, bool fromPointer, POINTL at = {0, 0});
/// Ends the mark: Mark unchecked, Copy disabled, the outline gone.
void EndMark(Terminal& t);
/// The marked rows, character 0 as a space, each ended by CR LF, to the clipboard.
void CopyMark(Terminal& t);
/// Draws the mark's outline (inside WM_PAINT).
void DrawMark(Terminal& t, HPS hps);

}  // namespace twy
