// Termination signals (SIGINT, SIGTERM, SIGHUP: Ctrl+C in the terminal, a
// logout, kill). The interpreter installs handlers of its own for them, which
// must never run on a thread without a macro; so every thread blocks them and
// one thread takes them with sigwait.
#pragma once

#include <chrono>
#include <functional>

/// Blocks the termination signals in the calling thread; call it before any
/// other thread starts, so that every thread inherits the mask. Children get
/// the signals back (an atfork handler; the shell of a command does it itself).
void blockTerminationSignals();

/// Starts the thread that takes the termination signals. For signal n it calls
/// onSignal(n), which asks the program to end as on Close with exit code
/// 128 + n and returns false when it cannot (the program then ends at once);
/// a program still running grace later ends at once, with that exit code.
void watchTerminationSignals(std::function<bool(int)> onSignal, std::chrono::milliseconds grace);

/// Standard input that is a terminal (or closed) is replaced by an empty one,
/// so that no read of the macro waits on the debugger's terminal. A redirected
/// standard input stays. True when it was replaced.
bool detachTerminalInput();
