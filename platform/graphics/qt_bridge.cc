// The Qt bridge: painter spaces, widget device contexts, colours and images.
#include "platform/graphics/qt_bridge.h"

#include "platform/graphics/engine.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QWidget>

using namespace gfx;

// Connects the engine's handles to Qt objects that the caller owns. A painter space borrows a
// QPainter, which must stay alive until it is replaced through GpiSetPainterPS or the space is
// destroyed. A widget context refers to a QWidget and passes repaint requests on to it. Access to
// spaces and contexts happens under the engine lock, and calls made for the wrong kind of handle
// change nothing.
HPS GpiCreatePainterPS(QPainter* painter, LONG widthPels, LONG heightPels) {
    Guard g(engineLock());
    const HPS hps = createSpace(SpaceKind::Painter, NULLHANDLE, widthPels, heightPels);
    findPS(hps)->externalPainter = painter;
    return hps;
}

void GpiDestroyPainterPS(HPS hps) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (ps && ps->kind == SpaceKind::Painter) GpiDestroyPS(hps);
}

// The source is called by GpiQueryPel with the engine lock held, so it should not wait for another
// thread that needs the engine. An empty function goes back to reading the painter's image.
BOOL GpiSetPelSource(HPS hps, PelSource source) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || ps->kind != SpaceKind::Painter) return FALSE;
    ps->pelSource = std::move(source);
    return TRUE;
}

QPainter* GpiQueryPainter(HPS hps) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    return ps && ps->kind == SpaceKind::Painter ? ps->externalPainter : nullptr;
}

// Swaps the painter and keeps the attributes. The size changes with it because toQt flips y by the
// height.
BOOL GpiSetPainterPS(HPS hps, QPainter* painter, LONG widthPels, LONG heightPels) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || ps->kind != SpaceKind::Painter) return FALSE;
    ps->externalPainter = painter;
    ps->width = widthPels;
    ps->height = heightPels;
    return TRUE;
}

QColor GpiColorFromIndex(HPS hps, LONG index) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return QColor::fromRgb(defaultColor(index));
    // An index the space cannot resolve falls back to the default palette, so a caller gets a
    // colour even then.
    return QColor::fromRgb(resolveColor(*ps, index, true).value_or(defaultColor(index)));
}

QRect GpiQtRect(const RECTL& rect, LONG heightPels) {
    // The right and top edges are exclusive, so no -1 is needed: at height 100, y from 20 to 50
    // gives top 50 and height 30.
    return QRect(rect.xLeft, heightPels - rect.yTop, rect.xRight - rect.xLeft,
                 rect.yTop - rect.yBottom);
}

HDC GpiCreateWidgetDC(QWidget* widget) {
    Guard g(engineLock());
    auto dc = std::make_unique<DeviceContext>();
    dc->type = OD_WINDOW_INTERNAL;
    dc->widget = widget;
    return addDC(std::move(dc));
}

QWidget* GpiQueryWidget(HDC hdc) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    return dc && dc->type == OD_WINDOW_INTERNAL ? dc->widget.data() : nullptr;
}

void GpiDestroyWidgetDC(HDC hdc) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    if (!dc || dc->type != OD_WINDOW_INTERNAL) return;
    // Clears the link from the space first, otherwise GpiQueryDevice would go on returning a
    // handle that no longer exists.
    if (PresentationSpace* ps = findPS(dc->associated)) ps->hdc = NULLHANDLE;
    takeDC(hdc);
}

QImage GpiBitmapToImage(HBITMAP hbm) {
    Guard g(engineLock());
    Bitmap* bm = findBitmap(hbm);
    // A deep copy, so later drawing on the bitmap does not reach the image once the lock is
    // released.
    return bm ? bm->readSurface().copy() : QImage();
}

HBITMAP GpiBitmapFromImage(const QImage& image) {
    if (image.isNull()) return NULLHANDLE;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER2 h{};
    // 16 bytes cover the header up to and including cBitCount; the later fields are not supplied.
    h.cbFix = 16;
    h.cx = static_cast<ULONG>(rgb.width());
    h.cy = static_cast<ULONG>(rgb.height());
    h.cPlanes = 1;
    h.cBitCount = 24;
    // The stride may be longer than 3 * cx; the buffer starts zeroed, so any padding is zero.
    const ULONG line = BitmapLineBytes(24, h.cx);
    std::vector<BYTE> bits(static_cast<size_t>(line) * h.cy, 0);
    for (ULONG row = 0; row < h.cy; ++row) {
        const auto* in =
            reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(h.cy - 1 - row)));
        BYTE* out = bits.data() + static_cast<size_t>(row) * line;
        for (ULONG x = 0; x < h.cx; ++x) {
            out[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            out[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    auto info = std::make_unique<BITMAPINFO2>();
    *info = BITMAPINFO2{};
    info->cbFix = 16;
    info->cx = h.cx;
    info->cy = h.cy;
    info->cPlanes = 1;
    info->cBitCount = 24;
    return GpiCreateBitmap(NULLHANDLE, &h, CBM_INIT, bits.data(), info.get());
}

QFont GpiDefaultFont() {
    return defaultFont();
}

HPS GpiQueryAssociatedPS(HDC hdc) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    return dc ? dc->associated : NULLHANDLE;
}

namespace {

QFont fixedFont(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

QSize cellOf(int pixelSize) {
    const QFontMetrics fm(fixedFont(pixelSize));
    return QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height());
}

}  // namespace

std::vector<QSize> GpiFixedCellSizes() {
    // Measured once and then reused. Neighbouring pixel sizes with the same cell are listed once.
    static const std::vector<QSize> sizes = [] {
        std::vector<QSize> out;
        for (int px = 8; px <= 28 && out.size() < 16; px += 2) {
            const QSize c = cellOf(px);
            if (out.empty() || out.back() != c) out.push_back(c);
        }
        return out;
    }();
    return sizes;
}

QFont GpiFixedCellFont(const QSize& cell) {
    // Tries the same pixel sizes as GpiFixedCellSizes, so a cell from that list finds its font;
    // keep the two loops in step.
    for (int px = 8; px <= 28; px += 2)
        if (cellOf(px) == cell) return fixedFont(px);
    // For a foreign cell the size is estimated at three quarters of its height, so height 40 gives
    // 30, with 6 as the minimum.
    return fixedFont(std::max(6, cell.height() * 3 / 4));
}

void GpiSetWidgetDCInvalidate(HDC hdc, std::function<void()> invalidate) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    if (dc && dc->type == OD_WINDOW_INTERNAL) dc->invalidate = std::move(invalidate);
}

void GpiInvalidateWidgetDC(HDC hdc) {
    // The hook and widget are copied under the lock and used after it is released, so the hook may
    // call back into the engine or replace itself.
    std::function<void()> hook;
    QPointer<QWidget> widget;
    {
        Guard g(engineLock());
        DeviceContext* dc = findDC(hdc);
        if (!dc || dc->type != OD_WINDOW_INTERNAL) return;
        hook = dc->invalidate;
        widget = dc->widget;
    }
    if (hook) {
        hook();
    } else if (widget) {
        // Queued so that update() runs on the widget's own thread. The QPointer is tested again
        // because the widget may be gone by then.
        QMetaObject::invokeMethod(
            widget.data(),
            [widget] {
                if (widget) widget->update();
            },
            Qt::QueuedConnection);
    }
}
