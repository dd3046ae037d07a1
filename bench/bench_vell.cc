// A macro of about one million clauses, run four ways (each five times; the
// median of the processor time used is shown with the range, since the time
// on a loaded machine varies more than the processor time does):
//   regina      the `regina` command, a process of its own;
//   go          under the debug engine after Go, no breakpoint (untraced);
//   trace       interactive trace with empty exits, through the same
//               interpreter interface (what any tracing debugger pays);
//   breakpoint  under the engine after Go with a breakpoint on a line the
//               macro never reaches (traced, every clause looked at).
// The two ratios: go / regina, and breakpoint / trace. Then the time from a
// breakpoint's hit through the pause and resume, and from Break to the pause
// of a runaway loop.
//
// Usage: bench_vell [iterations]   (default 500000: two clauses each)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debugger/engine/engine.h"
#include "platform/rexx/rexx.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time (user and system) of this process, or of its ended children.
double processorTime(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Counts what the engine reports; resumes the macro at every pause unless told to hold.
class Receiver : public SessionEvents {
  public:
    explicit Receiver(DebugSession& s, bool resume = true) : s_(s), resume_(resume) {}
    void paused(LONG) override {
        ++pauses;
        {
            std::lock_guard<std::mutex> g(lock_);
            pausedAt = Clock::now();
            cv_.notify_all();
        }
        if (resume_) commandGo(s_);
    }
    void running(LONG) override {}
    void showLine(LONG) override { ++shows; }
    void ended(LONG) override {
        std::lock_guard<std::mutex> g(lock_);
        ended_ = true;
        cv_.notify_all();
    }
    void watchesFetched() override {}
    void output(ULONG, std::string) override {}
    void error(std::string text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    std::string readLine(ULONG) override { return ""; }
    void waitEnded() {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [this] { return ended_; });
    }
    Clock::time_point waitPaused(unsigned count) {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [&] { return pauses >= count; });
        return pausedAt;
    }
    unsigned long shows = 0;
    unsigned pauses = 0;

  private:
    DebugSession& s_;
    bool resume_;
    std::mutex lock_;
    std::condition_variable cv_;
    bool ended_ = false;
    Clock::time_point pausedAt;
};

double runRegina(const std::string& path) {
    double t0 = processorTime(RUSAGE_CHILDREN);
    pid_t pid;
    const char* argv[] = {"regina", path.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, "regina", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status;
    waitpid(pid, &status, 0);
    return processorTime(RUSAGE_CHILDREN) - t0;
}

// Go at once (the first stop passes); breakpoint: a line the macro never reaches.
double runEngine(const std::string& path, const std::string& text, LONG breakpoint) {
    DebugSession s;
    s.macroPath = path;
    s.macroText = text;
    if (breakpoint) s.breakpoints->insert({breakpoint, 0});
    Receiver r(s);
    s.events.attach(&r);
    double t0 = processorTime(RUSAGE_SELF);
    commandGo(s);
    startInterpreter(s);
    r.waitEnded();
    joinInterpreter(s);
    double t = processorTime(RUSAGE_SELF) - t0;
    s.events.detach();
    return t;
}

// Interactive trace from the first clause, every exit returning at once.
LONG emptyExit(LONG function, LONG subfunction, PEXIT parameter) {
    if (function == RXINI) {
        RexxSetTrace(PID(getpid()), RexxThreadId());
        return RXEXIT_HANDLED;
    }
    if (function == RXSIO && subfunction == RXSIODTR)
        reinterpret_cast<RXSIODTR_PARM*>(parameter)->rxsiodtr_retc.strlength = 0;
    return RXEXIT_HANDLED;
}

double runTraceWithEmptyExits(const std::string& path, const std::string& text) {
    double t = 0;
    std::thread([&] {  // a fresh thread, as each of the engine's runs has
        RexxRegisterExitExe("BenchExit", emptyExit, nullptr);
        std::string source = text;
        RXSTRING store[2] = {{ULONG(source.size()), source.data()}, {0, nullptr}};
        RXSTRING arg = {0, nullptr};
        RXSYSEXIT exits[] = {
            {"BenchExit", RXSIO}, {"BenchExit", RXINI}, {"BenchExit", RXTER}, {nullptr, RXENDLST}};
        SHORT rc = 0;
        RXSTRING result = {0, nullptr};
        double t0 = processorTime(RUSAGE_SELF);
        RexxStart(1, &arg, path.c_str(), store, "CMD", RXCOMMAND, exits, &rc, &result);
        t = processorTime(RUSAGE_SELF) - t0;
        if (store[1].strptr) RexxFreeMemory(store[1].strptr);
        if (result.strptr) RexxFreeMemory(result.strptr);
        RexxDeregisterExit("BenchExit", nullptr);
    })
        .join();
    return t;
}

struct Spread {
    double median, low, high;
};
Spread measure(const std::function<double()>& run) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(run());
    std::sort(t.begin(), t.end());
    return {t[2], t[0], t[4]};
}

