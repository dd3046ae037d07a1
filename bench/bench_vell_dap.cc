// The debugger behind the Debug Adapter Protocol (vell --dap, driven here as a
// client drives it), against the same macro under the windows and under the
// `regina` command:
//   1. a macro of about one million clauses run from the start with no
//      breakpoint (Go): wall time from the start to the end, and the
//      processor time of the process where there is one; each five times,
//      the median shown with the range;
//   2. breakpoint hits under --dap: from the continue request to the stopped
//      event of the next hit, and the stackTrace answer after it.
//
// Usage: bench_vell_dap [iterations] [hits]   (default 500000: two clauses
// each; 300 hits). The windows run offscreen.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "debugger/dap/framing.h"
#include "debugger/dap/protocol.h"
#include "debugger/engine/engine.h"
#include "debugger/windows/vell_windows.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double processorTime(const rusage& ru) {
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

struct Run {
    double wall = 0, processor = 0;
};

Run runRegina(const std::string& path) {
    pid_t pid;
    const char* argv[] = {"regina", path.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    auto t0 = Clock::now();
    if (posix_spawnp(&pid, "regina", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
        return {-1, -1};
    int status;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    return {since(t0), processorTime(ru)};
}

// vell --dap as a client drives it.
class DapProcess {
  public:
    DapProcess() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::exit(1);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::string program = std::string(BENCH_BIN_DIR) + "/vell";
        const char* argv[] = {program.c_str(), "--dap", nullptr};
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, const_cast<char**>(argv), environ))
            std::exit(1);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~DapProcess() {
        close(to_);
        close(from_);
        if (pid_ > 0) wait4(pid_, nullptr, 0, nullptr);
    }
    void request(const std::string& command, Json args = Json::object()) {
        Json m = {{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", args}};
        std::string frame = encodeFrame(m.dump());
        if (write(to_, frame.data(), frame.size()) != ssize_t(frame.size())) std::exit(1);
    }
    /// The next message that is the event or the response named; ends the
    /// program after 60 s without one.
    Json next(const std::string& name) {
        auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            while (!messages_.empty()) {
                Json m = std::move(messages_.front());
                messages_.pop_front();
                if (m.value("event", "") == name || m.value("command", "") == name) return m;
            }
            pollfd p = {from_, POLLIN, 0};
            if (Clock::now() > deadline || poll(&p, 1, 1000) < 0) break;
            char buffer[65536];
            ssize_t n = p.revents ? read(from_, buffer, sizeof buffer) : 0;
            if (p.revents && n <= 0) break;
            if (n > 0) decoder_.feed(buffer, size_t(n));
        }
        std::fprintf(stderr, "no \"%s\" from vell --dap\n", name.c_str());
        std::exit(1);
    }
    /// Waits for the end; the processor time the process used.
    double end() {
        request("disconnect");
        next("disconnect");
        close(to_);
        to_ = -1;
        rusage ru{};
        wait4(pid_, nullptr, 0, &ru);
        pid_ = -1;
        return processorTime(ru);
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    long long seq_ = 0;
    std::deque<Json> messages_;
    FrameDecoder decoder_{[this](std::string body) { messages_.push_back(Json::parse(body)); },
                          [](std::string) {}};
};

void launch(DapProcess& dap, const std::string& path, Json breakpoints = Json::array()) {
    dap.request("initialize", {{"adapterID", "vell"}});
    dap.next("initialize");
    dap.request("launch", {{"program", path}});
    dap.next("initialized");
    dap.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", breakpoints}});
    dap.next("setBreakpoints");
}

Run runDap(const std::string& path) {
    DapProcess dap;
    launch(dap, path);
    auto t0 = Clock::now();
    dap.request("configurationDone");
    dap.next("exited");
    double wall = since(t0);
    return {wall, dap.end()};
}

// Under the windows, offscreen: from Go to the source window showing the end.
Run runWindows(HAB hab, const std::string& path, const std::string& text) {
    DebugSession s;
    s.macroPath = path;
    s.macroText = text;
    VellUi ui;
    ui.session = &s;
    if (!createVellWindows(hab, ui)) std::exit(1);
    WindowLink link(ui);
    s.events.attach(&link);
    s.stepFlag = 0;
    auto t0 = Clock::now();
    startInterpreter(s);
    QMSG q;
    while (s.status != SessionStatus::Ended) {
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        WinTestProcessEvents();
    }
    double wall = since(t0);
    joinInterpreter(s);
    link.close(hab);
    s.events.detach();
    destroyVellWindows(ui);
    return {wall, 0};
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void print(const char* name, const std::vector<Run>& runs, bool processor) {
    std::vector<double> wall, cpu;
    for (const Run& r : runs) {
        wall.push_back(r.wall);
        cpu.push_back(r.processor);
    }
    Spread w = spread(wall);
    std::printf("%-20s wall %.3f s (%.3f-%.3f)", name, w.median, w.low, w.high);
    if (processor) {
        Spread c = spread(cpu);
        std::printf(", processor %.3f s (%.3f-%.3f)", c.median, c.low, c.high);
    }
    std::printf("\n");
}

double median(std::vector<Run>& runs) {
    std::vector<double> wall;
    for (const Run& r : runs) wall.push_back(r.wall);
    return spread(wall).median;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    long iterations = argc > 1 ? std::atol(argv[1]) : 500000;
    long hits = argc > 2 ? std::atol(argv[2]) : 300;
    std::string path = "/tmp/bench_vell_dap_" + std::to_string(getpid()) + ".cmd";
    std::string text =
        "/* bench */\ndo i = 1 to " + std::to_string(iterations) + "\n  x = i\nend\nsay x\nexit\n";
    std::ofstream(path) << text;
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);

    // The three alternate, so that a change in the machine's load meets each.
    std::vector<Run> regina, dap, windows;
    for (int i = 0; i < 5; ++i) {
        regina.push_back(runRegina(path));
        dap.push_back(runDap(path));
        windows.push_back(runWindows(hab, path, text));
    }
    std::printf("clauses              %ld\n", iterations * 2);
    print("regina command", regina, true);
    print("vell --dap, go", dap, true);
    print("windows, go", windows, false);
    std::printf("ratio dap / regina   %.2f (wall)\n", median(dap) / median(regina));
    std::printf("ratio dap / windows  %.2f (wall)\n", median(dap) / median(windows));

    // Breakpoint hits: the loop's body, continued at once each time.
    std::string loop = "/tmp/bench_vell_dap_hits_" + std::to_string(getpid()) + ".cmd";
    std::ofstream(loop) << "/* hits */\ndo i = 1 to " << hits << "\n  x = i\nend\n";
    {
        DapProcess d;
        launch(d, loop, Json::array({{{"line", 3}}}));
        d.request("configurationDone");
        d.next("stopped");
        std::vector<double> stopped, stack;
        for (long i = 1; i < hits; ++i) {
            auto t0 = Clock::now();
            d.request("continue", {{"threadId", 1}});
            d.next("stopped");
            stopped.push_back(since(t0) * 1e6);
            auto t1 = Clock::now();
            d.request("stackTrace", {{"threadId", 1}});
            Json st = d.next("stackTrace");
            stack.push_back(since(t1) * 1e6);
            if (st["body"]["stackFrames"][0]["line"] != 3) std::fprintf(stderr, "not at line 3\n");
        }
        d.request("continue", {{"threadId", 1}});
        d.next("exited");
        d.end();
        Spread a = spread(stopped), b = spread(stack);
        std::printf("breakpoint hits      %zu\n", stopped.size());
        std::printf("continue to stopped  median %.0f us, worst %.0f us\n", a.median, a.high);
        std::printf("stackTrace answer    median %.0f us, worst %.0f us\n", b.median, b.high);
    }
    unlink(path.c_str());
    unlink(loop.c_str());
    return 0;
}
