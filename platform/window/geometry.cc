// Conversion between the platform's coordinates (origin lower left, y up,
// pel rows counted from the bottom) and Qt's (origin top left, y down).
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include "platform/window/internal.h"

namespace winimpl {

// Converts points, pels and rectangles between the two y directions by flipping y against a
// height: the parent's for child windows, the primary screen's for top-level ones, the widget's
// own for pels inside it. Moves between window and screen coordinates pass through Qt's global
// coordinates in between. Width and height both read as 0 while there is no primary screen. The
// file also answers queries for system metrics and colours.
int screenWidth() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry().width() : 0;
}

int screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry().height() : 0;
}

static bool isTopLevel(const Window& w) {
    return w.widget && w.widget->isWindow();
}

int parentHeight(const Window& w) {
    if (!w.widget || isTopLevel(w) || w.widget->parentWidget() == nullptr) return screenHeight();
    return w.widget->parentWidget()->height();
}

// A rectangle flips by its far edge, so cy is subtracted as well: in a parent 400 high, y 50 with
// cy 100 gives a Qt top of 250. platformRect undoes this.
QRect toQtRect(const Window& w, LONG x, LONG y, LONG cx, LONG cy) {
    return QRect(x, parentHeight(w) - y - cy, cx, cy);
}

void platformRect(const Window& w, LONG* x, LONG* y, LONG* cx, LONG* cy) {
    QRect g;
    // Top-level windows are measured with their window frame, children without. With no widget the
    // rectangle stays empty, and y comes out as the screen height.
    if (w.widget) g = isTopLevel(w) ? w.widget->frameGeometry() : w.widget->geometry();
    *x = g.x();
    *y = parentHeight(w) - g.y() - g.height();
    *cx = g.width();
    *cy = g.height();
}

// Qt keeps a child's distance from the top on a resize; shifting by the height difference keeps
// its distance from the bottom instead. Growing from 300 to 360 moves a child at y 40 to y 100. A
// negative old height means there is nothing to compare with.
void keepChildrenAtBottom(QWidget* parent, int oldHeight, int newHeight) {
    if (oldHeight < 0 || oldHeight == newHeight) return;
    for (QObject* o : parent->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child == nullptr || child->isWindow() || !child->property("tessaroPlaced").toBool())
            continue;
        child->move(child->x(), child->y() + (newHeight - oldHeight));
    }
}

// Rows are counted from 0, hence the extra 1 that edge coordinates in toQtRect do not have: of 100
// rows, row 0 becomes 99. The function is its own inverse, so both directions share it.
int flipRow(int rows, int row) {
    return rows - 1 - row;
}

QPoint toQtPel(const QWidget* widget, LONG x, LONG y) {
    return QPoint(x, flipRow(widget->height(), y));
}

POINTL toPlatformPel(const QWidget* widget, QPoint p) {
    return {p.x(), flipRow(widget->height(), p.y())};
}

QPoint toQtScreen(POINTL p) {
    return QPoint(p.x, flipRow(screenHeight(), p.y));
}

POINTL toPlatformScreen(QPoint p) {
    return {p.x(), flipRow(screenHeight(), p.y())};
}

POINTL toScreen(HWND hwnd, POINTL p) {
    Window* w = lookup(hwnd);
    // Without a widget there is nothing to map through, so the point comes back unchanged.
    if (w == nullptr || !w->widget) return p;
    return toPlatformScreen(w->widget->mapToGlobal(toQtPel(w->widget, p.x, p.y)));
}

POINTL fromScreen(HWND hwnd, POINTL p) {
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return p;
    return toPlatformPel(w->widget, w->widget->mapFromGlobal(toQtScreen(p)));
}

}  // namespace winimpl

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

#include "platform/graphics/gpi.h"

LONG WinQuerySysValue(HWND, LONG index) {
    using namespace winimpl;
    if (awayFromGui()) return onGui<LONG>(0, [&] { return WinQuerySysValue(HWND_DESKTOP, index); });
    QStyle* st = QApplication::style();
    auto pm = [st](QStyle::PixelMetric m) { return st != nullptr ? st->pixelMetric(m) : 16; };
    switch (index) {
        case SV_CXSCREEN:
            return screenWidth();
        case SV_CYSCREEN:
            return screenHeight();
        case SV_CXVSCROLL:
        case SV_CYHSCROLL:
            return pm(QStyle::PM_ScrollBarExtent);
        case SV_CYTITLEBAR:
            return pm(QStyle::PM_TitleBarHeight);
        case SV_CYMENU:
            return pm(QStyle::PM_MenuBarItemSpacing) + QFontMetrics(QApplication::font()).height() +
                   8;
        case SV_CXSIZEBORDER:
        case SV_CYSIZEBORDER:
        case SV_CXDLGFRAME:
        case SV_CYDLGFRAME:
            return 4;
        case SV_CXBORDER:
        case SV_CYBORDER:
            return 1;
        case SV_CXPOINTER:
        case SV_CYPOINTER:
        case SV_CXICON:
        case SV_CYICON:
            return 32;
        case SV_CXDBLCLK:
            return QApplication::startDragDistance();
        case SV_DBLCLKTIME:
            return QApplication::doubleClickInterval();
        default:
            return 0;
    }
}

LONG WinQuerySysColor(HWND, LONG clr, LONG) {
    return GpiDefaultColorRGB(clr);
}
