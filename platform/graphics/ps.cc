// Presentation spaces: creation, attributes, the default view matrix, draw
// control with boundary accumulation, and the drawing primitives. A primitive
// accumulates its bounds, is recorded on a metafile space, and otherwise paints
// through the space's painter (window, bitmap surface or printer page).
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/graphics/bytes.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/metafile_format.h"

namespace gfx {
namespace {

// Keeps the drawing state that lives behind a handle and carries it from call to call. Calls that
// need a space reach it through onSpace, which holds the engine lock from the lookup to the end of
// the work. Setters check a value, store it and record it; primitives read the stored attributes,
// map points with toDevice and toQt, and draw inside paint. The current position links the calls:
// GpiMove sets it, GpiLine and GpiCharStringAt advance it, and GpiBox uses it as a corner. This
// table owns the spaces and is built on first use.
HandleTable<PresentationSpace>& spaces() {
    static HandleTable<PresentationSpace> t(0x30000);
    return t;
}

// FIXED carries 16 fraction bits, so 0x18000 is 98304 / 65536 = 1.5. A 32-bit value fits a double
// exactly, so nothing is lost before the matrix arithmetic.
double fx(FIXED f) {
    return static_cast<double>(f) / 65536.0;
}

// The text position after a string, held at the ends of LONG.
LONG addClamped(LONG a, LONG b) {
    // The sum is formed in 64 bits because overflow of a signed LONG would be undefined; only the
    // result is brought back into range.
    const std::int64_t sum = std::int64_t(a) + b;
    return static_cast<LONG>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Rounds results to LONG and remembers whether one did not fit: the call then
// fails rather than hand back a wrapped or clipped number.
class Rounder {
  public:
    // Out-of-range results yield 0 and clear fits_, which never becomes true again. Callers can
    // therefore run a whole calculation and test fits() once, before they store anything.
    LONG operator()(double v) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The bounds are strict because lround takes halves away from zero: INT32_MAX + 0.5
        // would round to one past the range.
        if (!(v > INT32_MIN - 0.5 && v < INT32_MAX + 0.5)) {
            fits_ = false;
            return 0;
        }
        return static_cast<LONG>(std::lround(v));
    }
    bool fits() const { return fits_; }

  private:
    bool fits_ = true;
};

QColor qcolor(QRgb c) {
    return QColor::fromRgb(c | 0xFF000000u);
}

// Colour of the current attribute, or nothing for an unusable index.
std::optional<QRgb> foreground(const PresentationSpace& ps) {
    return resolveColor(ps, ps.color, true);
}

// FM_DEFAULT and FM_OVERPAINT both take the default branch. FM_LEAVEALONE has no mode here because
// paint returns before calling this.
void applyMix(QPainter* p, LONG mix) {
    switch (mix) {
        case FM_XOR:
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case FM_INVERT:
            p->setCompositionMode(QPainter::RasterOp_NotDestination);
            break;
        default:
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// Runs a paint step with the painter reset to pel coordinates and restored after.
template <typename F>
void paint(PresentationSpace& ps, F&& step) {
    // Switching the display off or leaving pels alone suppresses only the painting. Callers have
    // already updated the position and the bounds by now and still report success.
    if (!ps.display || ps.mix == FM_LEAVEALONE) return;
    QPainter* p = spacePainter(ps);
    // A space without a usable painter is skipped silently, so the primitive still returns GPI_OK.
    if (!p) return;
    p->save();
    // The steps pass coordinates from toQt, which already include the space's matrix and the y
    // flip. A transform left on the painter would be applied on top of them.
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    // Any clip set on the painter is lifted for the step; restore() brings it back along with the
    // pen, font and composition mode.
    p->setClipping(false);
    applyMix(p, ps.mix);
    step(p);
    p->restore();
}

// Inclusive device rectangle of two world corners, in Qt coordinates.
QRect qtRect(const PresentationSpace& ps, const POINTL& a, const POINTL& b) {
    // The corners may come in any order, and the y flip swaps top and bottom anyway, so they are
    // sorted after mapping. QRect's two-point constructor counts both corners in: x from 10 to 19
    // gives a width of 10.
    const QPoint qa = toQt(ps, a), qb = toQt(ps, b);
    return QRect(QPoint(std::min(qa.x(), qb.x()), std::min(qa.y(), qb.y())),
                 QPoint(std::max(qa.x(), qb.x()), std::max(qa.y(), qb.y())));
}

// LINETYPE_INVISIBLE would come out solid here, so GpiLine has to return before it asks for a pen.
QPen linePen(const PresentationSpace& ps, QRgb color) {
    QPen pen(qcolor(color));
    // Width 0 is Qt's cosmetic pen: one pel wide under any transform.
    pen.setWidth(0);
    pen.setCapStyle(Qt::SquareCap);
    switch (ps.lineType) {
        case LINETYPE_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case LINETYPE_SHORTDASH:
            pen.setStyle(Qt::DashLine);
            break;
        default:
            pen.setStyle(Qt::SolidLine);
    }
    return pen;
}

// Negative coordinates go out as their 32-bit two's complement pattern, x before y, eight bytes in
// all. Code that reads the orders back must keep the same layout.
void writePoint(ByteWriter& w, const POINTL& p) {
    w.le32(static_cast<ULONG>(p.x));
    w.le32(static_cast<ULONG>(p.y));
}

// Payload shared by the attribute setters whose order holds a single LONG, such as colour, mix and
// line type.
void recordLong(PresentationSpace& ps, BYTE op, LONG v) {
    ByteWriter w;
    w.le32(static_cast<ULONG>(v));
    recordOrder(ps, op, std::move(w.bytes()));
}

}  // namespace

// Gives a bare pointer into the table, or null for an unknown handle. Call it with the engine lock
// held and drop the pointer before releasing the lock, since another thread could then remove the
// space.
PresentationSpace* findPS(HPS hps) {
    return spaces().find(hps);
}

MATRIXLF identityMatrix() {
    MATRIXLF m{};
    m.fxM11 = MAKEFIXED(1, 0);
    m.fxM22 = MAKEFIXED(1, 0);
    // Unlike the scale elements, the third column holds plain LONG values, so one is written as 1
    // and not as MAKEFIXED(1, 0).
    m.lM33 = 1;
    return m;
}

// The third column is not compared, because toDevice does not use it and it cannot move a point.
bool matrixIsIdentity(const MATRIXLF& m) {
    return m.fxM11 == MAKEFIXED(1, 0) && m.fxM12 == 0 && m.fxM21 == 0 &&
           m.fxM22 == MAKEFIXED(1, 0) && m.lM31 == 0 && m.lM32 == 0;
}

// Returns the attributes, position, colour table, font and matrix to their defaults. The size,
// painter, draw controls and accumulated bounds are left as they were, so GpiResetPS does not
// empty the boundary.
void PresentationSpace::reset() {
    color = CLR_DEFAULT;
    backColor = CLR_DEFAULT;
    mix = FM_DEFAULT;
    backMix = BM_DEFAULT;
    lineType = LINETYPE_DEFAULT;
    position = POINTL{0, 0};
    rgbMode = false;
    colorTable.assign(16, 0);
    for (LONG i = 0; i < 16; ++i) colorTable[i] = defaultColor(i);
    font = defaultFont();
    // Scales the 13-pel default from 96 dpi to the space's resolution: at 300 dpi, 13 * 300 / 96
    // gives 40. fontResolution must therefore be set before this runs.
    font.setPixelSize(13 * fontResolution / 96);
    fixedFont = false;
    matrix = identityMatrix();
}

// Multiplies the point as a row vector: x' = x * M11 + y * M21 + M31. The result stays in doubles
// with y still pointing up; rounding and flipping are left to toQt.
QPointF toDevice(const PresentationSpace& ps, const POINTL& p) {
    const MATRIXLF& m = ps.matrix;
    return QPointF(p.x * fx(m.fxM11) + p.y * fx(m.fxM21) + m.lM31,
                   p.x * fx(m.fxM12) + p.y * fx(m.fxM22) + m.lM32);
}

// Rounds to whole pels and turns the upward y axis into Qt's downward one. With a height of 100,
// device y 0 becomes row 99 and y 99 becomes row 0.
QPoint toQt(const PresentationSpace& ps, const QPointF& device) {
    const auto pel = [](double v) {
        // The clamp comes before the cast because converting a double that does not fit an int is
        // undefined. Halves round upwards, for negative values as well.
        return static_cast<int>(std::clamp(std::floor(v + 0.5), -kPelLimit, kPelLimit));
    };
    // y is rounded before the flip so that halves go the same way as in device space: with height
    // 100, y 0.5 rounds to 1 and lands on row 98.
    return QPoint(pel(device.x()), pel(ps.height - 1.0 - std::floor(device.y() + 0.5)));
}

QPoint toQt(const PresentationSpace& ps, const POINTL& p) {
    return toQt(ps, toDevice(ps, p));
}

// Shortens a segment to the part inside the pel range, or returns false and leaves both ends alone
// if no part lies inside. The clamp in toQt would move each coordinate by itself and so change the
// slope of a long line.
bool clipToPelLimit(QPointF& a, QPointF& b) {
    // Liang-Barsky against the square of side 2 * kPelLimit.
    double t0 = 0, t1 = 1;
    // Both arrays are taken before any change to a or b; t runs from 0 at a to 1 at b.
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double from[2] = {a.x(), a.y()};
    for (int axis = 0; axis < 2; ++axis) {
        for (double edge : {-kPelLimit, kPelLimit}) {
            const double p = edge < 0 ? -d[axis] : d[axis];
            const double q = edge < 0 ? from[axis] - edge : edge - from[axis];
            // The segment runs parallel to this edge, so there is no crossing to compute: it is
            // either wholly outside or not limited by this edge.
            if (p == 0) {
                if (q < 0) return false;
                continue;
            }
            const double t = q / p;
            // A negative p means the segment enters at this edge and raises t0; a positive p means
            // it leaves and lowers t1. With limit L, a segment from x = -2L to 0 has p = -2L and q
            // = -L at the left edge, so t0 becomes 0.5 and the start moves to -L.
            if (p < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
    }
    // Entering after leaving means that the segment passes the square by.
    if (t0 > t1) return false;
    // Ends within the square stay exactly as they are.
    const QPointF start = a, span = b - a;
    if (t0 > 0) a = start + t0 * span;
    if (t1 < 1) b = start + t1 * span;
    return true;
}

// Bounds are gathered in world coordinates, before the matrix is applied, and both points count as
// inside.
void accumulate(PresentationSpace& ps, const POINTL& a, const POINTL& b) {
    if (!ps.boundary) return;
    const LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const LONG bo = std::min(a.y, b.y), t = std::max(a.y, b.y);
    // xLeft greater than xRight marks empty bounds. The first rectangle then replaces them, since
    // merging with the marker would pull its numbers into the result.
    if (ps.bounds.xLeft > ps.bounds.xRight) {
        ps.bounds = RECTL{l, bo, r, t};
    } else {
        ps.bounds.xLeft = std::min(ps.bounds.xLeft, l);
        ps.bounds.yBottom = std::min(ps.bounds.yBottom, bo);
        ps.bounds.xRight = std::max(ps.bounds.xRight, r);
        ps.bounds.yTop = std::max(ps.bounds.yTop, t);
    }
}

// Finds the painter for the kind of space, or null when there is nothing to draw on at the moment:
// an inactive external painter, no bitmap selected, or a kind without a painter.
QPainter* spacePainter(PresentationSpace& ps) {
    switch (ps.kind) {
        case SpaceKind::Painter:
            return ps.externalPainter && ps.externalPainter->isActive() ? ps.externalPainter
                                                                        : nullptr;
        case SpaceKind::Memory: {
            Bitmap* bm = findBitmap(ps.bitmap);
            return bm ? bm->painter() : nullptr;
        }
        case SpaceKind::Printer:
            return printerPainter(ps);
        default:
            return nullptr;
    }
}

// Gives an image whose pels can be read back, or null. A painter space qualifies only while it
// paints on a QImage; for other devices GpiQueryPel depends on the space's pelSource.
const QImage* spaceImage(PresentationSpace& ps) {
    switch (ps.kind) {
        case SpaceKind::Memory: {
            Bitmap* bm = findBitmap(ps.bitmap);
            return bm ? &bm->readSurface() : nullptr;
        }
        case SpaceKind::Painter:
            if (ps.externalPainter && ps.externalPainter->isActive() &&
                ps.externalPainter->device()->devType() == QInternal::Image)
                return static_cast<const QImage*>(ps.externalPainter->device());
            return nullptr;
        default:
            return nullptr;
    }
}

QFont defaultFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Creates a space; used by GpiCreatePS and the bridge.
HPS createSpace(SpaceKind kind, HDC hdc, LONG width, LONG height) {
    auto ps = std::make_unique<PresentationSpace>();
    ps->kind = kind;
    ps->hdc = hdc;
    ps->width = width;
    ps->height = height;
    // Only a device context with a print job changes the font resolution. This has to come before
    // reset(), which sizes the default font from it.
    if (DeviceContext* dc = findDC(hdc); dc && dc->job) ps->fontResolution = dc->job->dpi;
    ps->reset();
    return spaces().add(std::move(ps));
}

// Moves ownership of the space out of the table to the caller, who decides when it is destroyed.
std::unique_ptr<PresentationSpace> takeSpace(HPS hps) {
    return spaces().take(hps);
}

}  // namespace gfx

using namespace gfx;

namespace {

// Every call on a space runs under the engine lock on the space its handle
// names, or answers `failed` when the handle names none.
template <typename R, typename F>
R onSpace(HPS hps, R failed, F&& call) {
    // The lock is taken before the lookup and held through the call, so the space cannot vanish in
    // between. Some calls, such as GpiFillRect and GpiCharString, enter here again from inside, so
    // the lock has to allow the same thread to take it twice.
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    return ps ? static_cast<R>(call(*ps)) : failed;
}

}  // namespace

BOOL GpiSetColor(HPS hps, LONG color) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        // The colour is tested before it is stored or recorded, so a refused value changes neither
        // the space nor the metafile. The other attribute setters follow the same order.
        if (!resolveColor(ps, color, true)) return FALSE;
        ps.color = color;
        if (recording(ps)) recordLong(ps, MFO_SETCOLOR, color);
        return TRUE;
    });
}

LONG GpiQueryColor(HPS hps) {
    return onSpace(hps, CLR_ERROR, [](const PresentationSpace& ps) { return ps.color; });
}

BOOL GpiSetBackColor(HPS hps, LONG color) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!resolveColor(ps, color, false)) return FALSE;
        ps.backColor = color;
        if (recording(ps)) recordLong(ps, MFO_SETBACKCOLOR, color);
        return TRUE;
    });
}

