// Tracking a rectangle with the pointer or the keyboard (moving or sizing a
// frame): the moving edges follow the pointer or the arrow keys, on a grid,
// within the track sizes and the boundary, and an outline on the screen shows
// where the rectangle is.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include "platform/window/internal.h"
#include "platform/window/testing.h"

using namespace winimpl;

namespace {

// Runs a modal drag of a rectangle: a nested event loop spins while an application-wide event
// filter turns pointer moves and arrow keys into an offset from the start rectangle. WinTrackRect
// converts the caller's rectangles to screen coordinates, runs the loop and converts them back.
// The offset is applied to the untouched start rectangle, limited, written into the caller's
// TRACKINFO and shown by the outline window. A button release, Enter or Esc ends the loop.
// gTracking marks the running track, so that a second one is refused and the test hook can read
// the rectangle.
class Tracker;
Tracker* gTracking = nullptr;  // GUI thread

// RECTL counts y upwards, QRect downwards from the top. On a screen 1080 high, yBottom 100 and
// yTop 300 give top 780 and height 200.
QRect qtRect(const RECTL& r) {
    return QRect(r.xLeft, screenHeight() - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

/// The tracked rectangle's border on the screen: a shaped window of the
/// border alone, so that what lies inside stays visible without a compositor.
class Outline : public QWidget {
  public:
    // A border of 0 would leave nothing of the ring in place(), so it counts as 1. The outline
    // takes neither activation nor focus, so that showing it leaves the keyboard where it was.
    Outline(LONG cx, LONG cy)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          cx_(std::max<LONG>(1, cx)),
          cy_(std::max<LONG>(1, cy)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
    // The geometry must be set first, because the mask is cut from the new rect(). A rectangle of
    // 100 by 50 with a border of 4 loses its inner 92 by 42; one too small to have an inside stays
    // solid.
    void place(const QRect& r) {
        setGeometry(r);
        QRegion ring(rect());
        setMask(ring.subtracted(QRegion(rect().adjusted(cx_, cy_, -cx_, -cy_))));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }

  private:
    LONG cx_, cy_;
};

class Tracker : public QObject {
  public:
    Tracker(TRACKINFO* ti, QEventLoop* loop)
        : ti_(ti), start_(ti->rclTrack), loop_(loop), outline_(ti->cxBorder, ti->cyBorder) {
        // The pointer goes to the edge or corner that moves; on an axis where both edges move, or
        // neither, it goes to the middle.
        if (ti->fs & TF_SETPOINTERPOS) {
            QRect r = qtRect(start_);
            QPoint p((ti->fs & TF_LEFT) && !(ti->fs & TF_RIGHT)   ? r.left()
                     : (ti->fs & TF_RIGHT) && !(ti->fs & TF_LEFT) ? r.right()
                                                                  : r.center().x(),
                     (ti->fs & TF_TOP) && !(ti->fs & TF_BOTTOM)   ? r.top()
                     : (ti->fs & TF_BOTTOM) && !(ti->fs & TF_TOP) ? r.bottom()
                                                                  : r.center().y());
            QCursor::setPos(p);
        }
        // Read after the jump above, so that the jump does not count as a movement of the
        // rectangle.
        origin_ = pointer_ = QCursor::pos();
        outline_.place(qtRect(start_));
        outline_.show();
    }
    ~Tracker() override { gTracking = nullptr; }
    bool accepted = false;

    /// The rectangle the outline shows; false once the tracking has ended.
    bool shown(RECTL* r) const {
        // finish() hides the outline, so this turns false as soon as the tracking ends, even while
        // the Tracker still exists.
        if (!outline_.isVisible()) return false;
        *r = ti_->rclTrack;
        return true;
    }

    // Installed on the application, so it sees the events before the widgets do. Returning true
    // keeps pointer and key presses from the program's windows during the track; other events,
    // such as paints, pass through.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove: {
                // Qt also sends moves where the pointer already is (after a window
                // shows under it); those must not undo the keys' moves.
                QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                if (at == pointer_) return true;
                pointer_ = at;
                QPoint d = at - origin_;
                // Qt's y grows downwards: a pointer 10 pixels higher gives d.y() = -10 and so dy =
                // 10.
                offset(d.x(), -d.y(), true);
                return true;
            }
            case QEvent::MouseButtonRelease:
                finish(true);
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(e);
                LONG sx = std::max<LONG>(1, ti_->cxKeyboard),
                     sy = std::max<LONG>(1, ti_->cyKeyboard);
                // With a grid of 8 and a key step of 1, onGrid would cut each press back to 0 and
                // the rectangle would never leave its place.
                if (ti_->fs & TF_GRID) {  // a key moves at least one grid step
                    sx = std::max(sx, ti_->cxGrid);
                    sy = std::max(sy, ti_->cyGrid);
                }
                switch (k->key()) {
                    case Qt::Key_Left:
                        offset(dx_ - sx, dy_, false);
                        break;
                    case Qt::Key_Right:
                        offset(dx_ + sx, dy_, false);
                        break;
                    case Qt::Key_Up:
                        offset(dx_, dy_ + sy, false);
                        break;
                    case Qt::Key_Down:
                        offset(dx_, dy_ - sy, false);
                        break;
                    case Qt::Key_Return:
                    case Qt::Key_Enter:
                        finish(true);
                        break;
                    case Qt::Key_Escape:
                        finish(false);
                        break;
                    default:
                        break;
                }
                return true;
            }
            default:
                return false;
        }
    }

  private:
    // The pointer snaps to the nearest grid line, keys round towards the start: with a grid of 8,
    // an offset of 13 becomes 16 for the pointer and 8 for a key.
    static LONG onGrid(LONG d, LONG grid, bool nearest) {
        if (grid <= 1) return d;
        double steps = double(d) / double(grid);
        return static_cast<LONG>(nearest ? std::lround(steps) : std::trunc(steps)) * grid;
    }

