// The edit control as a window class of the window manager.
#pragma once

#include "platform/editctl/editctl.h"
#include "platform/window/wintypes.h"

/// mp2 of the WM_CONTROL notification MLN_BREAKPOINT (mp1: id, code).
struct MLENOTIFY {
    ULONG kind;     ///< 1
    LONG position;  ///< character position of the gesture
};

/// The control of a window of class "MRQ_MLEC" (null for another window).
MleView* MleFromWindow(HWND hwnd);
