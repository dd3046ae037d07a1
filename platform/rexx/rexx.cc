// The REXX interface over Regina's SAA API.
//
// Regina's records use native widths, ours the platform's, so each call copies
// field by field. Exits and functions are registered with Regina under the
// caller's names; Regina calls one trampoline per kind, which finds the
// caller's handler (exits: by the function code in the running macro's exit
// list; functions: by name) and converts the parameter block.
//
// RexxSetTrace: Regina has no call that turns on tracing from outside. When a
// macro runs from storage with an initialisation exit, the layer puts a gate
// clause in front of the macro's first line ("if <gate>() then trace ?R;"),
// which asks whether RexxSetTrace was called for this run. The gate is not
// traced and keeps every line number; a "#!" first line keeps its place and
// the gate goes on the line after it.
//
// RexxSetHalt: Regina's call halts only a macro of the calling thread, so a
// request for another thread waits for that thread's next exit call.
//
// Regina writes the errors it finds while tokenising straight to standard
// error. While a macro with a system-I/O exit is tokenised, standard error goes
// to a memory file (one run at a time); its "Error" lines then reach the trace
// exit, as the errors of a running macro do, and anything else goes on to
// standard error.
//
// The "CMD" environment runs each command through the user's shell
// (shell_command.h), registered on each thread that runs a macro under it.
#include "platform/rexx/rexx.h"

#include <strings.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/rexx/shell_command.h"

#define INCL_REXXSAA
#define INCL_RXARI
#define INCL_RXSUBCOM
namespace saa {
#include <rexxsaa.h>
}
#undef APIRET

namespace {

constexpr const char* kGateName = "TESSAROTRACEGATE__";
constexpr const char* kGateClause = "if TessaroTraceGate__() then trace ?R;";

std::string upper(PCSZ s) {
    std::string r = s ? s : "";
    for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

constexpr LONG kExitCodes = 13;  // function codes 0..12

// Standard error of the process sent to a memory file while a macro is
// tokenised; one run at a time holds it (another run meanwhile goes without).
class TokeniseErrors {
  public:
    void start() {
        if (!lock_.try_lock()) return;
        saved_ = ::dup(2);
        file_ = ::memfd_create("rexx-tokenise-errors", MFD_CLOEXEC);
        if (saved_ < 0 || file_ < 0 || ::dup2(file_, 2) < 0) {
            if (saved_ >= 0) ::close(saved_);
            if (file_ >= 0) ::close(file_);
            saved_ = file_ = -1;
        }
        active_ = true;
    }
    /// Gives standard error back; returns what was written meanwhile.
    std::string stop() {
        if (!active_) return {};
        active_ = false;
        std::string text;
        if (file_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            char buf[4096];
            ssize_t n;
            off_t at = 0;
            while ((n = ::pread(file_, buf, sizeof buf, at)) > 0) {
                text.append(buf, size_t(n));
                at += n;
            }
            ::close(file_);
        }
        saved_ = file_ = -1;
        lock_.unlock();
        return text;
    }
    bool active() const { return active_; }

  private:
    static inline std::mutex lock_;
    int saved_ = -1, file_ = -1;
    bool active_ = false;
};

// One RexxStart in progress on a thread.
struct Run {
    std::array<RexxExitHandler*, kExitCodes> exits{};  // by function code
    // The exits of the run's list by name (as given), so that an exit's call of
    // RexxQueryExit needs neither the registry's lock nor the interpreter.
    struct Area {
        PCSZ given;  ///< the caller's pointer: an exit mostly asks with the same one
        std::string name;
        std::array<UCHAR, 8> area;
    };
    std::vector<Area> areas;
    std::atomic<bool> traceRequested{false};
    std::atomic<bool> haltRequested{false};
    bool tracedNumberedLine = false;
    TokeniseErrors tokenising;
    std::string tokeniseOutput;
    pid_t tid = 0;
    Run* outer = nullptr;
};

// A registered exit: its handler and the user area RexxQueryExit gives back.
struct ExitEntry {
    RexxExitHandler* handler = nullptr;
    std::array<UCHAR, 8> area{};
};

struct Registry {
    std::mutex lock;
    std::map<std::string, ExitEntry> exits;
    std::map<std::string, RexxFunctionHandler*> functions;
    std::map<pid_t, Run*> runs;  // innermost run per thread
};

Registry& registry() {
    static Registry r;
    return r;
}

thread_local Run* currentRun = nullptr;
thread_local bool gateRegistered = false;
thread_local bool cmdRegistered = false;
// Detail text of the last error of each number on this thread (for "REXH.MSG").
thread_local std::map<ULONG, std::string> errorDetails;
// Regina leaves the line-number columns blank when a clause is on the line it
// traced last, even when that was in an earlier run on the same thread. The
// first clause line of a run therefore gets its number back from here, so that
// each run's trace reads as if it were the thread's first.
thread_local long lastTracedLine = 0;

// The number in a trace line's first six columns, 0 for blanks, -1 otherwise.
long traceColumns(const char* p, unsigned long n) {
    if (n < 6) return -1;
    long v = 0;
    bool digits = false;
    for (int i = 0; i < 6; ++i) {
        if (p[i] == ' ') {
            if (digits) return -1;
        } else if (p[i] >= '0' && p[i] <= '9') {
            digits = true;
            v = v * 10 + (p[i] - '0');
        } else {
            return -1;
        }
    }
    return v;
}

pid_t linuxTid() {
    return pid_t(syscall(SYS_gettid));
}

ULONG clip(unsigned long n) {
    return n > 0xFFFFFFFFul ? 0xFFFFFFFFu : ULONG(n);
}

// Picks "Error n.m: text" out of Regina's error report.
void noteErrorLine(const char* p, unsigned long n) {
    if (n < 6 || std::memcmp(p, "Error ", 6) != 0) return;
    std::string line(p, n);
    unsigned number = 0, sub = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "Error %u.%u: %n", &number, &sub, &used) < 2 || used == 0) return;
    std::string text = line.substr(size_t(used));
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    errorDetails[number] = text;
}

