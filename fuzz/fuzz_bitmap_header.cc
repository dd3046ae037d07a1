// Bitmap information headers (12-byte and long forms) with colour tables, and
// the bits behind them used to create a bitmap.
#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto info = std::make_unique<BITMAPINFO2>();
    const size_t used = BmpReadInfo(data, size, info.get());
    if (used == 0) return 0;
    if (info->cx > 512 || info->cy > 512 || info->cx == 0 || info->cy == 0) return 0;
    const size_t need = size_t(BitmapLineBytes(info->cBitCount, info->cx)) * info->cy;
    if (size - used < need) return 0;
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16;
    h.cx = info->cx;
    h.cy = info->cy;
    h.cPlanes = 1;
    h.cBitCount = info->cBitCount;
    HBITMAP hbm = GpiCreateBitmap(NULLHANDLE, &h, CBM_INIT, data + used, info.get());
    if (hbm) GpiDeleteBitmap(hbm);
    std::vector<BYTE> out;
    BmpWriteInfo12(*info, &out);
    BmpWriteInfo2(*info, 40, &out);
    return 0;
}
