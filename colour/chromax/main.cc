// chromax: the colour selector.
#include <cstdio>
#include <cstring>

#include "colour/chromax/chromax_window.h"
#include "platform/kernel/standard_options.h"

namespace {

constexpr const char* kUsage =
    "Usage: chromax\n"
    "Shows the colour under the mouse pointer anywhere on the desktop, four times a\n"
    "second, in the colour model chosen in the Options menu, with its names.\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more means the option was answered and is the exit code; a negative one
    // lets the program start.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "chromax", kUsage, "1.00");
        rc >= 0)
        return rc;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND frame = chromax::ChromaxStart(hab);
    if (frame == 0) return 1;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // The windows go before the message queue, and the queue before the anchor block, the reverse
    // of their creation.
    chromax::ChromaxEnd();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
