// A macro of about one million clauses run by the `regina` command and under
// the debug engine (Go at once, trace capture off), in one run; prints both
// times, their ratio and the peak memory of this process. Then the time from a
// breakpoint's hit through the pause and resume, over many hits.
//
// Usage: bench_vell [iterations]   (default 500000: two clauses each)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/engine/engine.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Counts what the engine posts; resumes the macro at every pause.
class Receiver : public SessionWindows {
  public:
    explicit Receiver(DebugSession& s) : s_(s) {}
    void post(SessionWindow, ULONG msg, std::uintptr_t p) override {
        if (msg == UM_SHOWLINE) showAt.push_back(Clock::now());
        if (msg == UM_APPENDTEXT) delete reinterpret_cast<ConsoleChunk*>(p);
        if (msg == UM_ERRORBOX) delete reinterpret_cast<std::string*>(p);
        if (msg == UM_PAUSED) commandGo(s_);
        if (msg == UM_ENDED) {
            std::lock_guard<std::mutex> g(lock);
            ended = true;
            cv.notify_all();
        }
        ++posts;
    }
    void send(SessionWindow, ULONG, std::uintptr_t) override {}
    void waitEnded() {
        std::unique_lock<std::mutex> g(lock);
        cv.wait(g, [this] { return ended; });
    }
    std::vector<Clock::time_point> showAt;
    unsigned long posts = 0;

  private:
    DebugSession& s_;
    std::mutex lock;
    std::condition_variable cv;
    bool ended = false;
};

double runRegina(const std::string& path) {
    auto t0 = Clock::now();
    pid_t pid;
    const char* argv[] = {"regina", path.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, "regina", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double runEngine(const std::string& path, const std::string& text, Receiver*& out,
                 DebugSession& s) {
    s.macroPath = path;
    s.macroText = text;
    auto* r = new Receiver(s);
    s.windows = r;
    out = r;
    auto t0 = Clock::now();
    commandGo(s);  // Go at once: the first stop passes
    startInterpreter(s);
    r->waitEnded();
    joinInterpreter(s);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = argc > 1 ? std::atol(argv[1]) : 500000;
    std::string path = "/tmp/bench_vell_" + std::to_string(getpid()) + ".cmd";
    std::string text =
        "/* bench */\ndo i = 1 to " + std::to_string(iterations) + "\n  x = i\nend\nsay x\n";
    std::ofstream(path) << text;

    double regina = runRegina(path);
    DebugSession s;
    Receiver* r = nullptr;
    double engine = runEngine(path, text, r, s);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("clauses            %ld\n", iterations * 2);
    std::printf("regina command     %.3f s\n", regina);
    std::printf("under the debugger %.3f s (messages posted: %lu)\n", engine, r->posts);
    std::printf("ratio              %.2f\n", engine / regina);
    std::printf("peak memory        %ld KiB\n", ru.ru_maxrss);

    // Breakpoint hits: a breakpoint on the loop body, resumed at once each time.
    long hits = 2000;
    std::string loop = "/* hits */\ndo i = 1 to " + std::to_string(hits) + "\n  x = i\nend\n";
    std::ofstream(path) << loop;
    DebugSession b;
    b.breakpoints->insert({3, 0});
    Receiver* rb = nullptr;
    double t = runEngine(path, loop, rb, b);
    std::printf("breakpoint hits    %zu, %.1f us each from the hit to the resumed macro\n",
                rb->showAt.size(), t / double(rb->showAt.size()) * 1e6);
    unlink(path.c_str());
    delete r;
    delete rb;
    return 0;
}
