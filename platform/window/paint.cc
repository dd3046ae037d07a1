// Drawing on windows. A window of a registered class keeps a backing image
// of what its procedure drew: WinBeginPaint draws into it during WM_PAINT
// (clipped to the part to redraw), WinGetPS draws into it at any time, and
// every Qt paint event shows the image. WM_PAINT is sent only when the window
// was invalidated (WinInvalidateRect, first show, a size change); other paint
// events (exposure, rendering) show the image as it is. The desktop's space is a
// snapshot of the screen, for reading pels.
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "platform/graphics/qt_bridge.h"
#include "platform/window/desktop_pels.h"
#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace winimpl {
namespace {

// What endOn() must undo for one space, recorded when the space is handed out. own tells a space
// created here, which is destroyed, from one the program passed in, which is only detached from
// the painter.
struct PsInfo {
    HWND hwnd;
    bool own;  // created here, destroyed at the end
    bool desktop;
    bool associated = false;  // made the window device context's space for the drawing
};

// Spaces now in use, keyed by handle. An entry lives from the begin call to endOn(), so ending a
// space twice finds nothing and returns FALSE.
std::map<HPS, PsInfo>& spaces() {
    static std::map<HPS, PsInfo> m;
    return m;
}

// Members are destroyed in reverse order, so the painter goes before the image it draws on; keep
// image first. The map holds it by pointer, so the image's address stays the same for the painter.
struct DesktopSnapshot {
    QImage image;
    std::unique_ptr<QPainter> painter;
};
std::map<HPS, std::unique_ptr<DesktopSnapshot>>& desktops() {
    static std::map<HPS, std::unique_ptr<DesktopSnapshot>> m;
    return m;
}

// Makes the backing image match the widget's size, at least 1 by 1 because a painter cannot start
// on an empty image. The old image is freed on a size change, so no painter may be open on it.
void ensureBacking(PaintState& p, QWidget* widget) {
    QSize size = widget->size().expandedTo(QSize(1, 1));
    if (p.backing && p.backing->size() == size) return;
    auto image = std::make_unique<QImage>(size, QImage::Format_RGB32);
    image->fill(widget->palette().color(QPalette::Window));
    if (p.backing) {  // keep the old drawing at the bottom left
        QPainter copy(image.get());
        // Window coordinates count from the bottom, so old content keeps its distance from the
        // bottom edge. Growing from 100 to 150 high draws it at y = 50; shrinking from 150 to 100
        // draws it at -50 and cuts the top.
        copy.drawImage(0, size.height() - p.backing->height(), *p.backing);
    }
    p.backing = std::move(image);
}

// Opens a painter on the backing image and ties a space to it, for WinBeginPaint and WinGetPS. A
// window has one drawing at a time: while its painter exists, a further begin returns 0. endOn()
// must follow to release it.
HPS beginOn(HWND hwnd, HPS hps, bool clip, PRECTL prcl) {
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->paint || !w->widget || w->paint->painter) return 0;
    PaintState& p = *w->paint;
    ensureBacking(p, w->widget);
    p.painter = std::make_unique<QPainter>(p.backing.get());
    // The update rectangle is valid only during a paint event; outside one, even a clipped begin
    // covers the whole image.
    QRect r = clip && p.inPaintEvent ? p.updateRect : QRect(QPoint(0, 0), p.backing->size());
    if (clip && p.inPaintEvent) p.painter->setClipRect(r);
    LONG h = p.backing->height();
    // Qt's top-down rectangle becomes a bottom-up one. With h = 200, a rectangle at (10, 20) of
    // size 30 by 40 gives left 10, bottom 140, right 40, top 180.
    if (prcl != nullptr)
        *prcl = RECTL{r.x(), h - (r.y() + r.height()), r.x() + r.width(), h - r.y()};
    bool own = hps == 0;
    if (own) {
        hps = GpiCreatePainterPS(p.painter.get(), p.backing->width(), h);
    } else if (!GpiSetPainterPS(hps, p.painter.get(), p.backing->width(), h)) {
        // The painter must go on failure too, or the window would refuse every later begin.
        p.painter.reset();
        return 0;
    }
    if (hps == 0) {
        p.painter.reset();
        return 0;
    }
    p.hps = hps;
    // Notes that the drawing belongs to another thread's queue; paintWithBacking() then leaves the
    // screen alone until endOn() asks for an update.
    p.foreign = !isGuiThread() || currentQueue(false) != threadQueue(false);
    // Video spaces on the window's device context paint through the space
    // that draws the window: ours, unless the program associated its own.
    bool associated = own && w->hdc != 0 && GpiQueryAssociatedPS(w->hdc) == NULLHANDLE &&
                      GpiAssociate(hps, w->hdc);
    spaces()[hps] = PsInfo{hwnd, own, false, associated};
    return hps;
}

