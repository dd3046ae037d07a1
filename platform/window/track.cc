// Tracking a rectangle with the pointer or the keyboard (moving a frame).
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/window/internal.h"

using namespace winimpl;

namespace {

class Tracker : public QObject {
  public:
    Tracker(TRACKINFO* ti, QEventLoop* loop)
        : ti_(ti), start_(ti->rclTrack), loop_(loop), origin_(QCursor::pos()) {}
    bool accepted = false;

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove: {
                QPoint d = static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - origin_;
                moveTo(start_, d.x(), -d.y());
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
                RECTL now = ti_->rclTrack;
                switch (k->key()) {
                    case Qt::Key_Left:
                        moveTo(now, -ti_->cxKeyboard, 0);
                        break;
                    case Qt::Key_Right:
                        moveTo(now, ti_->cxKeyboard, 0);
                        break;
                    case Qt::Key_Up:
                        moveTo(now, 0, ti_->cyKeyboard);
                        break;
                    case Qt::Key_Down:
                        moveTo(now, 0, -ti_->cyKeyboard);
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
    void moveTo(const RECTL& from, LONG dx, LONG dy) {
        RECTL r = from;
        ULONG fs = ti_->fs;
        if (fs & TF_LEFT) r.xLeft += dx;
        if (fs & TF_RIGHT) r.xRight += dx;
        if (fs & TF_BOTTOM) r.yBottom += dy;
        if (fs & TF_TOP) r.yTop += dy;
        if (fs & TF_ALLINBOUNDARY) {
            const RECTL& b = ti_->rclBoundary;
            LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
            if (r.xLeft < b.xLeft) r.xLeft = b.xLeft, r.xRight = r.xLeft + w;
            if (r.xRight > b.xRight) r.xRight = b.xRight, r.xLeft = r.xRight - w;
            if (r.yBottom < b.yBottom) r.yBottom = b.yBottom, r.yTop = r.yBottom + h;
            if (r.yTop > b.yTop) r.yTop = b.yTop, r.yBottom = r.yTop - h;
        }
        ti_->rclTrack = r;
    }
    void finish(bool ok) {
        accepted = ok;
        if (!ok) ti_->rclTrack = start_;
        loop_->quit();
    }
    TRACKINFO* ti_;
    RECTL start_;
    QEventLoop* loop_;
    QPoint origin_;
};

}  // namespace

BOOL WinTrackRect(HWND hwnd, HPS, PTRACKINFO pti) {
    if (pti == nullptr || !isGuiThread()) return FALSE;
    if (hwnd != HWND_DESKTOP) {  // work in screen coordinates
        POINTL ll = toScreen(hwnd, {pti->rclTrack.xLeft, pti->rclTrack.yBottom});
        POINTL ur = toScreen(hwnd, {pti->rclTrack.xRight, pti->rclTrack.yTop});
        pti->rclTrack = RECTL{ll.x, ll.y, ur.x, ur.y};
    }
    QEventLoop loop;
    Tracker t(pti, &loop);
    qApp->installEventFilter(&t);
    ++currentQueue(true)->depth;
    loop.exec();
    --currentQueue(true)->depth;
    qApp->removeEventFilter(&t);
    if (hwnd != HWND_DESKTOP) {
        POINTL ll = fromScreen(hwnd, {pti->rclTrack.xLeft, pti->rclTrack.yBottom});
        POINTL ur = fromScreen(hwnd, {pti->rclTrack.xRight, pti->rclTrack.yTop});
        pti->rclTrack = RECTL{ll.x, ll.y, ur.x, ur.y};
    }
    return t.accepted ? TRUE : FALSE;
}
