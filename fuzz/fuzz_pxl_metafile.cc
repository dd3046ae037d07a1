// The metafile reader of the handler library on any bytes: recognised
// files are measured, scaled and drawn as a load does.
#include "fuzz/pxl_format_fuzz.h"
#include "imaging/handlers/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartHandlerFuzzing();
    const int fd = FileOf(data, size);
    if (fd < 0) return 0;
    if (MetafileRecognize(nullptr, static_cast<HFILE>(fd))) {
        lseek(fd, 0, SEEK_SET);
        Drop(MetafileLoad(nullptr, static_cast<HFILE>(fd), nullptr));
    }
    close(fd);
    return 0;
}
