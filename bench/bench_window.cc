// Window manager measurements, printed as plain lines:
//  - start-up to first paint of a frame with a menu and a list box, as a whole
//    process (window_first_paint), against the same window built on Qt alone;
//  - messages posted from a worker thread to a window: one-way rate (a burst
//    the window's loop drains) and round trips (the window answers each post
//    by posting to the worker's object window), against Qt's queued events.
#include <QCoreApplication>
#include <QEvent>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/win.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives the milliseconds from before the fork until the child has been reaped, so process
// creation, loading and exit all count. The program has to end by itself; any end other than exit
// code 0 gives -1.
double runOnce(const std::string& program, bool qt) {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (qt)
            execl(program.c_str(), program.c_str(), "--qt", static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves without running the exit handlers or flushing
        // the stdio buffers inherited from the parent, and 127 makes the parent return -1.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. With 15 values it takes index 7; an even count
// would take the upper of the middle two.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

constexpr ULONG UM_PING = WM_USER + 1;
constexpr ULONG UM_COUNT = WM_USER + 2;
constexpr ULONG UM_STOP = WM_USER + 3;
// Written by the pinger thread and read in TargetProc on the window's thread, hence atomic.
std::atomic<HWND> gWorkerWindow{0};
// Needs no lock: TargetProc increments it on the thread that runs the message loop, and that same
// thread prints it afterwards.
long gCount = 0;

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case UM_PING:
            WinPostMsg(gWorkerWindow, UM_PING, mp1, nullptr);
            return nullptr;
        case UM_COUNT:
            ++gCount;
            return nullptr;
        case UM_STOP:
            // UM_STOP is posted after the last counted message, so the quit it causes ends the
            // loop only when the burst has been handled.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The answers never get here, since the pinger takes them from its queue with WinGetMsg and does
// not dispatch them.
MRESULT EXPENTRY WorkerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void messageRates(HAB hab) {
    WinRegisterClass(hab, "BenchTarget", TargetProc, 0, 0);
    WinRegisterClass(hab, "BenchWorker", WorkerProc, 0, 0);
    ULONG fcf = FCF_TITLEBAR;
    HWND client = 0;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "BenchTarget", "bench", 0, 0, 1, &client);
    constexpr long kBurst = 1000000;
    constexpr long kTrips = 100000;
    QMSG q;

    auto t0 = Clock::now();
    std::thread burst([&] {
        WinCreateMsgQueue(WinInitialize(0), 0);
        for (long i = 0; i < kBurst; ++i) WinPostMsg(client, UM_COUNT, nullptr, nullptr);
        WinPostMsg(client, UM_STOP, nullptr, nullptr);
    });
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    burst.join();
    // Covers thread start and queue creation as well as posting and draining, spread over a
    // million messages.
    double burstSec = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("posted one-way (worker -> window): %.0f messages/s (%ld in %.3f s)\n",
                gCount / burstSec, gCount, burstSec);

    t0 = Clock::now();
    std::thread pinger([&] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        // Created on this thread so that the answers land in this thread's queue, and before the
        // first ping because TargetProc reads the handle to know where to reply.
        gWorkerWindow = WinCreateWindow(HWND_OBJECT, "BenchWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                                        1, nullptr, nullptr);
        QMSG r;
        for (long i = 0; i < kTrips; ++i) {
            WinPostMsg(client, UM_PING, MPFROMLONG(i), nullptr);
            // Blocks until the reply is in, so at most one ping is under way and the figure
            // measures latency, not queue throughput.
            WinGetMsg(h, &r, 0, 0, 0);  // the answer
        }
        WinPostMsg(client, UM_STOP, nullptr, nullptr);
    });
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    pinger.join();
    double tripSec = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("posted round trips (worker -> window -> worker): %.0f round trips/s\n",
                kTrips / tripSec);
    WinDestroyWindow(frame);
}

// Baseline: the same ping-pong with Qt's queued events and a condition variable.
class Echo : public QObject {
  public:
    std::mutex m;
    std::condition_variable cv;
    long answered = 0;
    // Runs on the thread that created the Echo, the one calling processEvents. Other event types,
    // such as the closing None, go to the base class and are not counted.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        std::lock_guard lock(m);
        ++answered;
        cv.notify_one();
        return true;
    }
};

void qtBaseline() {
    constexpr long kTrips = 100000;
    Echo echo;
    std::atomic<bool> done{false};
    auto t0 = Clock::now();
    std::thread pinger([&] {
        for (long i = 0; i < kTrips; ++i) {
            QCoreApplication::postEvent(&echo, new QEvent(QEvent::User));
            std::unique_lock lock(echo.m);
            // The answer may arrive before the lock is taken. The predicate covers that: for i = 0
            // it passes once answered is 1, whether the notify came before or during the wait.
            echo.cv.wait(lock, [&] { return echo.answered > i; });
        }
        done = true;
        // Wakes the loop, which may be asleep in WaitForMoreEvents. done is set first, so that the
        // loop sees it when it tests again.
        QCoreApplication::postEvent(&echo, new QEvent(QEvent::None));
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pinger.join();
    double sec = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("baseline Qt queued events round trips: %.0f round trips/s\n", kTrips / sec);
}

}  // namespace

int main(int, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string dir = argv[0];
    // Keeps the trailing slash: "build/bench_window" gives "build/". With no slash, npos + 1 wraps
    // to 0 and dir is empty, so the program is looked for in the current directory.
    dir = dir.substr(0, dir.rfind('/') + 1);
    std::string program = dir + "window_first_paint";
    std::vector<double> ours, qt;
    // Both variants alternate, so a change in machine load falls on both. The forks also come
    // before this process sets up its own windows and threads.
    for (int i = 0; i < 15; ++i) {
        ours.push_back(runOnce(program, false));
        qt.push_back(runOnce(program, true));
    }
    double a = median(ours), b = median(qt);
    std::printf(
        "start-up to first paint (frame, menu, list box of 300 lines): %.1f ms median of 15; Qt "
        "alone %.1f ms; "
        "ratio %.2f\n",
        a, b, b > 0 ? a / b : 0);
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    messageRates(hab);
    qtBaseline();
    return 0;
}
