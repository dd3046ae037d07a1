// The GIF reader of the handler library on any bytes.
#include "fuzz/pxl_format_fuzz.h"
#include "imaging/handlers/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartHandlerFuzzing();
    static HPOOL pool = [] {
        HPOOL p = nullptr;
        PoolCreate(nullptr, &p);
        return p;
    }();
    FileReader in(data, size);
    Drop(LoadGif(0, in, pool));
    return 0;
}
