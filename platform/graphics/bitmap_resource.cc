// Bitmaps from module resources: an image file or XPM rows, decoded by Qt and
// stored as a 24-bit bitmap.
#include <QImage>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/qt_bridge.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/resources.h"

HBITMAP GpiLoadBitmap(HPS, HMODULE hmod, ULONG id, LONG cx, LONG cy) {
    const RESOURCE* r = nullptr;
    if (ResFind(hmod, RT_BITMAP, id, &r) != NO_ERROR || cx < 0 || cy < 0) return GPI_ERROR;
    QImage image;
    if (r->form == RF_XPM)
        image = QImage(static_cast<const char* const*>(r->data));
    else if (r->form == RF_BYTES)
        image.loadFromData(static_cast<const uchar*>(r->data), static_cast<int>(r->size));
    if (image.isNull()) return GPI_ERROR;
    if (cx > 0 && cy > 0) image = image.scaled(cx, cy);
    return GpiBitmapFromImage(image);
}
