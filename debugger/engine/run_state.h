// One run of the macro, on a thread of its own: what the engine knows of the
// interpreter's trace between two exit calls. Used on that thread only.
#pragma once

#include <chrono>
#include <vector>

#include "debugger/engine/nesting.h"
#include "debugger/engine/session.h"

/// The lines that hold a breakpoint, copied from the list when it changed.
class BreakpointLines {
  public:
    bool has(OrderedList<BreakpointEntry>& list, LONG line);
    bool empty(OrderedList<BreakpointEntry>& list);

  private:
    void refresh(OrderedList<BreakpointEntry>& list);
    unsigned seen_ = ~0u;
    std::vector<LONG> lines_;
};

struct RunState {
    /// The trace setting the engine has given the macro at a pause.
    enum class Setting {
        Full,  ///< TRACE R: every clause traced, a pause after each
        Fast,  ///< TRACE N with pauses skipped: the macro runs at full speed
    };
    Setting setting = Setting::Full;
    LONG lastTracedLine = 0;        ///< the line a blank line number in the trace stands for
    bool interactive = true;        ///< pauses come; false once the macro's TRACE ended them
    bool started = false;           ///< the first pause has come
    bool repeatPending = false;     ///< a statement was given: the same pause comes again
    bool tracedSincePause = false;  ///< a clause was traced since the last pause
    ULONG clausesSincePause = 0;
    bool traceClauseSeen = false;  ///< the clause traced last may change the trace
    bool warnedTraceOff = false;
    bool retype = false;      ///< Fast: clauses are traced again, give TRACE N anew
    bool breakArmed = false;  ///< Break: stop at the next traced clause
    bool terminated = false;  ///< the termination exit came
    bool halted = false;      ///< the engine raised HALT to end the macro
    bool stopAgain = false;   ///< a clause from the front end ran: stop at the pause that follows
    ULONG skip = 64;          ///< Fast: pauses skipped between two looks
    std::chrono::steady_clock::time_point lastLook;
    BreakpointLines breakpoints;
    Nesting nesting;  ///< from the traced clauses; cleared while none are traced
};

/// Runs the macro once on the calling thread (registers the exit and the
/// function, runs, reports errors and the end).
void runMacroOnce(DebugSession& session);
