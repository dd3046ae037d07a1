// Helper process for the file-service tests. Commands:
//   open PATH ACCESS SHARE REPLYFD HOLDFD  open, write "rc\n" to REPLYFD, keep
//                                          the file open until HOLDFD ends
//   copy SRC DST                           DosCopy replacing; exit code = status
//   args ...                               print each argument on a line
//   write TEXT                             DosWrite TEXT to handle 1
//   exit N                                 exit with N
//   hold                                   read handle 0 until it ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    std::string cmd = argv[1];
    if (cmd == "open" && argc == 7) {
        HFILE f = 0;
        ULONG action = 0;
        ULONG mode = std::strtoul(argv[3], nullptr, 0) | std::strtoul(argv[4], nullptr, 0);
        APIRET rc = DosOpen(argv[2], &f, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, mode, nullptr);
        std::string reply = std::to_string(rc) + "\n";
        ULONG done;
        DosWrite(std::strtoul(argv[5], nullptr, 0), reply.data(), static_cast<ULONG>(reply.size()),
                 &done);
        char c;
        while (DosRead(std::strtoul(argv[6], nullptr, 0), &c, 1, &done) == NO_ERROR && done == 1) {
        }
        return 0;
    }
    if (cmd == "copy" && argc == 4)
        return static_cast<int>(DosCopy(argv[2], argv[3], DCPY_EXISTING));
    if (cmd == "args") {
        for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
        return 0;
    }
    if (cmd == "write" && argc == 3) {
        ULONG done;
        return static_cast<int>(
            DosWrite(1, argv[2], static_cast<ULONG>(std::strlen(argv[2])), &done));
    }
    if (cmd == "exit" && argc == 3) return std::atoi(argv[2]);
    if (cmd == "hold") {
        char c;
        ULONG done;
        while (DosRead(0, &c, 1, &done) == NO_ERROR && done == 1) {
        }
        return 0;
    }
    return 100;
}
