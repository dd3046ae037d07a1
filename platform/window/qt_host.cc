// A registered class's window hosting a Qt widget of another platform library.
#include "platform/window/qt_host.h"

#include <QApplication>
#include <QEvent>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

/// Passes the hosted widget's focus changes to the window's procedure.
class FocusRelay : public QObject {
  public:
    // The hosted widget is the relay's parent, so Qt deletes the relay together with it.
    FocusRelay(QWidget* hosted, HWND hwnd) : QObject(hosted), hwnd_(hwnd) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            dispatch(hwnd_, WM_SETFOCUS, MPFROMHWND(lastFocusLost()), MPFROMSHORT(TRUE));
        else if (e->type() == QEvent::FocusOut)
            dispatch(hwnd_, WM_SETFOCUS, MPFROMHWND(handleOfWidget(QApplication::focusWidget())),
                     MPFROMSHORT(FALSE));
        // False lets the event go on to the hosted widget, which still does its own focus
        // handling.
        return false;
    }

  private:
    HWND hwnd_;
};

}  // namespace
}  // namespace winimpl

using namespace winimpl;

BOOL WinHostQtWidget(HWND hwnd, QWidget* widget) {
    Window* w = lookup(hwnd);
    if (w == nullptr || widget == nullptr || !w->widget || w->kind != Kind::Client ||
        !isGuiThread())
        return FALSE;
    w->hosted = widget;
    // The parent comes first because the geometry below is relative to it. setParent also hides
    // the widget, hence the show() at the end.
    widget->setParent(w->widget);
    widget->setGeometry(w->widget->rect());
    widget->installEventFilter(new FocusRelay(widget, hwnd));
    // Focus given to the window's own widget passes to the hosted one, whose focus events the
    // relay then reports to the procedure.
    w->widget->setFocusProxy(widget);
    widget->show();
    return TRUE;
}

QWidget* WinQueryHostedQtWidget(HWND hwnd) {
    Window* w = lookup(hwnd);
    return w != nullptr ? w->hosted.data() : nullptr;
}
