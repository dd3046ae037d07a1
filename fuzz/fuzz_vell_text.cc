// Output of the macro's programs through the line splitter, word selection at
// every position of arbitrary text, and each line read as the interpreter's
// trace output (which quotes the macro's clauses).
#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/engine/output_capture.h"
#include "debugger/engine/trace_line.h"
#include "debugger/source/word_break.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t total = 0;
    LineSplitter split([&](std::string line) {
        total += line.size() + 1;
        TraceLine t = parseTraceLine(line);
        if (t.line < 0) __builtin_trap();
        if (t.kind == TraceLine::Clause) {
            if (t.clause.data() < line.data() ||
                t.clause.data() + t.clause.size() > line.data() + line.size())
                __builtin_trap();
            if (turnsTraceOff(t.clause) && !setsTrace(t.clause)) __builtin_trap();
        }
    });
    size_t half = size / 2;
    split.feed(text, half);  // split anywhere
    split.feed(text + half, size - half);
    if (total > size) __builtin_trap();
    for (size_t p = 0; p <= size; ++p) {
        WordRange w = findWord(text, size, p);
        if (w.start > w.end || w.end > size || (p < size && (w.start > p || w.end <= p)))
            __builtin_trap();
    }
    return 0;
}
