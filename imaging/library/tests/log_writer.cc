// Writes COUNT log entries of stream NAME through the library, then prints
// "done" (for the log's test of writers in several processes).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/shared/binding.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HAB hab = WinInitialize(0);
    HIAB instance = nullptr;
    if (PxlInitialize(hab, &instance) != 0xFF00F000u) return 1;
    HLOG log = PxlOpenLog(instance, argv[1]);
    if (log == nullptr) return 1;
    std::string text = std::string("entry of ") + argv[1];
    for (int i = 0, n = std::atoi(argv[2]); i < n; ++i)
        PxlWriteLog(log, text.data(), static_cast<USHORT>(text.size()), 0, 0);
    PxlCloseLog(log);
    PxlTerminate(instance);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
