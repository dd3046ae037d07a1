// Bitmaps from module resources: an image file or XPM rows, decoded by Qt and
// stored as a 24-bit bitmap.
#include <QImage>

#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/resources.h"

HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG cx, LONG cy) {
    const RESOURCE* r = nullptr;
    if (ResFind(hmod, RT_BITMAP, id, &r) != NO_ERROR || cx < 0 || cy < 0) return GPI_ERROR;
    QImage image;
    if (r->form == RF_XPM)
        image = QImage(static_cast<const char* const*>(r->data));
    else if (r->form == RF_BYTES)
        image.loadFromData(static_cast<const uchar*>(r->data), static_cast<int>(r->size));
    if (image.isNull()) return GPI_ERROR;
    if (cx > 0 && cy > 0) image = image.scaled(cx, cy);
    image = image.convertToFormat(QImage::Format_RGB888);

    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = static_cast<ULONG>(image.width());
    header.cy = static_cast<ULONG>(image.height());
    header.cPlanes = 1;
    header.cBitCount = 24;
    const ULONG line = BitmapLineBytes(24, header.cx);
    std::vector<BYTE> bits(static_cast<std::size_t>(line) * header.cy);
    for (ULONG y = 0; y < header.cy; ++y) {  // rows bottom-up, blue first
        const uchar* row = image.constScanLine(static_cast<int>(header.cy - 1 - y));
        BYTE* out = bits.data() + static_cast<std::size_t>(y) * line;
        for (ULONG x = 0; x < header.cx; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    BITMAPINFO2 info{};
    info.cbFix = 16;
    info.cx = header.cx;
    info.cy = header.cy;
    info.cPlanes = 1;
    info.cBitCount = 24;
    return GpiCreateBitmap(hps, &header, CBM_INIT, bits.data(), &info);
}
