// quillmon [device] [output file]: the text-to-PostScript printer monitor.
#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/win.h"
#include "printmon/quillmon/monitor_window.h"

namespace {

// Answers the standard options, parses the command line, starts the monitor and logo threads, and
// only then brings up the window system and runs the message loop until it ends. A bad command
// line exits with 2; a thread or window that cannot be made exits with 1.
constexpr const char* kUsage =
    "usage: quillmon [DEVICE] [OUTPUT-FILE]\n"
    "Monitors the printer port DEVICE (LPT1, LPT2 or LPT3; default LPT1): print jobs\n"
    "of plain text become PostScript on their way to the port's device, PostScript\n"
    "jobs pass unchanged. With OUTPUT-FILE the jobs go to that file instead of the\n"
    "printer (it holds the last job). The window's menu sets fonts, paper, margins,\n"
    "pages per sheet and margin texts; settings live in the user profile,\n"
    "application \"QUILLMON\".\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A negative result means that no standard option was answered; zero or more is the exit code,
    // returned before any thread or window exists.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "quillmon", kUsage); rc >= 0)
        return rc;
    const quill::CommandLine cmd = quill::ParseCommandLine(argc, argv);
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "%s\n", cmd.error.c_str());
        return 2;
    }
    quill::Quillmon& q = quill::App();
    quill::PrepareMonitor(q, cmd);
    // PrepareMonitor has to come first: MonitorThread uses q.job and q.ctx as soon as it runs.
    if (quill::StartThreads(q) != NO_ERROR) return 1;
    q.hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(q.hab, 0);
    quill::RegisterQuillmonClass(q.hab);
    if (!quill::CreateQuillmonWindow(q)) return 1;
    QMSG msg;
    while (WinGetMsg(q.hab, &msg, 0, 0, 0)) WinDispatchMsg(q.hab, &msg);
    quill::DestroyQuillmonWindow(q);
    WinDestroyMsgQueue(hmq);
    WinTerminate(q.hab);
    return 0;
}
