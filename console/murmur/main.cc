// murmur [QUEUE name]: the debug-output console.
#include "console/murmur/command_line.h"
#include "console/murmur/console_window.h"
#include "platform/window/win.h"

int main(int argc, char** argv) {
    murmur::QueueChoice queue = murmur::ParseCommandLine(argc, argv);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (murmur::ConsoleCreate(queue) == 0) return 1;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    int code = murmur::ConsoleDestroy();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
