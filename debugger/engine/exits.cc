// The exit "VellExit" and the function "VellGetRexxVarVal": one run of the macro.
//
// The interpreter runs the macro in interactive trace (RexxSetTrace from the
// initialisation exit). Every trace line tells the line being run; after each
// clause the interpreter asks the debug-read exit for a statement, and an
// empty reply lets the macro go on. The stop logic decides at each such pause
// whether to stop, and at a stop first replies the fetch statement once, so
// the watch window shows the values of the stop.
//
// Speed: tracing every clause costs the interpreter ten times the macro's own
// work. When nothing can stop the macro (Go, no breakpoint, trace output not
// captured) the engine gives "trace n": the interpreter still pauses after
// each clause but traces nothing, and "trace K" lets K pauses pass unasked, K
// chosen so that a pause comes about every millisecond. Break, a breakpoint or
// Step give "trace r" back at the next pause.
//
// The macro's own TRACE: a setting that traces no clauses (TRACE N) keeps the
// pauses; the engine gives "trace r" again at the next pause that follows no
// traced clause. One that ends the pauses but still traces ("trace ?r" toggles
// interactive debugging off) leaves the stops to the trace exit, before each
// clause. TRACE OFF ends both: the interpreter offers no way back in, so the
// user is told, and control returns when that routine returns to a caller.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "debugger/engine/engine.h"
#include "debugger/engine/live_sessions.h"
#include "debugger/engine/run_state.h"
#include "debugger/engine/trace_line.h"
#include "platform/rexx/rexx.h"

bool BreakpointLines::has(OrderedList<BreakpointEntry>& list, LONG line) {
    refresh(list);
    return std::binary_search(lines_.begin(), lines_.end(), line);
}

bool BreakpointLines::empty(OrderedList<BreakpointEntry>& list) {
    refresh(list);
    return lines_.empty();
}

void BreakpointLines::refresh(OrderedList<BreakpointEntry>& list) {
    unsigned now = list.changes();
    if (now == seen_) return;
    seen_ = now;
    lines_.clear();
    list.walk([&](BreakpointEntry& b) { lines_.push_back(b.line); });
}