// Common end for WinEndPaint, WinReleasePS and the cleanup in paintWithBacking(). The record is
// copied before its entry is erased, since erasing invalidates the iterator.
BOOL endOn(HPS hps) {
    auto it = spaces().find(hps);
    if (it == spaces().end()) return FALSE;
    PsInfo info = it->second;
    spaces().erase(it);
    if (info.desktop) {
        // The space goes first, as it draws through the painter that the snapshot owns.
        GpiDestroyPainterPS(hps);
        desktops().erase(hps);
        return TRUE;
    }
    Window* w = lookup(info.hwnd);
    if (info.associated) GpiAssociate(hps, NULLHANDLE);
    if (info.own) GpiDestroyPainterPS(hps);
    // The window may have been destroyed while its space was open; the space itself is already
    // dealt with, so this still succeeds.
    if (w == nullptr || !w->paint) return TRUE;
    PaintState& p = *w->paint;
    // The program's space keeps no pointer to the painter that goes now.
    if (!info.own && p.backing)
        GpiSetPainterPS(hps, nullptr, p.backing->width(), p.backing->height());
    if (p.painter) p.painter->end();
    p.painter.reset();
    p.hps = 0;
    // Outside a paint event nobody else would bring the new picture to the screen. Inside one,
    // paintWithBacking() copies the image itself after the procedure returns.
    if (!p.inPaintEvent && w->widget) {
        p.blitPending = true;
        w->widget->update();
    }
    return TRUE;
}

}  // namespace

// Answers a Qt paint event: sends WM_PAINT if the window was invalidated, so that the procedure
// refreshes the image, then copies the exposed part of the image to the widget.
void paintWithBacking(HWND hwnd, QWidget* widget, QPaintEvent* e) {
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->paint) return;
    PaintState* p = w->paint.get();
    if (p->painter && p->foreign) {
        // Another thread draws into the image now: it is shown when that drawing ends.
        p->blitPending = true;
        return;
    }
    ensureBacking(*p, widget);
    bool sendPaint = p->invalid;  // otherwise the backing image already holds the picture
    // Cleared before the dispatch, so an invalidation the procedure makes after its WinBeginPaint
    // survives and leads to another WM_PAINT.
    p->invalid = false;
    p->blitPending = false;
    if (sendPaint) {
        p->inPaintEvent = true;
        p->updateRect = e->rect();
        {
            PaintingNow painting;
            dispatch(hwnd, WM_PAINT, nullptr, nullptr);
        }
        // The procedure may have destroyed the window, so the earlier pointers cannot be reused.
        w = lookup(hwnd);
        if (w == nullptr || !w->paint) return;
        p = w->paint.get();
        if (p->hps != 0) endOn(p->hps);  // a procedure that did not end its paint
        // Reset only after endOn(), which would otherwise request a further repaint.
        p->inPaintEvent = false;
    }
    QPainter screen(widget);
    screen.drawImage(e->rect(), *p->backing, e->rect());
}

}  // namespace winimpl

using namespace winimpl;

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    if (awayFromGui(hwnd))
        return onGui<HPS>(0, [&] { return WinBeginPaint(hwnd, hps, prclPaint); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->paint) return 0;
    HPS result = beginOn(hwnd, hps, true, prclPaint);
    // A successful begin validates the whole window, also outside WM_PAINT; a failed one leaves
    // the request standing.
    if (result != 0) w->paint->invalid = false;
    return result;
}