LONG GpiQueryBackColor(HPS hps) {
    return onSpace(hps, CLR_ERROR, [](const PresentationSpace& ps) { return ps.backColor; });
}

BOOL GpiSetMix(HPS hps, LONG mix) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (mix != FM_DEFAULT && mix != FM_OVERPAINT && mix != FM_XOR && mix != FM_INVERT &&
            mix != FM_LEAVEALONE)
            return FALSE;
        ps.mix = mix;
        if (recording(ps)) recordLong(ps, MFO_SETMIX, mix);
        return TRUE;
    });
}

LONG GpiQueryMix(HPS hps) {
    return onSpace(hps, GPI_ERROR, [](const PresentationSpace& ps) { return ps.mix; });
}

BOOL GpiSetBackMix(HPS hps, LONG mix) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (mix != BM_DEFAULT && mix != BM_OVERPAINT && mix != BM_LEAVEALONE) return FALSE;
        ps.backMix = mix;
        if (recording(ps)) recordLong(ps, MFO_SETBACKMIX, mix);
        return TRUE;
    });
}

LONG GpiQueryBackMix(HPS hps) {
    return onSpace(hps, GPI_ERROR, [](const PresentationSpace& ps) { return ps.backMix; });
}

BOOL GpiSetLineType(HPS hps, LONG lineType) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        // The accepted types run from 0 to LINETYPE_INVISIBLE; linePen draws those without a
        // pattern of their own as solid lines.
        if (lineType < 0 || lineType > LINETYPE_INVISIBLE) return FALSE;
        ps.lineType = lineType;
        if (recording(ps)) recordLong(ps, MFO_SETLINETYPE, lineType);
        return TRUE;
    });
}

