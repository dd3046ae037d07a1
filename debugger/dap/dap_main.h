// vell --dap: the debugger as a debug adapter on standard input and output.
#pragma once

/// Runs the adapter until the client disconnects or goes away; does not
/// return (the process ends with 0, or 128 + a termination signal).
[[noreturn]] void runDebugAdapter();