saa::LONG exitTrampoline(saa::LONG function, saa::LONG subfunction, saa::PEXIT parameter) {
    Run* run = currentRun;
    if (!run) return RXEXIT_NOT_HANDLED;
    if (run->tokenising.active()) run->tokeniseOutput = run->tokenising.stop();
    if (run->haltRequested.load(std::memory_order_relaxed) && run->haltRequested.exchange(false))
        saa::RexxSetHalt(saa::LONG(getpid()), saa::LONG(run->tid));
    if (function < 0 || function >= kExitCodes || !run->exits[size_t(function)])
        return RXEXIT_NOT_HANDLED;
    RexxExitHandler* handler = run->exits[size_t(function)];
    if (function == RXSIO) {
        switch (subfunction) {
            case RXSIOSAY:
            case RXSIOTRC: {
                auto* in = reinterpret_cast<saa::RXSIOSAY_PARM*>(parameter);
                RXSIOSAY_PARM ours{{clip(in->rxsio_string.strlength), in->rxsio_string.strptr}};
                std::string patched;
                if (subfunction == RXSIOTRC) {
                    const char* p = in->rxsio_string.strptr;
                    unsigned long n = in->rxsio_string.strlength;
                    noteErrorLine(p, n);
                    long number = traceColumns(p, n);
                    if (number > 0) {
                        lastTracedLine = number;
                        run->tracedNumberedLine = true;
                    } else if (number == 0 && !run->tracedNumberedLine && n >= 10 &&
                               std::memcmp(p + 6, " *-*", 4) == 0 && lastTracedLine > 0) {
                        char head[16];
                        std::snprintf(head, sizeof head, "%6ld", lastTracedLine % 1000000);
                        patched = std::string(head) + std::string(p + 6, n - 6);
                        ours.rxsio_string = {ULONG(patched.size()), patched.data()};
                        run->tracedNumberedLine = true;
                    }
                }
                return handler(LONG(function), LONG(subfunction), reinterpret_cast<PEXIT>(&ours));
            }
            case RXSIOTRD:
            case RXSIODTR: {
                auto* in = reinterpret_cast<saa::RXSIOTRD_PARM*>(parameter);
                RXSIOTRD_PARM ours{{clip(in->rxsiotrd_retc.strlength), in->rxsiotrd_retc.strptr}};
                LONG rc =
                    handler(LONG(function), LONG(subfunction), reinterpret_cast<PEXIT>(&ours));
                in->rxsiotrd_retc.strptr = ours.rxsiotrd_retc.strptr;
                in->rxsiotrd_retc.strlength = ours.rxsiotrd_retc.strlength;
                return rc;
            }
            default:
                return RXEXIT_NOT_HANDLED;
        }
    }
    if (function == RXINI || function == RXTER)
        return handler(LONG(function), LONG(subfunction), nullptr);
    return RXEXIT_NOT_HANDLED;
}

