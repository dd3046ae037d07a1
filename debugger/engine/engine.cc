// The interpreter thread and the exit "VellExit".
//
// The interpreter runs the macro in interactive trace (RexxSetTrace from the
// initialisation exit). Every trace line tells the line being run: its first
// six columns hold the line number, or blanks for a further clause of the same
// line. Before the next clause the interpreter asks the debug-read exit for a
// statement; an empty reply lets the macro go on. The stop logic below decides
// on each such call whether to pause, and at a pause first replies the fetch
// statement once, so the watch window shows the values of the stop.
#include "debugger/engine/engine.h"

#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "debugger/engine/live_sessions.h"
#include "debugger/engine/macro_file.h"
#include "platform/rexx/rexx.h"

namespace {

constexpr const char* kExitName = "VellExit";
constexpr const char* kFunctionName = "VellGetRexxVarVal";

DebugSession* sessionOfExit() {
    UCHAR area[8] = {};
    USHORT flag = 0;
    if (RexxQueryExit(kExitName, nullptr, &flag, area) != 0) return nullptr;
    std::uintptr_t address = 0;
    std::memcpy(&address, area, sizeof address);
    return findLiveSession(address);
}

void post(DebugSession& s, SessionWindow to, ULONG msg, std::uintptr_t param = 0) {
    if (s.windows) s.windows->post(to, msg, param);
}

void postChunk(DebugSession& s, ULONG stream, ViewAttribute attribute, const char* text,
               ULONG length) {
    // A stream left out of the console is dropped here rather than by the
    // console: the result is the same and a macro running flat out with trace
    // capture off posts nothing per clause.
    if (!(s.captureMask.load() & stream)) return;
    auto* chunk = new ConsoleChunk{std::string(text ? text : "", text ? length : 0), attribute};
    post(s, SessionWindow::Console, UM_APPENDTEXT, reinterpret_cast<std::uintptr_t>(chunk));
}

bool hasBreakpoint(DebugSession& s, LONG line) {
    BreakpointEntry key{line, 0};
    return s.breakpoints->find(key) != nullptr;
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

// A trace line: the number in its first six columns, or the current line for
// a further clause of the same line ("*-*" after blank columns); 0 otherwise.
LONG traceLineNumber(const DebugSession& s, const char* text, ULONG length) {
    if (length < 6) return 0;
    LONG n = 0;
    bool digits = false, blanks = true;
    for (int i = 0; i < 6; ++i) {
        char c = text[i];
        if (c == ' ') {
            if (digits) return 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            blanks = false;
            n = n * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    if (digits) return n;
    if (blanks && length >= 10 && std::memcmp(text + 6, " *-*", 4) == 0)
        return s.currentLine.load();
    return 0;
}

void onTrace(DebugSession& s, const RXSTRING& line) {
    postChunk(s, STREAM_TRACE, DebugSession::traceAttribute, line.strptr, line.strlength);
    LONG n = traceLineNumber(s, line.strptr, line.strlength);
    if (n == 0) return;
    s.previousLine = s.currentLine.load();
    s.currentLine = n;
    if (!s.stepFlag && !hasBreakpoint(s, n)) return;
    if (n != s.previousLine) post(s, SessionWindow::Source, UM_SHOWLINE, std::uintptr_t(n));
}

void onTerminalRead(DebugSession& s, RXSTRING& reply) {
    ULONG size = reply.strlength;
    if (size == 0 || !reply.strptr) return;
    std::memset(reply.strptr, 0, size);
    ReadLineRequest request{reply.strptr, size};
    if (s.windows)
        s.windows->send(SessionWindow::Console, UM_READLINE,
                        reinterpret_cast<std::uintptr_t>(&request));
    reply.strptr[size - 1] = 0;
    reply.strlength = ULONG(std::strlen(reply.strptr));
    postChunk(s, STREAM_PULLED, s.pulledAttribute, reply.strptr, reply.strlength);
}

// The stop logic, called before each clause.
void onDebugRead(DebugSession& s, RXSTRING& reply) {
    reply.strlength = 0;
    LONG line = s.currentLine.load();
    if (s.fetchRequest.exchange(0) == 0) {
        if (!s.stepFlag && !hasBreakpoint(s, line)) return;
        // One stop per line however many clauses it holds. A stop already
        // begun with the fetch statement always completes.
        if (!s.fetched && s.lastStoppedLine == line && s.previousLine == line) return;
        s.lastStoppedLine = line;
        if (!s.fetched && s.watches->count() != 0) {
            s.fetched = 1;
            ++s.fetchesIssued;
            setReply(reply, fetchStatement(s));
            return;
        }
        s.fetched = 0;
    }
    post(s, SessionWindow::Source, UM_PAUSED, std::uintptr_t(line));
    post(s, SessionWindow::Watch, UM_REFRESHWATCH);
    s.resume.waitAndReset();
    if (s.restartFlag) {
        setReply(reply, "exit");
    } else if (s.fetchRequest) {
        ++s.fetchesIssued;
        setReply(reply, fetchStatement(s));  // the request stays: the next read stops again
    } else {
        post(s, SessionWindow::Source, UM_RUNNING, std::uintptr_t(line));
    }
}

LONG vellExit(LONG function, LONG subfunction, PEXIT parameter) {
    DebugSession* s = sessionOfExit();
    if (!s) return RXEXIT_NOT_HANDLED;
    switch (function) {
        case RXINI:
            RexxSetTrace(PID(getpid()), RexxThreadId());
            return RXEXIT_HANDLED;
        case RXTER:
            post(*s, SessionWindow::Source, UM_ENDED, std::uintptr_t(s->currentLine.load()));
            return RXEXIT_HANDLED;
        case RXSIO:
            switch (subfunction) {
                case RXSIOSAY: {
                    const RXSTRING& line =
                        reinterpret_cast<RXSIOSAY_PARM*>(parameter)->rxsio_string;
                    postChunk(*s, STREAM_SAY, s->sayAttribute, line.strptr, line.strlength);
                    return RXEXIT_HANDLED;
                }
                case RXSIOTRC:
                    onTrace(*s, reinterpret_cast<RXSIOTRC_PARM*>(parameter)->rxsio_string);
                    return RXEXIT_HANDLED;
                case RXSIOTRD:
                    onTerminalRead(*s, reinterpret_cast<RXSIOTRD_PARM*>(parameter)->rxsiotrd_retc);
                    return RXEXIT_HANDLED;
                case RXSIODTR:
                    onDebugRead(*s, reinterpret_cast<RXSIODTR_PARM*>(parameter)->rxsiodtr_retc);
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

void showError(DebugSession& s, std::string text) {
    post(s, SessionWindow::Source, UM_ERRORBOX,
         reinterpret_cast<std::uintptr_t>(new std::string(std::move(text))));
}

void runMacro(DebugSession& s) {
    s.restartFlag = 0;
    s.currentLine = 0;
    s.previousLine = s.lastStoppedLine = 0;
    s.fetched = 0;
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
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (status < 0) {
        post(s, SessionWindow::Source, UM_SHOWLINE, std::uintptr_t(s.currentLine.load()));
        showError(s, rexxErrorText(ULONG(-status)));
    } else if (status > 0) {
        post(s, SessionWindow::Source, UM_SHOWLINE, std::uintptr_t(s.currentLine.load()));
        char buf[64];
        std::snprintf(buf, sizeof buf, "Tessaro Error %ld occurred.", long(status));
        showError(s, buf);
    }
}

void interpreterThread(DebugSession* s) {
    RexxRegisterFunctionExe(kFunctionName, vellGetRexxVarVal);
    UCHAR area[8] = {};
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(s);
    std::memcpy(area, &address, sizeof address);
    RexxRegisterExitExe(kExitName, vellExit, area);
    for (;;) {
        runMacro(*s);
        std::lock_guard<std::mutex> g(s->runLock);
        if (s->restartFlag) continue;
        RexxDeregisterFunction(kFunctionName);
        RexxDeregisterExit(kExitName, nullptr);
        s->interpreterAlive = false;
        return;
    }
}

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

std::string fetchStatement(const DebugSession& session) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "!!__vell__!! = VellGetRexxVarVal(%lu)",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&session)));
    return buf;
}

void startInterpreter(DebugSession& session) {
    std::lock_guard<std::mutex> g(session.runLock);
    if (session.interpreterAlive) return;
    if (session.interpreter.joinable()) session.interpreter.join();  // has decided to end
    session.interpreterAlive = true;
    session.interpreter = std::thread(interpreterThread, &session);
}

void joinInterpreter(DebugSession& session) {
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

void commandRestart(DebugSession& session) {
    session.stepFlag = 1;
    {
        std::lock_guard<std::mutex> g(session.runLock);
        if (session.interpreterAlive) {
            session.restartFlag = 1;
            session.resume.post();
            return;
        }
    }
    startInterpreter(session);
}

bool reloadMacroText(DebugSession& session) {
    auto text = readMacro(session.macroPath);
    if (!text) return false;
    std::lock_guard<std::mutex> g(session.runLock);
    session.macroText = std::move(*text);
    return true;
}

long commandAddWatch(DebugSession& session, const std::string& name) {
    size_t b = name.find_first_not_of(' ');
    if (b == std::string::npos) return -1;
    size_t e = name.find_last_not_of(' ');
    WatchEntry entry;
    entry.id = session.nextWatchId++;
    entry.name = name.substr(b, e - b + 1);
    if (!session.watches->insert(entry)) return -1;
    session.fetchRequest = 1;
    session.resume.post();
    return long(entry.id);
}
