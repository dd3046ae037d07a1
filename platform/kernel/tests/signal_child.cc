// A program with handlers for Ctrl-C and Ctrl-Break, run on a pseudo-terminal
// by the signal tests. Its main thread waits on a queue; each handler writes
// an element to it and acknowledges, so the main thread goes on. It prints
// what the main thread read and ends after a Ctrl-Break.
#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/signals.h"

namespace {

HQUEUE gQueue = 0;

void OnSignal(USHORT, USHORT number) {
    static char ctrlC[] = "ctrl-c";
    static char ctrlBreak[] = "ctrl-break";
    char* text = number == SIG_CTRLC ? ctrlC : ctrlBreak;
    DosWriteQueue(gQueue, number, static_cast<ULONG>(std::strlen(text) + 1), text, 0);
    DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACKNOWLEDGE, number);
}

}  // namespace

int main() {
    if (DosCreateQueue(&gQueue, QUE_FIFO, "\\QUEUES\\SIGNALCHILD") != NO_ERROR) return 2;
    PFNSIGHANDLER previous = OnSignal;
    USHORT previousAction = 99;
    if (DosSetSigHandler(OnSignal, &previous, &previousAction, SIGA_ACCEPT, SIG_CTRLC) !=
            NO_ERROR ||
        previous != nullptr || previousAction != SIGA_KILL)
        return 3;
    if (DosSetSigHandler(OnSignal, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLBREAK) != NO_ERROR)
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        REQUESTDATA request{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        if (DosReadQueue(gQueue, &request, &cb, &data, 0, DCWW_WAIT, &priority, 0) != NO_ERROR)
            return 4;
        std::printf("main read %s\n", static_cast<const char*>(data));
        std::fflush(stdout);
        if (request.ulData == SIG_CTRLBREAK) break;
    }
    std::printf("done\n");
    return 0;
}