saa::ULONG functionTrampoline(saa::PCSZ name, saa::ULONG argc, saa::PRXSTRING argv, saa::PCSZ queue,
                              saa::PRXSTRING result) {
    RexxFunctionHandler* handler = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.functions.find(upper(name));
        if (it != r.functions.end()) handler = it->second;
    }
    if (!handler) return 1;
    std::vector<RXSTRING> args(argc);
    for (saa::ULONG i = 0; i < argc; ++i) args[i] = {clip(argv[i].strlength), argv[i].strptr};
    RXSTRING out{clip(result->strlength), result->strptr};
    ULONG rc = handler(name, ULONG(argc), args.data(), queue, &out);
    result->strptr = out.strptr;
    result->strlength = out.strlength;
    return rc;
}

saa::ULONG gateFunction(saa::PCSZ, saa::ULONG, saa::PRXSTRING, saa::PCSZ, saa::PRXSTRING result) {
    bool on = currentRun && currentRun->traceRequested.exchange(false);
    result->strptr[0] = on ? '1' : '0';
    result->strlength = 1;
    return 0;
}

// "CMD": the command line goes to the user's shell; RC is its exit status.
saa::ULONG cmdEnvironment(saa::PRXSTRING command, saa::PUSHORT flags, saa::PRXSTRING retc) {
    if (currentRun && currentRun->tokenising.active())
        currentRun->tokeniseOutput = currentRun->tokenising.stop();
    std::string text = command && command->strptr ? std::string(command->strptr, command->strlength)
                                                  : std::string();
    int status = RunShellCommand(text);
    *flags = status < 0 ? RXSUBCOM_FAILURE : status != 0 ? RXSUBCOM_ERROR : RXSUBCOM_OK;
    int n = std::snprintf(retc->strptr, retc->strlength, "%d", status < 0 ? -3 : status);
    retc->strlength = n > 0 ? saa::ULONG(n) : 0;
    return 0;
}