// Sets the start for the next line, box or string. Nothing is painted and the bounds do not grow.
BOOL GpiMove(HPS hps, const POINTL* point) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!point) return FALSE;
        ps.position = *point;
        if (recording(ps)) {
            ByteWriter w;
            writePoint(w, *point);
            recordOrder(ps, MFO_MOVE, std::move(w.bytes()));
        }
        return TRUE;
    });
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL point) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!point) return FALSE;
        *point = ps.position;
        return TRUE;
    });
}

// Draws from the current position to the point and leaves the position there, so successive calls
// join up.
LONG GpiLine(HPS hps, const POINTL* point) {
    return onSpace(hps, GPI_ERROR, [&](PresentationSpace& ps) {
        if (!point) return GPI_ERROR;
        const POINTL from = ps.position;
        // The position moves and the bounds grow before the line type or colour is looked at. An
        // invisible line therefore still counts for both.
        ps.position = *point;
        accumulate(ps, from, *point);
        if (recording(ps)) {
            ByteWriter w;
            writePoint(w, *point);
            recordOrder(ps, MFO_LINE, std::move(w.bytes()));
            // A metafile space stops here; the colour is not resolved while recording.
            return GPI_OK;
        }
        if (ps.lineType == LINETYPE_INVISIBLE) return GPI_OK;
        auto c = foreground(ps);
        if (!c) return GPI_ERROR;
        QPointF da = toDevice(ps, from), db = toDevice(ps, *point);
        // A line wholly outside the pel range is not an error, there is just nothing to draw.
        if (!clipToPelLimit(da, db)) return GPI_OK;
        paint(ps, [&](QPainter* p) {
            p->setPen(linePen(ps, *c));
            const QPoint a = toQt(ps, da), b = toQt(ps, db);
            // Both ends can fall on one pel, for a zero-length line or one scaled down, and that
            // pel is still marked.
            if (a == b)
                p->drawPoint(a);
            else
                p->drawLine(a, b);
        });
        return GPI_OK;
    });
}