void print(const char* name, const Spread& s) {
    std::printf("%-22s %.3f s (%.3f-%.3f)\n", name, s.median, s.low, s.high);
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = argc > 1 ? std::atol(argv[1]) : 500000;
    if (const char* only = std::getenv("BENCH_VELL_ONLY")) {  // for profiling one way
        std::string p = "/tmp/bench_vell_only.cmd";
        std::string t = "/* bench */\ndo i = 1 to " + std::to_string(iterations) +
                        "\n  x = i\nend\nsay x\nexit\nsay 'never'\n";
        for (int i = 0; i < 5; ++i)
            std::printf("%.3f\n", std::string(only) == "trace" ? runTraceWithEmptyExits(p, t)
                                                               : runEngine(p, t, 7));
        return 0;
    }
    std::string path = "/tmp/bench_vell_" + std::to_string(getpid()) + ".cmd";
    std::string text = "/* bench */\ndo i = 1 to " + std::to_string(iterations) +
                       "\n  x = i\nend\nsay x\nexit\nsay 'never'\n";
    std::ofstream(path) << text;

    Spread regina = measure([&] { return runRegina(path); });
    Spread go = measure([&] { return runEngine(path, text, 0); });
    Spread trace = measure([&] { return runTraceWithEmptyExits(path, text); });
    Spread breakpoint = measure([&] { return runEngine(path, text, 7); });
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("clauses                %ld\n", iterations * 2);
    print("regina command", regina);
    print("go, no breakpoint", go);
    print("trace, empty exits", trace);
    print("go, a breakpoint set", breakpoint);
    std::printf("ratio go / regina      %.2f\n", go.median / regina.median);
    std::printf("ratio breakpoint/trace %.2f\n", breakpoint.median / trace.median);
    std::printf("peak memory            %ld KiB\n", ru.ru_maxrss);

    // Breakpoint hits: a breakpoint on the loop body, resumed at once each time.
    long hits = 2000;
    std::string loop = "/* hits */\ndo i = 1 to " + std::to_string(hits) + "\n  x = i\nend\n";
    {
        DebugSession b;
        b.macroPath = path;
        b.macroText = loop;
        b.breakpoints->insert({3, 0});
        Receiver r(b);
        b.events.attach(&r);
        auto t0 = Clock::now();
        commandGo(b);
        startInterpreter(b);
        r.waitEnded();
        double t = seconds(t0);
        joinInterpreter(b);
        b.events.detach();
        std::printf("breakpoint hits        %u, %.1f us each from the hit to the resumed macro\n",
                    r.pauses, t / double(r.pauses) * 1e6);
    }

    // Break: a runaway loop under Go, paused, let go, paused again...
    {
        DebugSession b;
        b.macroPath = path;
        b.macroText = "n = 0; do forever; n = n + 1; end\n";
        Receiver r(b, false);
        b.events.attach(&r);
        startInterpreter(b);
        r.waitPaused(1);
        std::vector<double> us;
        for (unsigned i = 2; i <= 21; ++i) {
            commandGo(b);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto t0 = Clock::now();
            commandBreak(b);
            auto at = r.waitPaused(i);
            us.push_back(std::chrono::duration<double, std::micro>(at - t0).count());
        }
        requestStop(b);
        joinInterpreter(b);
        b.events.detach();
        std::sort(us.begin(), us.end());
        std::printf("break to pause         median %.0f us, worst %.0f us (%zu breaks)\n",
                    us[us.size() / 2], us.back(), us.size());
    }
    unlink(path.c_str());
    return 0;
}
