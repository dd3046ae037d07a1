/*
 * Finds syntax errors by giving the interpreter the macro with an exit instruction in front and
 * collecting what it reports. checkSyntax makes the run on its own thread, with checkExit
 * registered to receive the trace output. The thread-local reports pointer links that exit to the
 * string of the current check. A negative status then yields a message and a line taken from the
 * collected text.
 */
#include "debugger/engine/syntax_check.h"

#include <thread>

#include "debugger/engine/engine.h"
#include "debugger/engine/trace_line.h"
#include "platform/rexx/rexx.h"

namespace {

constexpr const char* kExitName = "VellSyntaxCheck";

// Null outside a check, in which case checkExit collects nothing; being per thread, it keeps
// simultaneous checks from mixing their reports.
thread_local std::string* reports = nullptr;  // the check on this thread

// Errors found while tokenising reach the trace exit; nothing else is asked.
LONG checkExit(LONG function, LONG subfunction, PEXIT parameter) {
    if (function == RXSIO && subfunction == RXSIOTRC && reports) {
        const RXSTRING& line = reinterpret_cast<RXSIOTRC_PARM*>(parameter)->rxsio_string;
        if (line.strptr) {
            if (!reports->empty()) *reports += '\n';
            reports->append(line.strptr, line.strlength);
        }
        return RXEXIT_HANDLED;
    }
    // Other console requests are claimed as handled too, so the interpreter does no terminal
    // output or input of its own during a check.
    return function == RXSIO ? RXEXIT_HANDLED : RXEXIT_NOT_HANDLED;
}

// The text with "exit;" in front of its first clause: nothing runs, no line moves.
std::string endingAtOnce(const std::string& text) {
    size_t at = 0;
    if (text.compare(0, 2, "#!") == 0) {
        at = text.find('\n');
        at = at == std::string::npos ? text.size() : at + 1;
    }
    std::string out = text;
    // A "#!" line without a newline needs one first, or "exit;" would become part of that line.
    out.insert(at, at == text.size() && at > 0 ? "\nexit;" : "exit;");
    return out;
}

// The line of "Error 14 running "name", line 5: ...", or of a detail "... at
// line 5]" when the first line names none.
LONG reportedLine(const std::string& report) {
    for (size_t at = 0; at < report.size();) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        TraceLine t = parseTraceLine(std::string_view(report).substr(at, end - at));
        if (t.kind == TraceLine::Error) return t.line;
        at = end + 1;
    }
    size_t at = report.find(" at line ");
    if (at == std::string::npos) return 0;
    LONG n = 0;
    for (size_t i = at + 9; i < report.size() && report[i] >= '0' && report[i] <= '9'; ++i) {
        // Tested before the multiplication: n is at most 99999999 here, so the result is at most
        // 999999999 and fits a 32-bit LONG.
        if (n > 99999999) return 0;
        n = n * 10 + (report[i] - '0');
    }
    return n;
}

}  // namespace

std::optional<SyntaxError> checkSyntax(const std::string& path, const std::string& text) {
    std::optional<SyntaxError> error;
    std::thread([&] {
        std::string found;
        reports = &found;
        RexxRegisterExitExe(kExitName, checkExit, nullptr);
        std::string source = endingAtOnce(text);
        // The first entry is the source in memory; the second starts empty and receives the
        // tokenised form, which is freed below.
        RXSTRING store[2] = {{ULONG(source.size()), source.data()}, {0, nullptr}};
        RXSTRING arg = {0, nullptr};
        RXSYSEXIT exits[] = {{kExitName, RXSIO}, {nullptr, RXENDLST}};
        SHORT rc = 0;
        RXSTRING result = {0, nullptr};
        LONG status =
            RexxStart(1, &arg, path.c_str(), store, "CMD", RXCOMMAND, exits, &rc, &result);
        if (store[1].strptr) RexxFreeMemory(store[1].strptr);
        if (result.strptr) RexxFreeMemory(result.strptr);
        RexxDeregisterExit(kExitName, nullptr);
        // Cleared before found goes out of scope, so the pointer never dangles.
        reports = nullptr;
        if (status == 0) return;
        SyntaxError e;
        if (status < 0) {
            e.message = found.empty() ? rexxErrorText(ULONG(-status)) : found;
            e.line = reportedLine(found);
        } else {
            e.message = "Tessaro Error " + std::to_string(status) + " occurred.";
        }
        error = std::move(e);
    }).join();
    return error;
}