// Each segment starts where the one before ended, the first at the current position. A failure
// stops the loop but keeps the segments already drawn. With a count of 0 the result is GPI_OK and
// the handle is not looked at.
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
    if (count < 0 || (count > 0 && !points)) return GPI_ERROR;
    for (LONG i = 0; i < count; ++i)
        if (GpiLine(hps, &points[i]) == GPI_ERROR) return GPI_ERROR;
    return GPI_OK;
}

// The box spans the current position and the given corner, both included, and leaves the position
// unchanged.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound) {
    return onSpace(hps, GPI_ERROR, [&](PresentationSpace& ps) {
        if (!corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return GPI_ERROR;
        const POINTL from = ps.position;
        accumulate(ps, from, *corner);
        if (recording(ps)) {
            ByteWriter w;
            w.le32(static_cast<ULONG>(control));
            writePoint(w, *corner);
            w.le32(static_cast<ULONG>(hRound));
            w.le32(static_cast<ULONG>(vRound));
            recordOrder(ps, MFO_BOX, std::move(w.bytes()));
            return GPI_OK;
        }
        auto c = foreground(ps);
        if (!c) return GPI_ERROR;
        paint(ps, [&](QPainter* p) {
            const QRect r = qtRect(ps, from, *corner);
            const QColor col = qcolor(*c);
            // The interior and the outline share one colour, so when the fill bit is set a single
            // fill covers the edge as well.
            if (control & DRO_FILL) {
                p->fillRect(r, col);
            } else {
                // The outline is four one-pel strips laid inside the rectangle, so it covers the
                // same area as a filled box. bottom() and right() are the last row and column that
                // belong to it.
                p->fillRect(QRect(r.left(), r.top(), r.width(), 1), col);
                p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), col);
                p->fillRect(QRect(r.left(), r.top(), 1, r.height()), col);
                p->fillRect(QRect(r.right(), r.top(), 1, r.height()), col);
            }
        });
        return GPI_OK;
    });
}

