// Bit transfers between presentation spaces: straight copies and stretches.
// Stretching samples source pel (x * sw / tw, y * sh / th) for target pel
// (x, y), so shrinking eliminates whole rows and columns.
#include "platform/graphics/engine.h"

namespace gfx {
namespace {

// Carries out both bit transfer calls. Each entry point takes the engine lock, resolves its source
// to a window image or a bitmap, and hands over to transfer, which checks the arguments, then
// records the operation or paints it. Operations that use no source become a filled rectangle; the
// others draw a copy of the source, which sample stretches pel by pel unless the target is a
// printer. Platform coordinates run upwards and Qt's run downwards, so rows are flipped along the
// way.
bool needsSource(LONG rop) {
    return rop == ROP_SRCCOPY || rop == ROP_SRCPAINT || rop == ROP_SRCAND || rop == ROP_SRCINVERT ||
           rop == ROP_NOTSRCCOPY;
}

bool knownRop(LONG rop) {
    return needsSource(rop) || rop == ROP_DSTINVERT || rop == ROP_ZERO || rop == ROP_ONE ||
           rop == ROP_PATCOPY;
}

// Maps a raster operation to Qt's composition mode. ROP_SRCCOPY, ROP_ZERO, ROP_ONE and ROP_PATCOPY
// share the default: they simply replace the target, and for the last three transfer picks the
// fill colour.
QPainter::CompositionMode modeOf(LONG rop) {
    switch (rop) {
        case ROP_SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        case ROP_SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case ROP_SRCINVERT:
            return QPainter::RasterOp_SourceXorDestination;
        case ROP_NOTSRCCOPY:
            return QPainter::RasterOp_NotSource;
        case ROP_DSTINVERT:
            return QPainter::RasterOp_NotDestination;
        default:
            return QPainter::CompositionMode_Source;
    }
}

// Source region in platform pels: lower left (x, y), width and height (wide
// enough for any two LONG corners).
struct Region {
    std::int64_t x, y, w, h;
};

// The part `shown` (Qt coordinates, y down) of the image of a source region
// stretched onto the target rectangle dst, by row/column elimination or
// repetition. Only the shown part is sampled: dst may be far larger.
QImage sample(const QImage& src, const Region& s, const QRect& dst, const QRect& shown) {
    const int tw = dst.width(), th = dst.height();
    QImage out(shown.width(), shown.height(), QImage::Format_RGB32);
    // Target pels whose source lies outside the image stay black; rows skipped below rely on this
    // fill.
    out.fill(Qt::black);
    const std::int64_t sh = src.height();
    std::vector<std::int64_t> cols(static_cast<size_t>(shown.width()));
    for (int i = 0; i < shown.width(); ++i) {
        const std::int64_t x = shown.left() - dst.left() + i;
        // Columns are worked out once and reused for each row. Multiplying before dividing keeps
        // the ratio: 8 source columns on 4 target columns read 0, 2, 4, 6, and 4 on 8 read 0, 0,
        // 1, 1, 2, 2, 3, 3.
        cols[static_cast<size_t>(i)] = s.x + x * s.w / tw;
    }
    for (int j = 0; j < shown.height(); ++j) {
        const std::int64_t ty = dst.bottom() - (shown.top() + j);  // rows up from the bottom
        const std::int64_t qy = sh - 1 - (s.y + ty * s.h / th);
        if (qy < 0 || qy >= sh) continue;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(j));
        // Reads the line as QRgb values, so src must be in a 32-bit format.
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(static_cast<int>(qy)));
        for (int i = 0; i < shown.width(); ++i) {
            const std::int64_t sx = cols[static_cast<size_t>(i)];
            line[i] = (sx >= 0 && sx < src.width()) ? row[sx] : 0xFF000000u;
        }
    }
    return out;
}

