// Time from a breakpoint hit to the source window showing its line, offscreen:
// the engine posts the show-line message from the interpreter thread; the
// clock stops when the window thread has marked the line and the status says
// paused. Prints the median and the worst of many hits.
//
// Usage: bench_vell_window [hits]   (run with QT_QPA_PLATFORM=offscreen)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "debugger/engine/engine.h"
#include "debugger/windows/vell_windows.h"
#include "platform/editctl/mlec_class.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards to the windows and notes when each show-line message leaves.
class TimedLink : public SessionEvents {
  public:
    explicit TimedLink(SessionEvents& inner) : inner_(inner) {}
    void showLine(LONG line) override {
        {
            std::lock_guard<std::mutex> g(lock);
            posted = Clock::now();
        }
        inner_.showLine(line);
    }
    void paused(LONG line) override { inner_.paused(line); }
    void running(LONG line) override { inner_.running(line); }
    void ended(LONG line) override { inner_.ended(line); }
    void watchesFetched() override { inner_.watchesFetched(); }
    void output(ULONG stream, std::string text) override { inner_.output(stream, std::move(text)); }
    void error(std::string text) override { inner_.error(std::move(text)); }
    std::string readLine(ULONG maxLength) override { return inner_.readLine(maxLength); }
    std::mutex lock;
    Clock::time_point posted;

  private:
    SessionEvents& inner_;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    long hits = argc > 1 ? std::atol(argv[1]) : 500;
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    DebugSession s;
    s.macroPath = "/tmp/bench_hits.cmd";
    s.macroText = "/* hits */\ndo i = 1 to " + std::to_string(hits) + "\n  x = i\nend\n";
    VellUi ui;
    ui.session = &s;
    if (!createVellWindows(hab, ui)) return 1;
    WindowLink link(ui);
    TimedLink timed(link);
    s.events.attach(&timed);
    s.breakpoints->insert({3, 0});
    MleView* view = MleFromWindow(ui.source.view);
    s.stepFlag = 0;
    startInterpreter(s);
    std::vector<double> us;
    QMSG q;
    while (s.status != SessionStatus::Ended) {
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        WinTestProcessEvents();
        if (s.status == SessionStatus::Paused && view->lineOfPosition(-1) == 3) {
            Clock::time_point t0;
            {
                std::lock_guard<std::mutex> g(timed.lock);
                t0 = timed.posted;
            }
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            s.status = SessionStatus::Running;
            view->setSelection(0, 0);
            commandGo(s);
        }
    }
    joinInterpreter(s);
    link.close(hab);
    s.events.detach();
    std::sort(us.begin(), us.end());
    if (us.empty()) return 1;
    std::printf("breakpoint hits       %zu\n", us.size());
    std::printf("hit to line shown     median %.0f us, worst %.0f us\n", us[us.size() / 2],
                us.back());
    destroyVellWindows(ui);
    return 0;
}
