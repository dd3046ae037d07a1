// The debug engine: the interpreter thread that runs the macro, the exit that
// turns the interpreter's interactive trace into breakpoints and single steps,
// the fetch of watched variables, and the commands the windows give.
#pragma once

#include <string>

#include "debugger/engine/session.h"

/// Starts the interpreter thread (the session's windows must be set).
void startInterpreter(DebugSession& session);
/// Waits for the interpreter thread to end (tests and orderly shutdown).
void joinInterpreter(DebugSession& session);

// Commands of the windows (window thread).
void commandGo(DebugSession& session);
void commandStep(DebugSession& session);
void commandRestart(DebugSession& session);
/// Reads the macro file again; false (and the old text kept) when it cannot be
/// read. The caller reloads the source view, then gives Restart.
bool reloadMacroText(DebugSession& session);
/// Adds a watch (name trimmed of blanks; nothing for an empty name) and asks
/// the macro for fresh values. Returns the new entry's id, or -1.
long commandAddWatch(DebugSession& session, const std::string& name);

/// The statement the macro is given at a stop to refresh the watched values.
std::string fetchStatement(const DebugSession& session);

/// Builds the text of the error box for REXX error number (two message texts,
/// line ends made blanks, one LF between them, blank runs collapsed).
std::string rexxErrorText(ULONG number);

constexpr const char* kErrorBoxTitle = "Vell 1.4 Error";
