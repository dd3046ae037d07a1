// The bitmap readers of the handler library (1.1, 1.2 arrays, 2.0 and
// Windows 3.0 with run-length bits) on any bytes: each format that
// recognises them loads them, as the imaging library would.
#include "fuzz/pxl_format_fuzz.h"
#include "imaging/handlers/formats.h"

namespace {

void Try(int fd, BOOL (*recognize)(HFORMAT, HFILE), HBITMAP (*load)(HFORMAT, HFILE, PVOID)) {
    lseek(fd, 0, SEEK_SET);
    if (!recognize(nullptr, static_cast<HFILE>(fd))) return;
    lseek(fd, 0, SEEK_SET);
    Drop(load(nullptr, static_cast<HFILE>(fd), nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartHandlerFuzzing();
    const int fd = FileOf(data, size);
    if (fd < 0) return 0;
    Try(fd, Bmp11Recognize, Bmp11Load);
    Try(fd, Bmp12Recognize, Bmp12Load);
    Try(fd, Bmp20Recognize, Bmp20Load);
    close(fd);
    return 0;
}