namespace {

constexpr const char* kExitName = "VellExit";
constexpr const char* kFunctionName = "VellGetRexxVarVal";
constexpr ULONG kMaxSkip = 1u << 20;

thread_local DebugSession* runSession = nullptr;  // the session this thread runs

DebugSession* sessionOfExit() {
    UCHAR area[8] = {};
    USHORT flag = 0;
    if (RexxQueryExit(kExitName, nullptr, &flag, area) != 0) return nullptr;
    std::uintptr_t address = 0;
    std::memcpy(&address, area, sizeof address);
    if (runSession && address == reinterpret_cast<std::uintptr_t>(runSession)) return runSession;
    return findLiveSession(address);
}

// Takes a request flag: a plain load first, so that the common case (not set)
// costs no locked instruction on every clause.
bool take(std::atomic<BOOL32>& flag) {
    return flag.load(std::memory_order_relaxed) && flag.exchange(0);
}

template <typename F>
void tell(DebugSession& s, F&& fn) {
    s.events.call(std::forward<F>(fn));
}

void output(DebugSession& s, ULONG stream, const char* text, ULONG length) {
    // A stream left out of the console is dropped here: a macro running flat
    // out with trace capture off hands nothing over per clause.
    if (!(s.captureMask.load() & stream)) return;
    std::string line(text ? text : "", text ? length : 0);
    tell(s, [&](SessionEvents& e) { e.output(stream, std::move(line)); });
}

void setReply(RXSTRING& reply, const std::string& text) {
    if (text.size() > reply.strlength) {
        auto* block = static_cast<char*>(RexxAllocateMemory(ULONG(text.size())));
        if (!block) {
            reply.strlength = 0;
            return;
        }
        reply.strptr = block;
    }
    std::memcpy(reply.strptr, text.data(), text.size());
    reply.strlength = ULONG(text.size());
}

// A statement after which the interpreter pauses at the same clause again.
void give(RunState& run, RXSTRING& reply, const std::string& text) {
    setReply(reply, text);
    run.repeatPending = true;
}

bool hasBreakpoint(DebugSession& s, RunState& run, LONG line) {
    return run.breakpoints.has(*s.breakpoints, line);
}

// Whether anything may stop the macro, so that every clause must be traced.
bool needsFullTrace(DebugSession& s, RunState& run) {
    return s.stepFlag || s.breakRequest || run.breakArmed || s.fetchRequest ||
           (s.captureMask.load() & STREAM_TRACE) || !run.breakpoints.empty(*s.breakpoints);
}

// Fast: how many pauses to let pass, so that the next look comes in about a millisecond.
ULONG nextSkip(RunState& run) {
    auto now = std::chrono::steady_clock::now();
    auto since = now - run.lastLook;
    run.lastLook = now;
    if (since < std::chrono::milliseconds(1))
        run.skip = std::min(run.skip * 2, kMaxSkip);
    else if (since > std::chrono::milliseconds(4))
        run.skip = std::max<ULONG>(run.skip / 2, 1);
    return run.skip;
}

void fetchWatch(WatchEntry& entry) {
    SHVBLOCK b = {};
    b.shvname = {ULONG(entry.name.size()), entry.name.data()};
    b.shvnamelen = ULONG(entry.name.size());
    b.shvcode = RXSHV_SYFET;
    APIRET rc = RexxVariablePool(&b);
    if (rc & RXSHV_BADN) {
        entry.invalidName = 1;
        return;
    }
    if (!b.shvvalue.strptr || b.shvvalue.strlength == 0) {
        entry.value.reset();
    } else {
        std::string v(b.shvvalue.strptr, b.shvvalue.strlength);
        for (char& c : v)
            if (c == 0 || c == '\r' || c == '\n' || c == '\t') c = '\x01';
        entry.value = std::move(v);
    }
    if (b.shvvalue.strptr) RexxFreeMemory(b.shvvalue.strptr);
}

// A stop in the trace exit, before the clause runs (the pauses are off). The
// values are fetched here directly; the macro cannot be given "exit", so a
// restart or stop raises HALT instead.
void pauseBeforeClause(DebugSession& s, RunState& run, LONG line) {
    s.fetchRequest = 0;
    for (;;) {
        s.watches->walk(fetchWatch);
        s.resume.expectWait();
        tell(s, [&](SessionEvents& e) {
            e.paused(line);
            e.watchesFetched();
        });
        s.resume.waitAndReset();
        if (s.restartFlag || s.stopRequest) {
            run.halted = true;
            RexxSetHalt(PID(getpid()), RexxThreadId());
            return;
        }
        if (!take(s.fetchRequest)) break;
    }
    tell(s, [&](SessionEvents& e) { e.running(line); });
}

void stopBeforeClause(DebugSession& s, RunState& run, LONG line) {
    bool brk = take(s.breakRequest) || std::exchange(run.breakArmed, false);
    if (brk) {
        s.stepFlag = 1;
    } else {
        if (!s.stepFlag && !hasBreakpoint(s, run, line)) return;
        if (s.lastStoppedLine == line && s.previousLine == line) return;
    }
    s.lastStoppedLine = line;
    pauseBeforeClause(s, run, line);
}

void onTrace(DebugSession& s, RunState& run, const RXSTRING& text) {
    output(s, STREAM_TRACE, text.strptr, text.strlength);
    TraceLine t = parseTraceLine({text.strptr ? text.strptr : "", text.strlength});
    if (t.kind == TraceLine::Traceback) run.lastTracedLine = t.line;
    if (t.kind == TraceLine::Error || t.kind == TraceLine::Traceback) {
        s.currentLine = t.line;
        return;
    }
    if (t.kind != TraceLine::Clause) return;
    // A blank number: the line the interpreter traced last, however long ago.
    if (t.line) run.lastTracedLine = t.line;
    LONG n = run.lastTracedLine;
    ++run.clausesSincePause;
    if (run.setting == RunState::Setting::Fast) {
        // Skipped pauses let at most skip + 1 clauses pass between two pauses.
        run.retype = true;
        if (run.clausesSincePause > run.skip + 1) run.interactive = false;
    } else if (run.interactive && run.tracedSincePause && run.traceClauseSeen) {
        run.interactive = false;  // the macro's TRACE switched the pauses off
    }
    run.traceClauseSeen = setsTrace(t.clause);
    if (run.traceClauseSeen && !run.warnedTraceOff && turnsTraceOff(t.clause)) {
        run.warnedTraceOff = true;
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "The macro's own TRACE OFF on line %ld ends interactive debugging: the "
                      "macro runs on without stopping until that routine returns.",
                      long(n));
        std::string message = buf;
        tell(s, [&](SessionEvents& e) { e.error(std::move(message)); });
    }
    run.tracedSincePause = true;
    run.nesting.clause(t.depth, n);
    s.previousLine = s.currentLine.load(std::memory_order_relaxed);
    s.currentLine.store(n, std::memory_order_relaxed);
    bool mayStop = s.stepFlag || s.breakRequest || run.breakArmed || hasBreakpoint(s, run, n);
    if (mayStop && n != s.previousLine) tell(s, [&](SessionEvents& e) { e.showLine(n); });
    if (!run.interactive) stopBeforeClause(s, run, n);
}