    /// Keeps a size within the track sizes by moving the edge that moves.
    static void limit(LONG& lo, LONG& hi, bool loMoves, LONG min, LONG max) {
        // A width of 30 from 100 to 130 with a minimum of 50 becomes 80 to 130 when the low edge
        // moves, 100 to 150 otherwise. The maximum is applied last and wins over a larger minimum.
        LONG size = hi - lo, want = size;
        if (min > 0 && want < min) want = min;
        if (max > 0 && want > max) want = max;
        if (want == size) return;
        if (loMoves)
            lo = hi - want;
        else
            hi = lo + want;
    }

    /// Places the moving edges dx, dy from where they started.
    void offset(LONG dx, LONG dy, bool pointer) {
        ULONG fs = ti_->fs;
        if (fs & TF_GRID) {
            dx = onGrid(dx, ti_->cxGrid, pointer);
            dy = onGrid(dy, ti_->cyGrid, pointer);
        }
        // Kept after snapping, so that the next key press continues from the grid position that
        // the pointer or the last key reached.
        dx_ = dx;
        dy_ = dy;
        // Starting again from start_ keeps rounding and limits from adding up over many small
        // moves.
        RECTL r = start_;
        if (fs & TF_LEFT) r.xLeft += dx;
        if (fs & TF_RIGHT) r.xRight += dx;
        if (fs & TF_BOTTOM) r.yBottom += dy;
        if (fs & TF_TOP) r.yTop += dy;
        const RECTL& b = ti_->rclBoundary;
        // An empty boundary rectangle counts as no boundary.
        bool boundary = (fs & TF_ALLINBOUNDARY) && b.xRight > b.xLeft && b.yTop > b.yBottom;
        if ((fs & TF_MOVE) == TF_MOVE) {
            LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
            if (boundary) {
                // A move keeps the size, so the opposite edge follows: with a boundary starting at
                // 0, -10 to 30 becomes 0 to 40.
                if (r.xLeft < b.xLeft) r.xLeft = b.xLeft, r.xRight = r.xLeft + w;
                if (r.xRight > b.xRight) r.xRight = b.xRight, r.xLeft = r.xRight - w;
                if (r.yBottom < b.yBottom) r.yBottom = b.yBottom, r.yTop = r.yBottom + h;
                if (r.yTop > b.yTop) r.yTop = b.yTop, r.yBottom = r.yTop - h;
            }
        } else {
            if (boundary) {
                if (fs & TF_LEFT) r.xLeft = std::max(r.xLeft, b.xLeft);
                if (fs & TF_RIGHT) r.xRight = std::min(r.xRight, b.xRight);
                if (fs & TF_BOTTOM) r.yBottom = std::max(r.yBottom, b.yBottom);
                if (fs & TF_TOP) r.yTop = std::min(r.yTop, b.yTop);
            }
            limit(r.xLeft, r.xRight, (fs & TF_LEFT) != 0, ti_->ptlMinTrackSize.x,
                  ti_->ptlMaxTrackSize.x);
            limit(r.yBottom, r.yTop, (fs & TF_BOTTOM) != 0, ti_->ptlMinTrackSize.y,
                  ti_->ptlMaxTrackSize.y);
        }
        ti_->rclTrack = r;
        outline_.place(qtRect(r));
    }

    void finish(bool ok) {
        accepted = ok;
        // A cancelled track gives the caller back the start rectangle, still in screen
        // coordinates; WinTrackRect converts it.
        if (!ok) ti_->rclTrack = start_;
        outline_.hide();
        loop_->quit();
    }

    TRACKINFO* ti_;
    RECTL start_;
    QEventLoop* loop_;
    QPoint origin_;
    QPoint pointer_;  // where the last pointer move was
    LONG dx_ = 0, dy_ = 0;
    Outline outline_;
};

}  // namespace

BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTrackRect(hwnd, hps, pti); });
    // The event filter and gTracking serve one track at a time, so a call made while one runs
    // fails at once.
    if (pti == nullptr || !isGuiThread() || gTracking != nullptr) return FALSE;
    auto convert = [hwnd](RECTL& r, POINTL (*map)(HWND, POINTL)) {
        POINTL ll = map(hwnd, {r.xLeft, r.yBottom});
        POINTL ur = map(hwnd, {r.xRight, r.yTop});
        r = RECTL{ll.x, ll.y, ur.x, ur.y};
    };
    if (hwnd != HWND_DESKTOP) {  // work in screen coordinates
        convert(pti->rclTrack, toScreen);
        convert(pti->rclBoundary, toScreen);
    }
    QEventLoop loop;
    Tracker t(pti, &loop);
    qApp->installEventFilter(&t);
    gTracking = &t;  // tracking, for the test hook too, once keys and pointer reach it
    // Raised around the nested loop and lowered right after it; the two must stay paired.
    ++threadQueue(true)->depth;
    loop.exec();
    --threadQueue(true)->depth;
    qApp->removeEventFilter(&t);
    // The boundary is converted back too, so that the caller's structure returns in the
    // coordinates it came in.
    if (hwnd != HWND_DESKTOP) {
        convert(pti->rclTrack, fromScreen);
        convert(pti->rclBoundary, fromScreen);
    }
    return t.accepted ? TRUE : FALSE;
}

// The result is in screen coordinates, whichever window the track was started for.
BOOL WinTestQueryTrackRect(PRECTL prcl) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTestQueryTrackRect(prcl); });
    return gTracking != nullptr && prcl != nullptr && gTracking->shown(prcl) ? TRUE : FALSE;
}