// Hands the errors written while tokenising to the trace exit, the rest of the
// text (and all of it when no exit takes a line) to standard error.
void deliverTokeniseOutput(Run& run) {
    const std::string& text = run.tokeniseOutput;
    RexxExitHandler* sio = run.exits[RXSIO];
    std::string rest;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        bool handled = false;
        if (line.rfind("Error ", 0) == 0) {
            noteErrorLine(line.data(), line.size());
            RXSIOTRC_PARM p{{ULONG(line.size()), line.data()}};
            handled = sio && sio(RXSIO, RXSIOTRC, reinterpret_cast<PEXIT>(&p)) == RXEXIT_HANDLED;
        }
        if (!handled) rest += text.substr(start, end - start + (end < text.size() ? 1 : 0));
        start = end + 1;
    }
    for (size_t done = 0; done < rest.size();) {
        ssize_t n = ::write(2, rest.data() + done, rest.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

// The source with the trace gate in front of its first line (after a "#!" line).
std::string gatedSource(const char* text, ULONG length) {
    std::string src(text, length);
    size_t at = 0;
    if (src.compare(0, 2, "#!") == 0) {
        size_t lf = src.find('\n');
        at = lf == std::string::npos ? src.size() : lf + 1;
        if (lf == std::string::npos) src += '\n', at = src.size();
    }
    src.insert(at, kGateClause);
    return src;
}

}  // namespace

APIRET RexxRegisterExitExe(PCSZ name, RexxExitHandler* handler, const UCHAR* userArea) {
    if (!name || !handler) return RXEXIT_NOTREG;
    saa::UCHAR area[8] = {};
    if (userArea) std::memcpy(area, userArea, sizeof area);
    auto rc = saa::RexxRegisterExitExe(name, exitTrampoline, area);
    if (rc != RXEXIT_OK && rc != RXEXIT_DUP) return APIRET(rc);
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    ExitEntry& e = r.exits[upper(name)];
    e.handler = handler;
    std::memcpy(e.area.data(), area, sizeof area);
    return APIRET(rc);
}

APIRET RexxQueryExit(PCSZ name, PCSZ module, PUSHORT flag, PUCHAR userArea) {
    if (Run* run = currentRun; run && name && !module)
        for (const Run::Area& a : run->areas)
            if (a.given == name || strcasecmp(a.name.c_str(), name) == 0) {
                if (flag) *flag = USHORT(RXEXIT_OK);
                if (userArea) std::memcpy(userArea, a.area.data(), a.area.size());
                return RXEXIT_OK;
            }
    saa::USHORT f = 0;
    saa::UCHAR area[8] = {};
    auto rc = saa::RexxQueryExit(name, module, &f, area);
    if (flag) *flag = USHORT(f);
    if (userArea && rc == RXEXIT_OK) std::memcpy(userArea, area, sizeof area);
    return APIRET(rc);
}

APIRET RexxDeregisterExit(PCSZ name, PCSZ module) {
    auto rc = saa::RexxDeregisterExit(name, module);
    if (rc == RXEXIT_OK) {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.exits.erase(upper(name));
    }
    return APIRET(rc);
}

APIRET RexxRegisterFunctionExe(PCSZ name, RexxFunctionHandler* handler) {
    if (!name || !handler) return RXFUNC_NOTREG;
    auto rc = saa::RexxRegisterFunctionExe(name, functionTrampoline);
    if (rc != RXFUNC_OK && rc != RXFUNC_DEFINED) return APIRET(rc);
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.functions[upper(name)] = handler;
    return APIRET(rc);
}

APIRET RexxDeregisterFunction(PCSZ name) {
    auto rc = saa::RexxDeregisterFunction(name);
    if (rc == RXFUNC_OK) {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.functions.erase(upper(name));
    }
    return APIRET(rc);
}

LONG RexxStart(LONG argc, PRXSTRING argv, PCSZ programName, PRXSTRING instore, PCSZ envName,
               LONG callType, PRXSYSEXIT exits, PSHORT returnCode, PRXSTRING result) {
    Run run;
    run.tid = linuxTid();
    std::vector<saa::RXSYSEXIT> exitList;
    for (PRXSYSEXIT e = exits; e && e->sysexit_code != RXENDLST; ++e) {
        if (e->sysexit_code > 0 && e->sysexit_code < kExitCodes && e->sysexit_name) {
            Registry& r = registry();
            std::lock_guard<std::mutex> g(r.lock);
            auto it = r.exits.find(upper(e->sysexit_name));
            if (it != r.exits.end()) {
                run.exits[size_t(e->sysexit_code)] = it->second.handler;
                run.areas.push_back({e->sysexit_name, e->sysexit_name, it->second.area});
            }
        }
        exitList.push_back({const_cast<char*>(e->sysexit_name), e->sysexit_code});
    }
    exitList.push_back({nullptr, RXENDLST});
    if (!cmdRegistered && upper(envName) == "CMD") {
        saa::RexxRegisterSubcomExe("CMD", cmdEnvironment, nullptr);
        cmdRegistered = true;
    }

    std::vector<saa::RXSTRING> args(size_t(argc > 0 ? argc : 0));
    for (size_t i = 0; i < args.size(); ++i) args[i] = {argv[i].strlength, argv[i].strptr};

    std::string gated;
    saa::RXSTRING store[2] = {};
    saa::PRXSTRING storeArg = nullptr;
    if (instore) {
        store[0] = {instore[0].strlength, instore[0].strptr};
        store[1] = {instore[1].strlength, instore[1].strptr};
        bool needsGate = run.exits[RXINI] && instore[0].strptr && !instore[1].strptr;
        if (needsGate) {
            if (!gateRegistered) {
                saa::RexxRegisterFunctionExe(kGateName, gateFunction);
                gateRegistered = true;
            }
            gated = gatedSource(instore[0].strptr, instore[0].strlength);
            store[0] = {gated.size(), gated.data()};
        }
        storeArg = store;
    }

    saa::RXSTRING res = {};
    if (result) res = {result->strlength, result->strptr};
    saa::SHORT rc = 0;

    run.outer = currentRun;
    currentRun = &run;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.runs[run.tid] = &run;
    }
    if (run.exits[RXSIO]) run.tokenising.start();
    saa::LONG status =
        saa::RexxStart(saa::LONG(argc), args.empty() ? nullptr : args.data(), programName, storeArg,
                       envName, callType, exitList.data(), &rc, result ? &res : nullptr);
    if (run.tokenising.active()) run.tokeniseOutput = run.tokenising.stop();
    if (!run.tokeniseOutput.empty()) deliverTokeniseOutput(run);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        if (run.outer)
            r.runs[run.tid] = run.outer;
        else
            r.runs.erase(run.tid);
    }
    currentRun = run.outer;

    if (instore) {
        instore[1].strptr = store[1].strptr;
        instore[1].strlength = clip(store[1].strlength);
    }
    if (result) *result = {clip(res.strlength), res.strptr};
    if (returnCode) *returnCode = SHORT(rc);
    return LONG(status);
}