BOOL WinEndPaint(HPS hps) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinEndPaint(hps); });
    return endOn(hps);
}

HPS WinGetPS(HWND hwnd) {
    if (awayFromGui()) return onGui<HPS>(0, [&] { return WinGetPS(hwnd); });
    if (hwnd == HWND_DESKTOP) {
        // The screen's pels are read one by one when asked (desktop_pels.cc);
        // what is drawn goes nowhere.
        QScreen* s = QGuiApplication::primaryScreen();
        if (s == nullptr) return 0;
        auto snap = std::make_unique<DesktopSnapshot>();
        // One pel is enough to give the painter a target; the space still reports the screen's
        // full size.
        snap->image = QImage(1, 1, QImage::Format_RGB32);
        snap->painter = std::make_unique<QPainter>(&snap->image);
        HPS hps =
            GpiCreatePainterPS(snap->painter.get(), s->geometry().width(), s->geometry().height());
        if (hps == 0) return 0;
        GpiSetPelSource(hps, desktopPel);
        spaces()[hps] = PsInfo{HWND_DESKTOP, true, true};
        desktops()[hps] = std::move(snap);
        return hps;
    }
    return beginOn(hwnd, 0, false, nullptr);
}

BOOL WinReleasePS(HPS hps) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinReleasePS(hps); });
    return endOn(hps);
}

// The context is created once per window and later calls return the same one. Its repaint callback
// keeps the handle rather than the Window pointer, so a request arriving after the window is gone
// fails in lookup() instead of touching freed memory.
HDC WinOpenWindowDC(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui<HDC>(0, [&] { return WinOpenWindowDC(hwnd); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget || !isGuiThread()) return 0;
    if (w->hdc != 0) return w->hdc;
    w->hdc = GpiCreateWidgetDC(w->widget);
    // Called from any thread: the repaint request travels to the GUI thread.
    GpiSetWidgetDCInvalidate(
        w->hdc, [hwnd] { postToGui([hwnd] { WinInvalidateRect(hwnd, nullptr, FALSE); }); });
    return w->hdc;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinInvalidateRect(hwnd, prcl, fIncludeChildren); });
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    // A frame hands a full invalidation on to its client, which does the drawing; with a
    // rectangle, only the frame's own widget is updated.
    if (w->kind == Kind::Frame && w->client != 0) {
        if (prcl == nullptr) WinInvalidateRect(w->client, nullptr, TRUE);
        if (w->widget) w->widget->update();
        return TRUE;
    }
    if (!w->widget) return FALSE;
    // The flag covers the whole window; the rectangle only limits what Qt repaints, and so what
    // WinBeginPaint clips to.
    if (w->paint) w->paint->invalid = true;
    QRect r = prcl != nullptr ? GpiQtRect(*prcl, w->widget->height()) : w->widget->rect();
    // repaint() paints before this call returns, while update() queues the event and lets Qt merge
    // several requests.
    if ((w->classStyle & CS_SYNCPAINT) || (w->style & WS_SYNCPAINT))
        w->widget->repaint(r);
    else
        w->widget->update(r);
    return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinValidateRect(hwnd, prcl, fIncludeChildren); });
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    // Drops the pending WM_PAINT for the whole window, whatever prcl says. A Qt paint event
    // already queued still comes, but only shows the image.
    if (w->paint) w->paint->invalid = false;
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinUpdateWindow(hwnd); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // Paints at once, but WM_PAINT is sent only if the window was invalidated before.
    w->widget->repaint();
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG color) {
    if (prcl == nullptr) return FALSE;
    return GpiFillRect(hps, prcl, color);
}

// The space's height is needed to turn bottom-up coordinates into Qt's top-down ones.
static QRect deviceRect(HPS hps, const RECTL& r) {
    SIZEL size{0, 0};
    GpiQueryPS(hps, &size);
    return GpiQtRect(r, size.cy);
}

