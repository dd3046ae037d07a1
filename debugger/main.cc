// vell MACRO [ARGS...]: runs a REXX macro under the debugger.
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "debugger/engine/engine.h"
#include "debugger/engine/output_capture.h"
#include "debugger/engine/startup.h"
#include "debugger/windows/vell_windows.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kUsage =
    "usage: vell MACRO [ARGS...]\n"
    "Runs the REXX macro MACRO under the debugger in interactive trace, paused at\n"
    "its first clause. MACRO is found as typed, then along PATH (also with \".CMD\"\n"
    "added); ARGS reach the macro as one argument string.\n"
    "In the source window F9 (or Ctrl+click) sets or clears a breakpoint, F8 steps\n"
    "and F5 goes; the Windows menu brings up the watch and console windows.\n"
    "Settings live in the user profile, application \"VellDebug\".\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "vell", kUsage); rc >= 0)
        return rc;
    rlimit files{100, 100};
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) == 0 && current.rlim_cur < 100)
        setrlimit(RLIMIT_NOFILE, &files);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);

    auto* session = new DebugSession;  // lives until the process ends; the threads use it
    if (auto error = prepareSession(argc, argv, *session)) {
        showErrorBox(HWND_DESKTOP, error->c_str());
        return 0;
    }

    VellUi ui;
    ui.session = session;
    if (!createVellWindows(hab, ui)) {
        showErrorBox(HWND_DESKTOP, "Unable to create the debugger's windows.");
        return 0;
    }
    WindowLink link(ui);
    session->windows = &link;

    captureOutput(*session, 1, session->stdoutAttribute, STREAM_STDOUT);
    captureOutput(*session, 2, session->stderrAttribute, STREAM_STDERR);
    startInterpreter(*session);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);

    session->windows = nullptr;
    destroyVellWindows(ui);
    WinDestroyMsgQueue(hmq);
    // The interpreter thread is not waited for: it may be paused in the macro.
    std::fflush(nullptr);
    _exit(0);
}
