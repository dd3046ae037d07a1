// murmur [QUEUE name]: the debug-output console.
#include "console/murmur/command_line.h"
#include "console/murmur/console_window.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/win.h"

namespace {

constexpr const char* kUsage =
    "usage: murmur [QUEUE NAME]\n"
    "The debug-output console: shows, and optionally logs, the lines that programs\n"
    "send with the console's client call, murmurcat or the murmurprintf library.\n"
    "  QUEUE NAME  read the queue NAME (at most 8 characters) instead of \"MURMUR32\"\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "Settings live in the user profile, application \"Murmur32\".\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more means the option was answered here and is the exit code; a negative
    // one lets the console start.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "murmur", kUsage); rc >= 0)
        return rc;
    murmur::QueueChoice queue = murmur::ParseCommandLine(argc, argv);
    HAB hab = WinInitialize(0);
    // ConsoleCreate needs this thread's message queue, so it comes first.
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (murmur::ConsoleCreate(queue) == 0) return 1;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // Runs after the message loop has ended but before the message queue goes, because the frame
    // belongs to that queue; the exit code is kept across the teardown.
    int code = murmur::ConsoleDestroy();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