// Draws or measures text and returns the length of the converted string, not the number of
// characters that fitted. A negative cchText takes the text up to its terminator. If flags
// conflict, centering wins over right or bottom.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ text, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd) {
    QPainter* painter = GpiQueryPainter(hps);
    if (painter == nullptr || text == nullptr || prcl == nullptr) return 0;
    QString s = toQt(text, cchText < 0 ? -1 : cchText);
    int flags = (flCmd & DT_CENTER)  ? Qt::AlignHCenter
                : (flCmd & DT_RIGHT) ? Qt::AlignRight
                                     : Qt::AlignLeft;
    flags |= (flCmd & DT_VCENTER)  ? Qt::AlignVCenter
             : (flCmd & DT_BOTTOM) ? Qt::AlignBottom
                                   : Qt::AlignTop;
    if (flCmd & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (flCmd & DT_MNEMONIC) {
        // Literal ampersands are doubled before '~' is replaced; the other order would double the
        // new mnemonic marks too. "~Save & Exit" becomes "&Save && Exit".
        s.replace(QLatin1Char('&'), QLatin1String("&&"));
        s.replace(QLatin1Char('~'), QLatin1Char('&'));
        flags |= Qt::TextShowMnemonic;
    }
    SIZEL size{0, 0};
    GpiQueryPS(hps, &size);
    QRect r = deviceRect(hps, *prcl);
    // Font and pen changes below stay local; both ways out must restore.
    painter->save();
    painter->setFont(painter->font().family().isEmpty() ? GpiDefaultFont() : painter->font());
    // Measuring draws nothing: it overwrites *prcl with the bounding box, flipped back to
    // bottom-up. With a height of 200, a box at y = 20 that is 15 high gets bottom 165 and top
    // 180.
    if (flCmd & DT_QUERYEXTENT) {
        QRect b = painter->boundingRect(r, flags, s);
        *prcl = RECTL{b.x(), size.cy - (b.y() + b.height()), b.x() + b.width(), size.cy - b.y()};
        painter->restore();
        return static_cast<LONG>(s.size());
    }
    if (flCmd & DT_ERASERECT) painter->fillRect(r, GpiColorFromIndex(hps, clrBack));
    QFont f = painter->font();
    f.setUnderline((flCmd & DT_UNDERSCORE) != 0);
    f.setStrikeOut((flCmd & DT_STRIKEOUT) != 0);
    painter->setFont(f);
    painter->setPen(GpiColorFromIndex(hps, clrFore));
    painter->drawText(r, flags, s);
    painter->restore();
    return static_cast<LONG>(s.size());
}

// Draws the border as four filled bars inside the rectangle, cx wide at the sides and cy high at
// top and bottom. DB_RAISED is tested before DB_DEPRESSED; with neither, all bars take clrFore.
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG fl) {
    QPainter* painter = GpiQueryPainter(hps);
    if (painter == nullptr || prcl == nullptr) return FALSE;
    QRect r = deviceRect(hps, *prcl);
    if (fl & DB_INTERIOR)
        painter->fillRect(r.adjusted(cx, cy, -cx, -cy), GpiColorFromIndex(hps, clrBack));
    QColor light = GpiColorFromIndex(hps, CLR_WHITE), dark = GpiColorFromIndex(hps, CLR_DARKGRAY);
    QColor topLeft = (fl & DB_RAISED)      ? light
                     : (fl & DB_DEPRESSED) ? dark
                                           : GpiColorFromIndex(hps, clrFore);
    QColor bottomRight = (fl & DB_RAISED)      ? dark
                         : (fl & DB_DEPRESSED) ? light
                                               : GpiColorFromIndex(hps, clrFore);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), cy), topLeft);
    painter->fillRect(QRect(r.left(), r.top(), cx, r.height()), topLeft);
    // QRect::bottom() is the last row inside, hence the + 1: top 10 and height 20 give bottom 29,
    // so cy = 2 fills rows 28 and 29. Drawn after the top and left bars, these two take the shared
    // corners.
    painter->fillRect(QRect(r.left(), r.bottom() - cy + 1, r.width(), cy), bottomRight);
    painter->fillRect(QRect(r.right() - cx + 1, r.top(), cx, r.height()), bottomRight);
    return TRUE;
}