void onTerminalRead(DebugSession& s, RXSTRING& reply) {
    ULONG size = reply.strlength;
    if (size == 0 || !reply.strptr) return;
    std::string line;
    if (!s.stopRequest) tell(s, [&](SessionEvents& e) { line = e.readLine(size - 1); });
    if (line.size() > size - 1) line.resize(size - 1);
    line = line.substr(0, line.find('\0'));
    std::memcpy(reply.strptr, line.data(), line.size());
    reply.strptr[line.size()] = 0;
    reply.strlength = ULONG(line.size());
    output(s, STREAM_PULLED, reply.strptr, reply.strlength);
}

std::optional<std::string> takeClause(DebugSession& s) {
    std::lock_guard<std::mutex> g(s.clauseLock);
    return std::exchange(s.pendingClause, std::nullopt);
}

// A stop at the pause after a clause: the front end is told and the macro
// waits; then it ends, refreshes the watches, runs a clause the front end gave
// (and stops again) or goes on.
void stopAt(DebugSession& s, RunState& run, RXSTRING& reply, LONG line) {
    // A front end told of the stop may hand in work or a clause at once.
    s.pausedAfterClause = 1;
    s.resume.expectWait();
    tell(s, [&](SessionEvents& e) {
        e.paused(line);
        e.watchesFetched();
    });
    s.resume.waitAndReset();
    s.pausedAfterClause = 0;
    if (s.restartFlag || s.stopRequest) {
        setReply(reply, "exit");
    } else if (s.fetchRequest) {
        ++s.fetchesIssued;
        give(run, reply, fetchStatement(s));  // the request stays: the next read stops again
    } else if (auto clause = takeClause(s)) {
        give(run, reply, *clause);
        run.stopAgain = true;
    } else {
        tell(s, [&](SessionEvents& e) { e.running(line); });
    }
}

// The stop logic, at the pause after each clause.
void onDebugRead(DebugSession& s, RunState& run, RXSTRING& reply) {
    reply.strlength = 0;
    bool repeat = std::exchange(run.repeatPending, false);
    bool traced = std::exchange(run.tracedSincePause, false);
    bool first = !std::exchange(run.started, true);
    run.clausesSincePause = 0;
    run.interactive = true;
    if (s.stopRequest || s.restartFlag) {
        setReply(reply, "exit");
        return;
    }
    if (run.setting == RunState::Setting::Fast) {
        if (needsFullTrace(s, run)) {
            run.setting = RunState::Setting::Full;
            run.retype = false;
            give(run, reply, "trace r");
        } else if (std::exchange(run.retype, false)) {
            give(run, reply, "trace n");
        } else {
            setReply(reply, "trace " + std::to_string(nextSkip(run)));  // no pause again
        }
        return;
    }
    if (std::exchange(run.stopAgain, false)) {
        stopAt(s, run, reply, s.currentLine.load(std::memory_order_relaxed));
        return;
    }
    if (!first && !repeat && !traced) {
        give(run, reply, "trace r");  // the macro's TRACE traces no clauses
        return;
    }
    if (!needsFullTrace(s, run)) {
        // Untraced, the macro is at no known line until it stops or fails.
        run.setting = RunState::Setting::Fast;
        run.lastLook = std::chrono::steady_clock::now();
        run.nesting.clear();
        s.currentLine = 0;
        s.previousLine = 0;
        give(run, reply, "trace n");
        return;
    }
    if (take(s.breakRequest)) run.breakArmed = true;
    // A pause that follows no traced clause (the repeat after a statement the
    // engine gave) names no line: the stop waits for the next clause, unless a
    // stop is under way.
    if (!traced && !s.fetched && !s.fetchRequest) return;
    bool brk = run.breakArmed && traced;
    if (brk) {
        run.breakArmed = false;
        s.stepFlag = 1;
    }
    LONG line = s.currentLine.load(std::memory_order_relaxed);
    if (!take(s.fetchRequest)) {
        if (!brk) {
            if (!s.stepFlag && !hasBreakpoint(s, run, line)) return;
            // One stop per line however many clauses it holds. A stop already
            // begun with the fetch statement always completes.
            if (!s.fetched && s.lastStoppedLine == line && s.previousLine == line) return;
        }
        s.lastStoppedLine = line;
        if (!s.fetched && s.watches->count() != 0) {
            s.fetched = 1;
            ++s.fetchesIssued;
            give(run, reply, fetchStatement(s));
            return;
        }
        s.fetched = 0;
    }
    stopAt(s, run, reply, line);
}

