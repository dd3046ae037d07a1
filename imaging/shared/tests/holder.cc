// Holds imaging objects in a process of its own for the cross-process tests:
//   pxl_shared_holder pools N     creates N memory pools
//   pxl_shared_holder file PATH   opens PATH as a buffered text file
//   pxl_shared_holder exclusive PATH  opens PATH denying others reading and writing
// prints "ready" (or the failing step) and waits until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/shared/file_library.h"
#include "imaging/shared/pool.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string cmd = argv[1];
    if (cmd == "pools") {
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            HPOOL pool;
            if (USHORT rc = PoolCreate(nullptr, &pool); rc != 0) {
                std::printf("pool %d failed %u\n", i, rc);
                std::fflush(stdout);
                return 1;
            }
        }
    } else if (cmd == "file") {
        HBFILE file;
        if (USHORT rc = FilOpen(argv[2], FILMODE_READWRITE, &file); rc != 0) {
            std::printf("open failed %u\n", rc);
            std::fflush(stdout);
            return 1;
        }
    } else if (cmd == "exclusive") {
        HFILE file;
        ULONG action;
        if (APIRET rc = DosOpen(argv[2], &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
            rc != 0) {
            std::printf("open failed %u\n", rc);
            std::fflush(stdout);
            return 1;
        }
    } else {
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