// Neither uses nor moves the current position.
LONG GpiSetPel(HPS hps, const POINTL* point) {
    return onSpace(hps, GPI_ERROR, [&](PresentationSpace& ps) {
        if (!point) return GPI_ERROR;
        accumulate(ps, *point, *point);
        if (recording(ps)) {
            ByteWriter w;
            writePoint(w, *point);
            recordOrder(ps, MFO_SETPEL, std::move(w.bytes()));
            return GPI_OK;
        }
        auto c = foreground(ps);
        if (!c) return GPI_ERROR;
        paint(ps,
              [&](QPainter* p) { p->fillRect(QRect(toQt(ps, *point), QSize(1, 1)), qcolor(*c)); });
        return GPI_OK;
    });
}

// Returns the pel as 0xRRGGBB in RGB mode and otherwise as a colour index from indexOfRgb. A point
// outside the surface, or a surface that cannot be read, gives CLR_ERROR.
LONG GpiQueryPel(HPS hps, const POINTL* point) {
    return onSpace(hps, CLR_ERROR, [&](PresentationSpace& ps) {
        if (!point) return CLR_ERROR;
        const QPoint q = toQt(ps, *point);
        QRgb rgb;
        // A pel source takes precedence over the painter's image. It is asked in Qt coordinates,
        // and only for points within the size of the space.
        if (ps.pelSource) {
            if (q.x() < 0 || q.y() < 0 || q.x() >= ps.width || q.y() >= ps.height) return CLR_ERROR;
            std::optional<QRgb> pel = ps.pelSource(q);
            if (!pel) return CLR_ERROR;
            rgb = *pel | 0xFF000000u;
        } else {
            const QImage* img = spaceImage(ps);
            if (!img || !img->valid(q)) return CLR_ERROR;
            rgb = img->pixel(q) | 0xFF000000u;
        }
        if (ps.rgbMode) return static_cast<LONG>(rgb & 0xFFFFFF);
        return indexOfRgb(ps, rgb);
    });
}

BOOL GpiFillRect(HPS hps, const RECTL* rect, LONG color) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!rect) return FALSE;
        // An empty or inverted rectangle succeeds without drawing. The color is not checked in
        // this case.
        if (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom) return TRUE;
        // The fill goes through the public calls, which change the colour and position and, on a
        // metafile space, record each step. Both are saved here and put back afterwards.
        const LONG saved = ps.color;
        const POINTL savedPos = ps.position;
        if (!GpiSetColor(hps, color)) return FALSE;
        // The right and top edges are exclusive in the rectangle but inclusive for GpiBox, hence
        // the -1: 10 to 20 becomes 10 to 19, ten units.
        POINTL a{rect->xLeft, rect->yBottom}, b{rect->xRight - 1, rect->yTop - 1};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_FILL, &b, 0, 0);
        GpiSetColor(hps, saved);
        GpiMove(hps, &savedPos);
        return TRUE;
    });
}

// Fills the whole space with white in RGB mode, or with the table's background entry. The colour
// and mix attributes play no part, and the boundary does not grow.
BOOL GpiErase(HPS hps) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (recording(ps)) {
            recordOrder(ps, MFO_ERASE, {});
            return TRUE;
        }
        const QRgb c = ps.rgbMode ? 0xFFFFFFFF : ps.colorTable[CLR_BACKGROUND];
        if (!ps.display) return TRUE;
        QPainter* p = spacePainter(ps);
        if (!p) return TRUE;
        p->save();
        p->resetTransform();
        // Source mode overwrites whatever was there, regardless of the mode the painter was left
        // in.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRect(0, 0, ps.width, ps.height), qcolor(c));
        p->restore();
        return TRUE;
    });
}

LONG GpiCharString(HPS hps, LONG count, PCSZ text) {
    return onSpace(hps, GPI_ERROR, [&](PresentationSpace& ps) {
        return GpiCharStringAt(hps, &ps.position, count, text);
    });
}

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text) {
    return onSpace(hps, GPI_ERROR, [&](PresentationSpace& ps) {
        if (!point || count < 0 || (count > 0 && !text)) return GPI_ERROR;
        // The point is copied first because GpiCharString passes the address of ps.position, which
        // is overwritten below before the start is last used.
        const POINTL at = *point;
        const QString s = decodeText(text, count);
        const QFontMetrics fm(ps.font);
        const LONG advance = fm.horizontalAdvance(s);
        ps.position = POINTL{addClamped(at.x, advance), at.y};
        // The bounds run from the descent below the baseline to the ascent above it. An advance of
        // 10 covers x to x + 9, and an empty string still counts as one column.
        accumulate(ps, POINTL{at.x, addClamped(at.y, -fm.descent())},
                   POINTL{addClamped(at.x, std::max<LONG>(advance - 1, 0)),
                          addClamped(at.y, fm.ascent() - 1)});
        if (recording(ps)) {
            ByteWriter w;
            writePoint(w, at);
            // The original bytes are recorded and not the decoded text, with the count in front
            // because the text may hold zero bytes.
            w.le32(static_cast<ULONG>(count));
            w.raw(reinterpret_cast<const BYTE*>(text), static_cast<size_t>(count));
            recordOrder(ps, MFO_CHARSTRINGAT, std::move(w.bytes()));
            return GPI_OK;
        }
        auto c = foreground(ps);
        auto back = resolveColor(ps, ps.backColor, false);
        if (!c || !back) return GPI_ERROR;
        paint(ps, [&](QPainter* p) {
            const QPointF d = toDevice(ps, at);
            // There is no -1 here as there is in toQt: Qt's baseline is the lower edge of a pel
            // row, so glyphs resting on y = 0 in a space 100 high get baseline 100 and fill row 99
            // upwards.
            const QPointF base(std::floor(d.x() + 0.5), ps.height - std::floor(d.y() + 0.5));
            p->setFont(ps.font);
            // Only BM_OVERPAINT fills the cell behind the text; BM_DEFAULT leaves the background
            // showing.
            if (ps.backMix == BM_OVERPAINT)
                p->fillRect(QRectF(base.x(), base.y() - fm.ascent(), advance, fm.height()),
                            qcolor(*back));
            p->setPen(qcolor(*c));
            p->drawText(base, s);
        });
        return GPI_OK;
    });
}

