// The call levels at a stop, from the nesting the trace showed: a level is a
// call (not a DO group) when its first clause is a label's, lies before the
// line it was entered from, or in another routine.
#pragma once

#include <string>
#include <vector>

#include "debugger/dap/source_map.h"
#include "debugger/engine/nesting.h"

struct CallFrame {
    std::string routine;  ///< the label the line belongs to; empty for the main program
    LONG line = 0;        ///< the current line, or for a caller the line of its call
};

/// Innermost first: the current line, then each caller. Levels entered before
/// the trace began (lines 0) end the list.
std::vector<CallFrame> callFrames(const std::vector<NestLevel>& levels, LONG currentLine,
                                  const SourceMap& map);
