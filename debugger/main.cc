// vell MACRO [ARGS...]: runs a REXX macro under the debugger.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "debugger/dap/dap_main.h"
#include "debugger/engine/engine.h"
#include "debugger/engine/output_capture.h"
#include "debugger/engine/startup.h"
#include "debugger/engine/termination.h"
#include "debugger/windows/vell_windows.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kUsage =
    "usage: vell MACRO [ARGS...]\n"
    "       vell --dap\n"
    "Runs the REXX macro MACRO under the debugger in interactive trace, paused at\n"
    "its first clause. MACRO is found as typed, then along PATH (also with \".CMD\"\n"
    "added); ARGS reach the macro as one argument string.\n"
    "In the source window F9 (or Ctrl+click) sets or clears a breakpoint, F8 steps\n"
    "and F5 goes; the Windows menu brings up the watch and console windows.\n"
    "Settings live in the user profile, application \"VellDebug\".\n"
    "  --dap      be a debug adapter for an editor: the Debug Adapter Protocol on\n"
    "             standard input and output, no windows (the editor's launch\n"
    "             request names the macro)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

using namespace std::chrono_literals;

std::atomic<HWND> closeTarget{0};  // the source client, while the windows exist

// After Close: the macro has a moment to end (its files are then closed);
// meanwhile the windows answer its reads and reports.
void letTheMacroEnd(HAB hab, DebugSession& session) {
    auto deadline = std::chrono::steady_clock::now() + 2s;
    QMSG q;
    while (interpreterRunning(session) && std::chrono::steady_clock::now() < deadline) {
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE))
            if (q.msg != WM_QUIT) WinDispatchMsg(hab, &q);
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "vell", kUsage); rc >= 0)
        return rc;
    blockTerminationSignals();  // before any thread starts
    if (argc == 2 && std::string(argv[1]) == "--dap") runDebugAdapter();
    watchTerminationSignals(
        [](int n) {
            HWND to = closeTarget.load();
            return to && WinPostMsg(to, UM_CLOSE, MPFROMLONG(128 + n), nullptr);
        },
        3s);
    rlimit files{100, 100};
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) == 0 && current.rlim_cur < 100)
        setrlimit(RLIMIT_NOFILE, &files);
    detachTerminalInput();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);

    // The session, the link and the windows' record live until the process
    // ends: the interpreter and pipe-reader threads use them to the last.
    auto* session = new DebugSession;
    if (auto error = prepareSession(argc, argv, *session)) {
        showErrorBox(HWND_DESKTOP, error->c_str());
        return 0;
    }
    auto* ui = new VellUi;
    ui->session = session;
    if (!createVellWindows(hab, *ui)) {
        showErrorBox(HWND_DESKTOP, "Unable to create the debugger's windows.");
        return 0;
    }
    auto* link = new WindowLink(*ui);
    session->events.attach(link);
    closeTarget = ui->source.client;

    captureOutput(*session, 1, STREAM_STDOUT);
    captureOutput(*session, 2, STREAM_STDERR);
    startInterpreter(*session);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);

    closeVellWindows(*ui, ui->exitCode);  // also when the loop ended otherwise
    letTheMacroEnd(hab, *session);
    closeTarget = 0;
    link->close(hab);
    destroyVellWindows(*ui);
    WinDestroyMsgQueue(hmq);
    std::fflush(nullptr);
    _exit(ui->exitCode);
}
