/*
 * Walks the nesting from the innermost level outward and adds a frame for each level that was
 * entered by a call.
 */
#include "debugger/dap/call_stack.h"

std::vector<CallFrame> callFrames(const std::vector<NestLevel>& levels, LONG currentLine,
                                  const SourceMap& map) {
    std::vector<CallFrame> frames{{map.routineOf(currentLine), currentLine}};
    // k runs from size - 1 down to 1, so levels[k - 1] exists.
    for (size_t k = levels.size(); k-- > 1;) {
        const NestLevel& inner = levels[k];
        const NestLevel& outer = levels[k - 1];
        if (inner.first <= 0 || outer.last <= 0) break;
        bool call = map.isLabelLine(inner.first) || inner.first < outer.last ||
                    map.routineOf(inner.first) != map.routineOf(outer.last);
        if (call) frames.push_back({map.routineOf(outer.last), outer.last});
    }
    return frames;
}