// Chooses a family and size for later text. A null or empty name keeps the default family, and two
// traditional fixed-pitch names are mapped to a monospaced font.
BOOL GpiSetFont(HPS hps, PCSZ family, LONG pointSize) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        QFont f = defaultFont();
        const QString name = family ? QString::fromLatin1(family) : QString();
        bool fixed = false;
        if (name.compare(QStringLiteral("System Monospaced"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("Courier"), Qt::CaseInsensitive) == 0) {
            f.setFamily(QStringLiteral("DejaVu Sans Mono"));
            f.setStyleHint(QFont::Monospace);
            fixed = true;
        } else if (!name.isEmpty()) {
            f.setFamily(name);
            fixed = QFontInfo(f).fixedPitch();
        }
        f.setPixelSize(13 * ps.fontResolution / 96);
        // A point is 1/72 inch, so 12 points at 96 dpi give 16 pels. A size of zero or less keeps
        // the default set on the line before.
        if (pointSize > 0) f.setPixelSize(static_cast<int>(pointSize * ps.fontResolution / 72));
        ps.font = f;
        ps.fixedFont = fixed;
        if (recording(ps)) {
            ByteWriter w;
            const QByteArray n = name.toLatin1();
            w.le32(static_cast<ULONG>(pointSize));
            w.le16(static_cast<ULONG>(n.size()));
            w.raw(reinterpret_cast<const BYTE*>(n.constData()), static_cast<size_t>(n.size()));
            recordOrder(ps, MFO_SETFONT, std::move(w.bytes()));
        }
        return TRUE;
    });
}

BOOL GpiQueryFontMetrics(HPS hps, LONG count, PFONTMETRICS metrics) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!metrics || count <= 0) return FALSE;
        FONTMETRICS m{};
        const QFontMetrics fm(ps.font);
        const QFontInfo info(ps.font);
        // Cut to FACESIZE - 1 bytes so that the zeroed structure still supplies the terminating
        // null.
        const QByteArray family = info.family().toLatin1().left(FACESIZE - 1);
        std::memcpy(m.szFamilyname, family.constData(), static_cast<size_t>(family.size()));
        std::memcpy(m.szFacename, family.constData(), static_cast<size_t>(family.size()));
        m.usCodePage = 437;
        m.lEmHeight = info.pixelSize();
        m.lXHeight = fm.xHeight();
        m.lMaxAscender = fm.ascent();
        m.lMaxDescender = fm.descent();
        m.lLowerCaseAscent = fm.ascent();
        m.lLowerCaseDescent = fm.descent();
        m.lInternalLeading = std::max(0, fm.height() - info.pixelSize());
        m.lExternalLeading = std::max(0, fm.leading());
        m.lAveCharWidth = fm.averageCharWidth();
        m.lMaxCharInc = fm.maxWidth();
        m.lEmInc = fm.horizontalAdvance(QLatin1Char('M'));
        m.lMaxBaselineExt = fm.height();
        m.usWeightClass = 5;
        m.usWidthClass = 5;
        m.sXDeviceRes = static_cast<SHORT>(ps.fontResolution);
        m.sYDeviceRes = static_cast<SHORT>(ps.fontResolution);
        m.sFirstChar = 1;
        m.sLastChar = 254;
        m.sDefaultChar = 31;
        m.sBreakChar = 31;
        // Counted in tenths of a point: 16 pels at 96 dpi give 16 * 720 / 96 = 120, which is 12
        // points.
        m.sNominalPointSize = static_cast<SHORT>(info.pixelSize() * 720 / ps.fontResolution);
        m.sMinimumPointSize = m.sNominalPointSize;
        m.sMaximumPointSize = m.sNominalPointSize;
        m.fsType = info.fixedPitch() ? FM_TYPE_FIXED : 0;
        m.lUnderscoreSize = std::max(1, fm.lineWidth());
        m.lUnderscorePosition = fm.underlinePos();
        m.lStrikeoutSize = std::max(1, fm.lineWidth());
        m.lStrikeoutPosition = fm.strikeOutPos();
        // The caller's count is its buffer size in bytes. A shorter buffer gets the leading fields
        // only, and a larger one is not written past the end of the structure.
        std::memcpy(metrics, &m, std::min<size_t>(static_cast<size_t>(count), sizeof m));
        return TRUE;
    });
}

