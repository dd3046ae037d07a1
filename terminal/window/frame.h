// The main window's frame: the subclass (sizing in whole cells up to 80 x 25,
// function keys left to the emulation, maximising replaced by
// UM_RESTOREFRAME), fitting the frame to the screen's cells, and the saved
// frame position with its profile keys.
#pragma once
#include "platform/window/win.h"

namespace twy {

struct Terminal;

/// The frame's position as the profile keeps it ("_TWYfs" ... "_TWYy").
struct FramePosition {
    SHORT fl = 0;  ///< SWP_MAXIMIZE when the frame showed 80 x 25 cells in place of maximised
    SHORT cy = 0, cx = 0, y = 0, x = 0;
    bool valid = false;
};

/// Subclasses the frame (before it is first shown).
void SubclassFrame(Terminal& t);

/// UM_FITFRAME: 1 takes the saved position and size, 3 keeps the visible rows
/// and columns and the top edge after the cell size changed; 2 (our own)
/// shows all 80 x 25 cells, the top edge kept.
void FitFrame(Terminal& t, int how);
/// UM_RESTOREFRAME: no scroll bars, a client of exactly 80 x 25 cells.
void RestoreFrame(Terminal& t);
/// Leaves the maximised form: scroll bars again, the size before maximising.
void Unmaximise(Terminal& t);
/// UM_SAVEPOS: remembers where the frame is.
void RememberPosition(Terminal& t);

/// The saved position from the profile (invalid when any key is missing).
FramePosition LoadFramePosition();
/// Remembers the frame's position now and writes the five keys.
void SaveFramePosition(Terminal& t);

}  // namespace twy
