// The mouse pointer: position, the window under a point, capture and shape.
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>

#include "platform/window/internal.h"

using namespace winimpl;

namespace {
// Holds only pointers made through addPointer, keyed by handle; system pointers have no entry
// here. The map is built on the first call, so it needs no set-up order.
std::map<HPOINTER, QCursor>& ownPointers() {
    static std::map<HPOINTER, QCursor> m;
    return m;
}
// Handles count up from 1000 and are not reused after a destroy. They start above the ids 1 to 30
// that WinSetPointer takes as system pointers, so the two ranges cannot meet.
HPOINTER gNextPointer = 1000;
HPOINTER gCurrent = SPTR_ARROW;
// True while a cursor set by WinSetPointer is Qt's override cursor, so that the next one replaces
// it instead of being stacked on top.
bool gOverride = false;

Qt::CursorShape shapeOf(HPOINTER id) {
    switch (id) {
        case SPTR_TEXT:
            return Qt::IBeamCursor;
        case SPTR_WAIT:
            return Qt::WaitCursor;
        case SPTR_SIZE:
        case SPTR_MOVE:
            return Qt::SizeAllCursor;
        case SPTR_SIZENWSE:
            return Qt::SizeFDiagCursor;
        case SPTR_SIZENESW:
            return Qt::SizeBDiagCursor;
        case SPTR_SIZEWE:
            return Qt::SizeHorCursor;
        case SPTR_SIZENS:
            return Qt::SizeVerCursor;
        case SPTR_ILLEGAL:
            return Qt::ForbiddenCursor;
        // SPTR_ARROW ends here, as does an id from 1 to 30 that has no case above.
        default:
            return Qt::ArrowCursor;
    }
}
}  // namespace

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    // The call repeats itself on the GUI thread, where awayFromGui() is false, so the second pass
    // runs the body. The other functions here hop the same way.
    if (awayFromGui()) return onGui(FALSE, [&] { return WinQueryPointerPos(HWND_DESKTOP, pptl); });
    if (pptl == nullptr) return FALSE;
    *pptl = toPlatformScreen(QCursor::pos());
    return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinSetPointerPos(HWND_DESKTOP, x, y); });
    QCursor::setPos(toQtScreen(POINTL{x, y}));
    return TRUE;
}

HWND WinWindowFromPoint(HWND hwndParent, const POINTL* pptl, BOOL fChildren) {
    if (awayFromGui())
        return onGui<HWND>(0, [&] { return WinWindowFromPoint(hwndParent, pptl, fChildren); });
    if (pptl == nullptr) return 0;
    // The point is relative to hwndParent unless that is the desktop, and Qt's lookup needs it in
    // screen coordinates.
    POINTL screen = hwndParent == HWND_DESKTOP ? *pptl : toScreen(hwndParent, *pptl);
    QPoint g = toQtScreen(screen);
    QWidget* top = QApplication::topLevelAt(g);
    if (top == nullptr) return hwndParent == HWND_DESKTOP ? HWND_DESKTOP : 0;
    // childAt gives null where no child covers the point; the top-level widget itself is then the
    // hit.
    QWidget* hit = top->childAt(top->mapFromGlobal(g));
    HWND h = handleOfWidget(hit != nullptr ? hit : top);
    if (h == 0) return 0;
    // Climb to the window that is a direct child of hwndParent unless children are wanted.
    if (!fChildren) {
        // With the desktop as parent, a hit on a control inside a client climbs control, client,
        // frame and returns the frame. If hwndParent is not above the hit, the climb ends in 0;
        // the limit of 64 steps stops it on a looping parent chain.
        for (int guard = 0; guard < 64 && h != 0; ++guard) {
            Window* w = lookup(h);
            if (w == nullptr) return 0;
            HWND parent =
                w->kind == Kind::Frame || w->kind == Kind::Dialog ? HWND_DESKTOP : w->parent;
            if (parent == hwndParent) return h;
            h = parent;
        }
        return 0;
    }
    return h;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinSetCapture(HWND_DESKTOP, hwnd); });
    if (hwnd == 0) {
        // A null window releases whichever widget holds the mouse; having none to release still
        // succeeds.
        if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
        return TRUE;
    }
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    w->widget->grabMouse();
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    if (awayFromGui()) return onGui<HWND>(0, [] { return WinQueryCapture(HWND_DESKTOP); });
    QWidget* g = QWidget::mouseGrabber();
    return g != nullptr ? handleOfWidget(g) : 0;
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL) {
    // A system pointer's handle is its id, which WinSetPointer recognises by the same range.
    return id >= 1 && id <= 30 ? static_cast<HPOINTER>(id) : 0;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinSetPointer(HWND_DESKTOP, hptr); });
    // Before a GUI thread is recorded awayFromGui() is false too, so this check is what stops the
    // call then.
    if (!isGuiThread()) return FALSE;
    QCursor cursor;
    auto it = ownPointers().find(hptr);
    if (it != ownPointers().end())
        cursor = it->second;
    else if (hptr >= 1 && hptr <= 30)
        cursor = QCursor(shapeOf(hptr));
    else
        return FALSE;
    // The arrow means no override at all, so widgets show their own cursors again. Setting wait,
    // text, then arrow pushes one entry, changes it in place, then empties the stack.
    if (hptr == SPTR_ARROW) {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
        gOverride = false;
    } else if (gOverride) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        gOverride = true;
    }
    gCurrent = hptr;
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    if (awayFromGui()) return onGui<HPOINTER>(0, [] { return WinQueryPointer(HWND_DESKTOP); });
    return gCurrent;
}

namespace winimpl {

HPOINTER addPointer(const QImage& image, QPoint hotSpot) {
    HPOINTER h = gNextPointer++;
    ownPointers()[h] = QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
    return h;
}

}  // namespace winimpl

HPOINTER WinCreatePointerFromText(const char* const* rows, LONG width, LONG height, LONG xHot,
                                  LONG yHot) {
    if (awayFromGui())
        return onGui<HPOINTER>(
            0, [&] { return WinCreatePointerFromText(rows, width, height, xHot, yHot); });
    if (rows == nullptr || width <= 0 || height <= 0 || width > 256 || height > 256) return 0;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (LONG y = 0; y < height; ++y) {
        const char* row = rows[y];
        // A null row or one shorter than width leaves the rest transparent, as does any character
        // but X and O. Testing for the terminator keeps the loop from reading past a short row.
        for (LONG x = 0; row != nullptr && x < width && row[x] != 0; ++x) {
            if (row[x] == 'X') image.setPixel(x, y, qRgba(0, 0, 0, 255));
            if (row[x] == 'O') image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    }
    return addPointer(image, QPoint(xHot, flipRow(height, yHot)));
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinDestroyPointer(hptr); });
    // The arrow takes over first, so gCurrent does not keep a handle whose entry is gone.
    if (hptr == gCurrent) WinSetPointer(HWND_DESKTOP, SPTR_ARROW);
    return ownPointers().erase(hptr) > 0 ? TRUE : FALSE;
}