LONG transfer(HPS target, const QImage* srcImage, Bitmap* srcBitmap, LONG count,
              const POINTL* points, LONG rop, ULONG options) {
    PresentationSpace* ps = findPS(target);
    if (!ps || !points || (count != 3 && count != 4) || !knownRop(rop)) return GPI_ERROR;
    if (needsSource(rop) && !srcImage && !srcBitmap) return GPI_ERROR;
    // Accepts the target corners in either order. Both are included, hence the + 1 below: x from
    // 10 to 19 is 10 pels wide. Widening before the subtraction keeps extreme LONG corners from
    // overflowing.
    const POINTL t0{std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y)};
    const POINTL t1{std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y)};
    Region s{points[2].x, points[2].y, std::int64_t(t1.x) - t0.x + 1,
             std::int64_t(t1.y) - t0.y + 1};
    if (count == 4) {
        // The source's upper right is exclusive, so no + 1 here: 0 to 10 is 10 pels. Unlike the
        // target, the source corners must come in order; an empty or reversed rectangle is an
        // error.
        s.w = std::int64_t(points[3].x) - points[2].x;
        s.h = std::int64_t(points[3].y) - points[2].y;
        if (s.w <= 0 || s.h <= 0) return GPI_ERROR;
    }
    // Comes before the recording and display exits, so the target rectangle is accumulated even if
    // nothing is painted.
    accumulate(*ps, t0, t1);
    if (recording(*ps)) {
        if (!needsSource(rop)) return GPI_OK;  // only source transfers are recorded
        if (srcBitmap) {
            recordBlit(*ps, count, points, rop, options, *srcBitmap);
            return GPI_OK;
        }
        // A window source: record its pels as a bitmap.
        Bitmap tmp;
        tmp.cx = static_cast<ULONG>(srcImage->width());
        tmp.cy = static_cast<ULONG>(srcImage->height());
        tmp.bitCount = 24;
        // Zeroed up front, so padding bytes at the end of each row are 0.
        tmp.bits.assign(static_cast<size_t>(tmp.lineBytes()) * tmp.cy, 0);
        for (ULONG row = 0; row < tmp.cy; ++row) {
            const auto* in = reinterpret_cast<const QRgb*>(
                srcImage->constScanLine(static_cast<int>(tmp.cy - 1 - row)));
            BYTE* out = tmp.bits.data() + static_cast<size_t>(row) * tmp.lineBytes();
            for (ULONG x = 0; x < tmp.cx; ++x) {
                out[3 * x] = static_cast<BYTE>(qBlue(in[x]));
                out[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
                out[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
            }
        }
        // tmp ends with this block, so recordBlit must take what it needs before it returns.
        recordBlit(*ps, count, points, rop, options, tmp);
        return GPI_OK;
    }
    // A space without display output still reports success.
    if (!ps->display) return GPI_OK;
    const QImage* src = srcImage;
    QImage own;
    if (!src && srcBitmap) src = &srcBitmap->readSurface();
    // Copy out first: the source may be the target's own surface.
    if (src) own = src->copy();
    QPainter* p = spacePainter(*ps);
    if (!p) return GPI_OK;
    // The upper left corner in platform terms pairs the smallest x with the largest y. QRect built
    // from two points includes both, matching the inclusive target rectangle.
    const QPoint q0 = toQt(*ps, POINTL{t0.x, t1.y});
    const QPoint q1 = toQt(*ps, POINTL{t1.x, t0.y});
    const QRect dst(QPoint(std::min(q0.x(), q1.x()), std::min(q0.y(), q1.y())),
                    QPoint(std::max(q0.x(), q1.x()), std::max(q0.y(), q1.y())));
    p->save();
    // dst is already in device coordinates, so a transform left on the painter would apply twice.
    // The save and restore around this block keep these settings from leaking into later drawing.
    p->resetTransform();
    p->setClipping(false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setCompositionMode(modeOf(rop));
    if (!needsSource(rop)) {
        QColor fill = Qt::black;
        if (rop == ROP_ONE) fill = Qt::white;
        if (rop == ROP_PATCOPY)
            fill = QColor::fromRgb(resolveColor(*ps, ps->color, true).value_or(0xFF000000u));
        // The inverting mode looks only at the target, so this colour does not affect the result.
        // ROP_ZERO keeps the initial black.
        if (rop == ROP_DSTINVERT) fill = Qt::white;
        p->fillRect(dst, fill);
    } else if (ps->kind == SpaceKind::Printer) {
        // Vector devices scale the region themselves.
        const QRectF from(double(s.x), double(own.height() - (s.y + s.h)), double(s.w),
                          double(s.h));
        // The region's top is measured from the image's upper edge: height 100, s.y 10 and s.h 20
        // put it at 70.
        p->drawImage(QRectF(dst), own, from);
    } else if (const QRect shown =
                   dst.intersected(QRect(0, 0, p->device()->width(), p->device()->height()));
               !shown.isEmpty()) {
        // sample has already stretched the pels, so this draws one to one. A target 10000 pels
        // wide on an 800-pel device samples at most 800 columns.
        p->drawImage(shown.topLeft(), sample(own, s, dst, shown));
    }
    p->restore();
    return GPI_OK;
}

}  // namespace
}  // namespace gfx

using namespace gfx;

LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options) {
    Guard g(engineLock());
    const QImage* image = nullptr;
    Bitmap* bitmap = nullptr;
    // The source handle is looked up only when the operation reads it, so a plain fill works with
    // any value there.
    if (needsSource(rop)) {
        PresentationSpace* src = findPS(source);
        if (!src) return GPI_ERROR;
        if (src->kind == SpaceKind::Memory) {
            // A memory space is read through its selected bitmap; if none is found, the check
            // below returns GPI_ERROR.
            bitmap = findBitmap(src->bitmap);
        } else {
            image = spaceImage(*src);
        }
        if (!bitmap && !image) return GPI_ERROR;
    }
    // The lock is still held here, covering the use of the pointers found above.
    return transfer(target, image, bitmap, count, points, rop, options);
}

LONG GpiWCBitBlt(HPS target, HBITMAP source, LONG count, const POINTL* points, LONG rop,
                 ULONG options) {
    Guard g(engineLock());
    Bitmap* bitmap = findBitmap(source);
    // A missing bitmap matters only to operations that read the source; for the others transfer
    // accepts null.
    if (needsSource(rop) && !bitmap) return GPI_ERROR;
    return transfer(target, nullptr, bitmap, count, points, rop, options);
}