LONG vellExit(LONG function, LONG subfunction, PEXIT parameter) {
    DebugSession* s = sessionOfExit();
    if (!s || !s->run) return RXEXIT_NOT_HANDLED;
    RunState& run = *s->run;
    switch (function) {
        case RXINI:
            RexxSetTrace(PID(getpid()), RexxThreadId());
            return RXEXIT_HANDLED;
        case RXTER:
            run.terminated = true;
            tell(*s, [&](SessionEvents& e) { e.ended(s->currentLine.load()); });
            return RXEXIT_HANDLED;
        case RXSIO:
            switch (subfunction) {
                case RXSIOSAY: {
                    const RXSTRING& line =
                        reinterpret_cast<RXSIOSAY_PARM*>(parameter)->rxsio_string;
                    output(*s, STREAM_SAY, line.strptr, line.strlength);
                    return RXEXIT_HANDLED;
                }
                case RXSIOTRC:
                    onTrace(*s, run, reinterpret_cast<RXSIOTRC_PARM*>(parameter)->rxsio_string);
                    return RXEXIT_HANDLED;
                case RXSIOTRD:
                    onTerminalRead(*s, reinterpret_cast<RXSIOTRD_PARM*>(parameter)->rxsiotrd_retc);
                    return RXEXIT_HANDLED;
                case RXSIODTR:
                    onDebugRead(*s, run,
                                reinterpret_cast<RXSIODTR_PARM*>(parameter)->rxsiodtr_retc);
                    return RXEXIT_HANDLED;
            }
    }
    return RXEXIT_NOT_HANDLED;
}

// The address as the fetch statement writes it: unsigned decimal, nothing else.
bool parseAddress(const RXSTRING& arg, std::uintptr_t& address) {
    if (!arg.strptr || arg.strlength == 0 || arg.strlength > 20) return false;
    unsigned long long v = 0;
    for (ULONG i = 0; i < arg.strlength; ++i) {
        char c = arg.strptr[i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        unsigned d = unsigned(c - '0');
        if (v > (~0ull - d) / 10) return false;
        v = v * 10 + d;
    }
    if (v > UINTPTR_MAX) return false;
    address = std::uintptr_t(v);
    return true;
}

// VellGetRexxVarVal(address): fetches every watched variable of the live
// session at address. Any other argument touches nothing.
ULONG vellGetRexxVarVal(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    std::uintptr_t address = 0;
    DebugSession* s = nullptr;
    if (argc == 1 && parseAddress(argv[0], address)) s = findLiveSession(address);
    if (s) s->watches->walk(fetchWatch);
    result->strptr[0] = '0';
    result->strlength = 1;
    return 0;
}

}  // namespace

void runMacroOnce(DebugSession& s) {
    RexxRegisterFunctionExe(kFunctionName, vellGetRexxVarVal);
    UCHAR area[8] = {};
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(&s);
    std::memcpy(area, &address, sizeof address);
    RexxRegisterExitExe(kExitName, vellExit, area);
    s.interpreterThreadId = RexxThreadId();

    RunState run;
    s.run = &run;
    runSession = &s;
    s.currentLine = 0;
    s.previousLine = s.lastStoppedLine = 0;
    s.fetched = 0;
    takeClause(s);  // one given for a run that ended is not for this one
    std::string text;
    {
        std::lock_guard<std::mutex> g(s.runLock);
        text = s.macroText;
    }
    std::string argument = s.arguments.value_or("");
    RXSTRING arg = {ULONG(argument.size()), argument.data()};
    RXSTRING store[2] = {{ULONG(text.size()), text.data()}, {0, nullptr}};
    RXSYSEXIT exits[] = {
        {kExitName, RXSIO}, {kExitName, RXINI}, {kExitName, RXTER}, {nullptr, RXENDLST}};
    SHORT rc = 0;
    RXSTRING result = {0, nullptr};
    LONG status =
        RexxStart(1, &arg, s.macroPath.c_str(), store, "CMD", RXCOMMAND, exits, &rc, &result);
    if (store[1].strptr) RexxFreeMemory(store[1].strptr);
    {
        std::lock_guard<std::mutex> g(s.runLock);
        s.result.status = status;
        s.result.returnCode = rc;
        s.result.value.reset();
        if (result.strptr) s.result.value.emplace(result.strptr, result.strlength);
    }
    if (result.strptr) RexxFreeMemory(result.strptr);

    LONG line = s.currentLine.load();
    if ((status < 0 && !run.halted) || status > 0) {
        std::string message;
        if (status < 0) {
            message = rexxErrorText(ULONG(-status));
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Tessaro Error %ld occurred.", long(status));
            message = buf;
        }
        tell(s, [&](SessionEvents& e) {
            e.showLine(line);
            e.error(std::move(message));
        });
    }
    if (!run.terminated) tell(s, [&](SessionEvents& e) { e.ended(line); });
    s.run = nullptr;
    runSession = nullptr;
    RexxDeregisterFunction(kFunctionName);
    RexxDeregisterExit(kExitName, nullptr);
}
