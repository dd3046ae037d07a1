// Shared set-up of the window tests: the window system and the main
// thread's queue, and a message loop that runs until WM_QUIT.
#pragma once

#include <gtest/gtest.h>

#include "platform/window/testing.h"
#include "platform/window/win.h"

inline HAB TestAnchor() {
    return WinTestAnchor();
}

/// Runs the message loop until WM_QUIT; returns the number of messages dispatched.
inline int RunLoop() {
    QMSG q;
    int n = 0;
    while (WinGetMsg(TestAnchor(), &q, 0, 0, 0)) {
        WinDispatchMsg(TestAnchor(), &q);
        ++n;
    }
    return n;
}
