// The console window: frame, menu, the list of lines "Paper", pause, beeps,
// self-test, the log file and the stored settings; the queue reader feeds it.
#pragma once

#include "console/murmur/command_line.h"
#include "platform/window/win.h"

namespace murmur {

constexpr const char* kVersion = "2.50";
constexpr int kMaxLines = 300;

/// Creates the console's frame on the calling thread, which must have a
/// message queue; the reader starts once the window has initialised.
/// Returns the frame, 0 on failure. One console per process at a time.
HWND ConsoleCreate(const QueueChoice& queue);
/// Stops the reader, closes the log and destroys the frame. Returns the
/// program's exit code: 1 after a fatal report, else 0.
int ConsoleDestroy();

}  // namespace murmur