BOOL GpiQueryTextSize(HPS hps, LONG count, PCSZ text, PSIZEL size) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!size || count < 0 || (count > 0 && !text)) return FALSE;
        const QFontMetrics fm(ps.font);
        size->cx = fm.horizontalAdvance(decodeText(text, count));
        size->cy = fm.height();
        return TRUE;
    });
}

BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG points, PPOINTL box) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!box || points < 0 || points > TXTBOX_COUNT || count < 0 || (count > 0 && !text))
            return FALSE;
        const QFontMetrics fm(ps.font);
        const LONG w = fm.horizontalAdvance(decodeText(text, count));
        // Offsets from the start of the baseline with y upwards: top left, bottom left, top right,
        // bottom right, then where the next string would start. A caller asking for fewer points
        // gets the first ones.
        const POINTL all[TXTBOX_COUNT] = {
            {0, fm.ascent()}, {0, -fm.descent()}, {w, fm.ascent()}, {w, -fm.descent()}, {w, 0}};
        for (LONG i = 0; i < points; ++i) box[i] = all[i];
        return TRUE;
    });
}

BOOL GpiSetDefaultViewMatrix(HPS hps, LONG count, const MATRIXLF* matrix, LONG options) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (count < 0 || count > 9 || (count > 0 && !matrix)) return FALSE;
        MATRIXLF m = identityMatrix();
        // The count is in LONG elements, and those not supplied keep their identity values. A
        // count of 0 thus means the identity matrix.
        if (count > 0) std::memcpy(&m, matrix, sizeof(LONG) * static_cast<size_t>(count));
        Rounder round;
        // Composes two matrices so that a point goes through a first and then b, in the row-vector
        // order of toDevice. For example, a scale of 2 followed by a move of 10 in x gives M11 = 2
        // and lM31 = 10.
        auto mul = [&round](const MATRIXLF& a, const MATRIXLF& b) {  // a then b
            MATRIXLF r = identityMatrix();
            const double a11 = fx(a.fxM11), a12 = fx(a.fxM12), a21 = fx(a.fxM21), a22 = fx(a.fxM22);
            const double b11 = fx(b.fxM11), b12 = fx(b.fxM12), b21 = fx(b.fxM21), b22 = fx(b.fxM22);
            r.fxM11 = round((a11 * b11 + a12 * b21) * 65536.0);
            r.fxM12 = round((a11 * b12 + a12 * b22) * 65536.0);
            r.fxM21 = round((a21 * b11 + a22 * b21) * 65536.0);
            r.fxM22 = round((a21 * b12 + a22 * b22) * 65536.0);
            // The offset of a is transformed by b before b's own offset is added. Offsets are
            // plain LONG values, so they are not multiplied by 65536.
            r.lM31 = round(a.lM31 * b11 + a.lM32 * b21 + b.lM31);
            r.lM32 = round(a.lM31 * b12 + a.lM32 * b22 + b.lM32);
            return r;
        };
        switch (options) {
            case TRANSFORM_REPLACE:
                break;
            case TRANSFORM_ADD:
                // TRANSFORM_ADD applies the new matrix after the current one, TRANSFORM_PREEMPT
                // before it. The order matters as soon as scaling and translation are mixed.
                m = mul(ps.matrix, m);
                break;
            case TRANSFORM_PREEMPT:
                m = mul(m, ps.matrix);
                break;
            default:
                return FALSE;
        }
        // Tested before the assignment, so an element out of range leaves the old matrix in force.
        if (!round.fits()) return FALSE;
        ps.matrix = m;
        return TRUE;
    });
}

BOOL GpiQueryDefaultViewMatrix(HPS hps, LONG count, PMATRIXLF matrix) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (count < 0 || count > 9 || (count > 0 && !matrix)) return FALSE;
        std::memcpy(matrix, &ps.matrix, sizeof(LONG) * static_cast<size_t>(count));
        return TRUE;
    });
}

// Works only on the caller's matrix and needs no space, so the handle is ignored and no lock is
// taken.
BOOL GpiScale(HPS, PMATRIXLF matrix, LONG options, const FIXED* scale, const POINTL* centre) {
    if (!matrix || !scale || !centre) return FALSE;
    // Scale about centre: translate(-c) * scale * translate(c).
    Rounder round;
    MATRIXLF s = identityMatrix();
    s.fxM11 = scale[0];
    s.fxM22 = scale[1];
    // The offset keeps the centre fixed: with centre x = 100 and a scale of 2 it is 100 - 200 =
    // -100, and 100 * 2 - 100 is 100 again.
    s.lM31 = round(centre->x - centre->x * fx(scale[0]));
    s.lM32 = round(centre->y - centre->y * fx(scale[1]));
    MATRIXLF r = s;
    if (options != TRANSFORM_REPLACE) {
        const MATRIXLF a = options == TRANSFORM_ADD ? *matrix : s;
        const MATRIXLF b = options == TRANSFORM_ADD ? s : *matrix;
        r = identityMatrix();
        r.fxM11 = round(fx(a.fxM11) * fx(b.fxM11) * 65536.0);
        r.fxM22 = round(fx(a.fxM22) * fx(b.fxM22) * 65536.0);
        r.lM31 = round(a.lM31 * fx(b.fxM11) + b.lM31);
        r.lM32 = round(a.lM32 * fx(b.fxM22) + b.lM32);
    }
    // The caller's matrix is written only once all results are known to fit.
    if (!round.fits()) return FALSE;
    *matrix = r;
    return TRUE;
}

