// The default window procedure of windows that show a video space.
#pragma once

#include "platform/video/vio.h"
#include "platform/window/window.h"

/// Default handling for a window with an associated video space: a size change
/// repaints the window; everything else goes to WinDefWindowProc.
MRESULT WinDefAVioWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
