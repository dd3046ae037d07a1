// Files of any content read and changed through the imaging file library:
// the first byte picks the mode and the operations, the rest is the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "imaging/shared/file_library.h"

namespace {

// Writes each input to one file in a private directory, then reads, seeks and, in read-write mode,
// changes it through the file library. The directory is made once at start-up and removed at exit.
std::string gDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/fuzz-pxl-XXXXXX";
    gDir = ::mkdtemp(tmpl);
    ::mkdir((gDir + "/run").c_str(), 0700);
    ::setenv("TESSARO_RUNTIME_DIR", (gDir + "/run").c_str(), 1);
    // Registered after gDir was constructed, so it runs before that string is destroyed.
    std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const std::string path = gDir + "/f.txt";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // FilOpen.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    USHORT mode = (control & 1) ? FILMODE_READWRITE : FILMODE_READ;
    if (control & 2) mode |= FILMODE_BINARY;
    HBFILE f = nullptr;
    if (FilOpen(path.c_str(), mode, &f) != 0) return 0;
    char line[97];
    // Bits 2 to 4 give a limit of 1 to 85, within line's 97 bytes: control 0x1C gives 7 * 12 + 1 =
    // 85.
    while (FilReadLine(f, line, (control >> 2 & 7) * 12 + 1) > 0) {
    }
    FilSeek(f, FILE_BEGIN, static_cast<LONG>(size / 3));
    char chunk[300];
    FilRead(f, chunk, sizeof chunk);
    if ((control & 1) != 0) {
        // Starts 0 to 7 bytes before the end, so the write of up to 49 bytes can both overwrite
        // the tail and extend the file.
        FilSeek(f, FILE_END, -static_cast<LONG>(control >> 5));
        FilWrite(f, data + 1, static_cast<ULONG>((size - 1) % 50));
        FilSeek(f, FILE_BEGIN, 0);
        FilRead(f, chunk, sizeof chunk);
    }
    FILINFO info;
    FilQueryInfo(f, &info);
    FilClose(f);
    return 0;
}