BOOL GpiTranslate(HPS, PMATRIXLF matrix, LONG options, const POINTL* translation) {
    if (!matrix || !translation) return FALSE;
    Rounder round;
    MATRIXLF r = *matrix;
    const double x = translation->x, y = translation->y;
    if (options == TRANSFORM_REPLACE) {
        r = identityMatrix();
        r.lM31 = translation->x;
        r.lM32 = translation->y;
    } else if (options == TRANSFORM_ADD) {
        // Added after the matrix, the translation is already in output units and goes straight
        // onto the offset.
        r.lM31 = round(r.lM31 + x);
        r.lM32 = round(r.lM32 + y);
    } else {
        // Applied before the matrix, the translation is itself scaled and rotated: a move of 10
        // under a scale of 2 shifts the result by 20.
        r.lM31 = round(r.lM31 + x * fx(r.fxM11) + y * fx(r.fxM21));
        r.lM32 = round(r.lM32 + x * fx(r.fxM12) + y * fx(r.fxM22));
    }
    if (!round.fits()) return FALSE;
    *matrix = r;
    return TRUE;
}

// Converts points in place between the device and the spaces before it. Either all points are
// replaced or, on failure, none.
BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, PPOINTL points) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (count < 0 || (count > 0 && !points)) return FALSE;
        auto isDevice = [](LONG s) { return s == CVTC_DEVICE; };
        if (source < CVTC_WORLD || source > CVTC_DEVICE || target < CVTC_WORLD ||
            target > CVTC_DEVICE)
            return FALSE;
        // Only the default view matrix separates the coordinate spaces here, so a conversion that
        // does not cross into or out of device space leaves the points as they are.
        if (isDevice(source) == isDevice(target)) return TRUE;
        const MATRIXLF& m = ps.matrix;
        const double a = fx(m.fxM11), b = fx(m.fxM12), c = fx(m.fxM21), d = fx(m.fxM22);
        const double det = a * d - b * c;
        // A zero determinant means the matrix flattens the plane, and there is no way back from
        // device coordinates.
        if (!isDevice(target) && det == 0) return FALSE;
        Rounder round;
        std::vector<POINTL> out(points, points + count);
        for (POINTL& p : out) {
            if (isDevice(target)) {
                const QPointF q = toDevice(ps, p);
                p = POINTL{round(q.x()), round(q.y())};
            } else {
                // Takes the offset off, then applies the inverse of the 2x2 part. With a scale of
                // 2 and offset 10, device x 16 gives (6 * 2) / 4 = 3.
                const double x = double(p.x) - m.lM31, y = double(p.y) - m.lM32;
                p = POINTL{round((x * d - y * c) / det), round((y * a - x * b) / det)};
            }
        }
        if (!round.fits()) return FALSE;  // a point beyond the coordinate range
        std::copy(out.begin(), out.end(), points);
        return TRUE;
    });
}

BOOL GpiSetDrawControl(HPS hps, LONG control, LONG value) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if ((value != DCTL_ON && value != DCTL_OFF)) return FALSE;
        switch (control) {
            case DCTL_DISPLAY:
                ps.display = value == DCTL_ON;
                return TRUE;
            case DCTL_BOUNDARY:
                ps.boundary = value == DCTL_ON;
                return TRUE;
            case DCTL_ERASE:
            case DCTL_DYNAMIC:
            case DCTL_CORRELATE:
                // These controls are accepted but not stored, and GpiQueryDrawControl answers
                // DCTL_OFF for them.
                return TRUE;
            default:
                return FALSE;
        }
    });
}

LONG GpiQueryDrawControl(HPS hps, LONG control) {
    return onSpace(hps, DCTL_ERROR, [&](PresentationSpace& ps) {
        if (control == DCTL_DISPLAY) return ps.display ? DCTL_ON : DCTL_OFF;
        if (control == DCTL_BOUNDARY) return ps.boundary ? DCTL_ON : DCTL_OFF;
        return DCTL_OFF;
    });
}

BOOL GpiResetBoundaryData(HPS hps) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        // Left of 1 against right of 0 is the empty marker that accumulate looks for.
        // GpiQueryBoundaryData hands out this same inverted rectangle until something is drawn.
        ps.bounds = RECTL{1, 1, 0, 0};
        return TRUE;
    });
}

BOOL GpiQueryBoundaryData(HPS hps, PRECTL boundary) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!boundary) return FALSE;
        *boundary = ps.bounds;
        return TRUE;
    });
}

BOOL GpiResetPS(HPS hps, ULONG) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        ps.reset();
        return TRUE;
    });
}

BOOL GpiQueryPS(HPS hps, PSIZEL size) {
    return onSpace(hps, FALSE, [&](PresentationSpace& ps) {
        if (!size) return FALSE;
        *size = SIZEL{ps.width, ps.height};
        return TRUE;
    });
}

HDC GpiQueryDevice(HPS hps) {
    return onSpace(hps, NULLHANDLE, [](const PresentationSpace& ps) { return ps.hdc; });
}
