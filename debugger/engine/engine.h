// The debug engine: the interpreter thread that runs the macro, the exit that
// turns the interpreter's interactive trace into breakpoints, single steps and
// Break, the fetch of watched variables, and the commands of the front end.
//
// The front end attaches its SessionEvents to session.events before the start
// and detaches it only once the interpreter has ended (stopInterpreter), or
// after answering any readLine in progress.
#pragma once

#include <string>

#include "debugger/engine/session.h"

/// Starts the interpreter thread, unless it runs.
void startInterpreter(DebugSession& session);
/// Asks the macro to end and not to run again: it ends at its next clause, a
/// pause or a read ends at once. Returns at once.
void requestStop(DebugSession& session);
/// Whether the interpreter thread still runs.
bool interpreterRunning(DebugSession& session);
/// Waits for the interpreter thread to end.
void joinInterpreter(DebugSession& session);

// Commands of the front end (any thread but the interpreter's).
void commandGo(DebugSession& session);
void commandStep(DebugSession& session);
/// Pauses the running macro at its next clause, on whatever line (a pause at a
/// line already stopped at included).
void commandBreak(DebugSession& session);
void commandRestart(DebugSession& session);
/// Reads the macro file again; false (and the old text kept) when it cannot be
/// read. The caller reloads the source view, then gives Restart.
bool reloadMacroText(DebugSession& session);
/// Adds a watch (name trimmed of blanks; nothing for an empty name) and asks
/// the macro for fresh values. Returns the new entry's id, or -1.
long commandAddWatch(DebugSession& session, const std::string& name);

/// Runs clause in the macro's context at the stop it waits at (as typed in
/// interactive trace); the macro then stops again at the same clause. False,
/// and nothing run, when the macro does not wait at a pause after a clause.
bool commandRunClause(DebugSession& session, const std::string& clause);
/// What the last run gave back (read once the interpreter has ended).
MacroResult lastResult(DebugSession& session);

/// The statement the macro is given at a stop to refresh the watched values.
std::string fetchStatement(const DebugSession& session);

/// Builds the text of the error box for REXX error number (two message texts,
/// line ends made blanks, one LF between them, blank runs collapsed).
std::string rexxErrorText(ULONG number);

constexpr const char* kErrorBoxTitle = "Vell 1.4 Error";
