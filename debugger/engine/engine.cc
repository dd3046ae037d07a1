// The interpreter thread and the commands of the front end.
//
// The interpreter thread runs the macro until no restart is asked; each run
// has a thread of its own, since the interpreter keeps state of a thread from
// one run to the next (the trace's pause count, the lines it reports).
#include "debugger/engine/engine.h"

#include <cstdio>

#include "debugger/engine/macro_file.h"
#include "debugger/engine/run_state.h"
#include "platform/rexx/rexx.h"

namespace {

void interpreterThread(DebugSession* s) {
    for (;;) {
        s->restartFlag = 0;
        std::thread run(runMacroOnce, std::ref(*s));
        run.join();
        std::lock_guard<std::mutex> g(s->runLock);
        // Decided under runLock, which commandRestart also holds: a restart is either seen here or
        // finds interpreterAlive false and starts a new thread. A stop request outweighs a
        // restart.
        if (s->restartFlag && !s->stopRequest) continue;
        s->interpreterAlive = false;
        s->runEnded.notify_all();
        return;
    }
}

// Only blanks and CRs collapse, so the LF between the two messages survives: "a", CR, two blanks,
// "b" becomes "a b".
std::string collapse(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

}  // namespace

std::string rexxErrorText(ULONG number) {
    char buf[2000];
    ULONG len = 0;
    std::string main, help;
    if (RexxGetMessage("REX.MSG", number, buf, sizeof buf, &len) == 0) main.assign(buf, len);
    if (RexxGetMessage("REXH.MSG", number, buf, sizeof buf, &len) == 0) help.assign(buf, len);
    for (std::string* t : {&main, &help})
        for (char& c : *t)
            if (c == '\n' || c == '\r') c = ' ';
    return collapse(main + "\n" + help);
}

// The call is assigned to a variable because REXX would pass a bare expression's result to the
// command environment. At most 34 fixed characters, 20 digits and the terminator make 55 bytes,
// within buf.
std::string fetchStatement(const DebugSession& session) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "!!__vell__!! = VellGetRexxVarVal(%lu)",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&session)));
    return buf;
}

void startInterpreter(DebugSession& session) {
    std::lock_guard<std::mutex> g(session.runLock);
    if (session.interpreterAlive || session.stopRequest) return;
    // Assigning over a joinable std::thread would terminate the process. Joining under runLock
    // cannot deadlock: the old thread cleared interpreterAlive in its last use of the lock.
    if (session.interpreter.joinable()) session.interpreter.join();  // has decided to end
    session.interpreterAlive = true;
    session.interpreter = std::thread(interpreterThread, &session);
}

void requestStop(DebugSession& session) {
    // Set before the post, so the woken macro finds it. While it is set, startInterpreter does
    // nothing.
    session.stopRequest = 1;
    session.resume.post();
}

bool interpreterRunning(DebugSession& session) {
    std::lock_guard<std::mutex> g(session.runLock);
    return session.interpreterAlive;
}

void joinInterpreter(DebugSession& session) {
    // Taken without runLock, which the ending thread still needs.
    if (session.interpreter.joinable()) session.interpreter.join();
}

void commandGo(DebugSession& session) {
    session.stepFlag = 0;
    session.resume.post();
}

void commandStep(DebugSession& session) {
    session.stepFlag = 1;
    session.resume.post();
}

void commandBreak(DebugSession& session) {
    // No post: a running macro takes the request at a later pause or traced clause, and a waiting
    // one stays stopped.
    session.breakRequest = 1;
}

void commandRestart(DebugSession& session) {
    // Makes the new run stop at its first traced clause.
    session.stepFlag = 1;
    {
        std::lock_guard<std::mutex> g(session.runLock);
        if (session.interpreterAlive) {
            session.restartFlag = 1;
            session.resume.post();
            return;
        }
    }
    // Called after the guard's scope, since startInterpreter locks the same non-recursive mutex.
    startInterpreter(session);
}

bool reloadMacroText(DebugSession& session) {
    auto text = readMacro(session.macroPath);
    if (!text) return false;
    std::lock_guard<std::mutex> g(session.runLock);
    // A run in progress keeps the copy it took at its start; the new text serves the next run.
    session.macroText = std::move(*text);
    return true;
}

long commandAddWatch(DebugSession& session, const std::string& name) {
    size_t b = name.find_first_not_of(' ');
    if (b == std::string::npos) return -1;
    size_t e = name.find_last_not_of(' ');
    WatchEntry entry;
    entry.id = session.nextWatchId++;
    // "  A.1 " gives b = 2 and e = 4, hence "A.1".
    entry.name = name.substr(b, e - b + 1);
    if (!session.watches->insert(entry)) return -1;
    session.fetchRequest = 1;
    session.resume.post();
    return long(entry.id);
}

bool commandRunClause(DebugSession& session, const std::string& clause) {
    if (!session.pausedAfterClause) return false;
    {
        std::lock_guard<std::mutex> g(session.clauseLock);
        // Stored before the post, so stopAt finds it on waking; runMacroOnce discards one left
        // from an earlier run.
        session.pendingClause = clause;
    }
    session.resume.post();
    return true;
}

MacroResult lastResult(DebugSession& session) {
    std::lock_guard<std::mutex> g(session.runLock);
    return session.result;
}
