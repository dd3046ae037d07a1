// vell MACRO [ARGS...]: runs a REXX macro under the debugger.
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "debugger/engine/engine.h"
#include "debugger/engine/macro_file.h"
#include "debugger/engine/output_capture.h"
#include "debugger/windows/vell_windows.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
    rlimit files{100, 100};
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) == 0 && current.rlim_cur < 100)
        setrlimit(RLIMIT_NOFILE, &files);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);

    if (argc < 2 || std::string(argv[1]) == "?") {
        showErrorBox(HWND_DESKTOP, "Enter rexx program name and parameters to start.\n");
        return 0;
    }
    std::string name = argv[1];
    auto path = locateMacro(name);
    if (!path) {
        showErrorBox(HWND_DESKTOP, ("Unable to find rexx macro '" + name + "'.").c_str());
        return 0;
    }
    auto text = readMacro(*path);
    if (!text) {
        showErrorBox(HWND_DESKTOP, ("Error reading rexx macro '" + name + "'.").c_str());
        return 0;
    }

    auto* session = new DebugSession;  // lives until the process ends; the threads use it
    session->macroPath = *path;
    session->macroText = std::move(*text);
    if (argc > 2) {
        std::string args = argv[2];
        for (int i = 3; i < argc; ++i) args += std::string(" ") + argv[i];
        session->arguments = args;
    }
    session->stepFlag = 1;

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
