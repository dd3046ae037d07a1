// The interpreter's trace output, line by line: which source line a trace line
// names, and what a traced clause does to the trace itself.
#pragma once

#include <string_view>

#include "platform/kernel/types.h"

struct TraceLine {
    enum Kind {
        Other,      ///< results, notes: nothing about the line
        Clause,     ///< "  12 *-* say x": a clause about to run
        Traceback,  ///< "  12 +++ say x": where an error or a failed command happened
        Error,      ///< "Error 40 running "name", line 12: ...": an error ends the macro
    };
    Kind kind = Other;
    LONG line = 0;            ///< the line named; 0 for a further clause of the same line
    std::string_view clause;  ///< Clause: its text without the indentation of calls
    ULONG depth = 0;          ///< Clause: that indentation (one blank a level of calls or DO)
};

/// Reads one line of trace output (the number in its first six columns, blank
/// for a further clause of the line traced before).
TraceLine parseTraceLine(std::string_view text);

/// A clause that may change the trace setting: a TRACE instruction, CALL TRACE
/// or a call of the TRACE function.
bool setsTrace(std::string_view clause);
/// A TRACE instruction that turns tracing and interactive debugging off ("trace
/// o", "Trace Off", "trace 'O'").
bool turnsTraceOff(std::string_view clause);