APIRET RexxVariablePool(PSHVBLOCK request) {
    std::vector<saa::SHVBLOCK> blocks;
    for (PSHVBLOCK b = request; b; b = b->shvnext) {
        saa::SHVBLOCK s = {};
        s.shvname = {b->shvname.strlength, b->shvname.strptr};
        s.shvvalue = {b->shvvalue.strlength, b->shvvalue.strptr};
        s.shvnamelen = b->shvnamelen;
        s.shvvaluelen = b->shvvaluelen;
        s.shvcode = b->shvcode;
        blocks.push_back(s);
    }
    if (blocks.empty()) return 0;
    for (size_t i = 0; i + 1 < blocks.size(); ++i) blocks[i].shvnext = &blocks[i + 1];
    auto rc = saa::RexxVariablePool(blocks.data());
    size_t i = 0;
    for (PSHVBLOCK b = request; b; b = b->shvnext, ++i) {
        const saa::SHVBLOCK& s = blocks[i];
        b->shvname = {clip(s.shvname.strlength), s.shvname.strptr};
        b->shvvalue = {clip(s.shvvalue.strlength), s.shvvalue.strptr};
        b->shvnamelen = clip(s.shvnamelen);
        b->shvvaluelen = clip(s.shvvaluelen);
        b->shvret = s.shvret;
    }
    return APIRET(rc);
}

namespace {

// Calls fn on the run of thread tid of this process, under the registry's lock.
template <typename F>
APIRET withRun(PID pid, TID tid, F fn) {
    if (pid != PID(getpid())) return RXARI_NOT_FOUND;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.runs.find(pid_t(tid));
    if (it == r.runs.end()) return RXARI_NOT_FOUND;
    fn(*it->second);
    return RXARI_OK;
}

}  // namespace

APIRET RexxSetTrace(PID pid, TID tid) {
    return withRun(pid, tid, [](Run& run) { run.traceRequested = true; });
}

APIRET RexxSetHalt(PID pid, TID tid) {
    return withRun(pid, tid, [&](Run& run) {
        if (pid_t(tid) == linuxTid())
            saa::RexxSetHalt(saa::LONG(pid), saa::LONG(tid));
        else
            run.haltRequested = true;
    });
}

TID RexxThreadId() {
    return TID(linuxTid());
}

PVOID RexxAllocateMemory(ULONG size) {
    return saa::RexxAllocateMemory(size);
}

APIRET RexxFreeMemory(PVOID block) {
    return APIRET(saa::RexxFreeMemory(block));
}

APIRET RexxGetMessage(PCSZ file, ULONG number, PCHAR buffer, ULONG cb, PULONG length) {
    if (length) *length = 0;
    std::string name = upper(file);
    std::string text;
    if (name == "REXH.MSG") {
        auto it = errorDetails.find(number);
        if (it != errorDetails.end()) text = it->second;
    } else if (name == "REX.MSG") {
        if (number == 0 || number > 99) return ERROR_MR_MID_NOT_FOUND;
        char src[64];
        int n = std::snprintf(src, sizeof src, "return errortext(%u)", unsigned(number));
        saa::RXSTRING store[2] = {{saa::ULONG(n), src}, {0, nullptr}};
        saa::RXSTRING res = {0, nullptr};
        saa::SHORT rc = 0;
        saa::RXSTRING arg = {0, nullptr};
        auto status =
            saa::RexxStart(0, &arg, "REX.MSG", store, "CMD", RXCOMMAND, nullptr, &rc, &res);
        if (store[1].strptr) saa::RexxFreeMemory(store[1].strptr);
        if (status != 0) return ERROR_MR_MID_NOT_FOUND;
        std::string body = res.strptr ? std::string(res.strptr, res.strlength) : std::string();
        if (res.strptr) saa::RexxFreeMemory(res.strptr);
        if (body.empty()) return ERROR_MR_MID_NOT_FOUND;
        char head[32];
        std::snprintf(head, sizeof head, "Error %u: ", unsigned(number));
        text = head + body;
    } else {
        return ERROR_MR_UN_ACC_MSGF;
    }
    ULONG n = ULONG(text.size() < cb ? text.size() : cb);
    if (buffer && n) std::memcpy(buffer, text.data(), n);
    if (length) *length = n;
    return NO_ERROR;
}
