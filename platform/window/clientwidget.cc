// Events of a registered class's window, turned into messages.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/window/widgets.h"

namespace winimpl {

// Turns the Qt events of a window into platform messages and hands them to its window procedure.
// Most handlers pack their parameters and go through send(), which finds the handle and
// dispatches; painting goes to paintWithBacking instead. Resizing and showing mark the window's
// paint state invalid before their message is sent. Mouse tracking is on because Qt would
// otherwise report moves only while a button is held, and the opaque attribute keeps Qt from
// clearing the background before each paint.
ClientWidget::ClientWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MRESULT ClientWidget::send(ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND h = handleOfWidget(this);
    // A widget without a handle, or one whose handle now leads to another widget, sends nothing,
    // and the caller sees null as for an unanswered message.
    if (h == 0 || lookup(h)->widget != this) return nullptr;
    return dispatch(h, msg, mp1, mp2);
}

bool ClientWidget::event(QEvent* e) {
    return QWidget::event(e);
}

void ClientWidget::paintEvent(QPaintEvent* e) {
    HWND h = handleOfWidget(this);
    if (h != 0) paintWithBacking(h, this, e);
}

void ClientWidget::resizeEvent(QResizeEvent* e) {
    // Done before WM_SIZE goes out, so a procedure that lays out its own children has the last
    // word.
    keepChildrenAtBottom(this, e->oldSize().height(), e->size().height());
    HWND h = handleOfWidget(this);
    if (Window* w = lookup(h); w != nullptr) {
        if (w->paint) w->paint->invalid = true;
        if (w->hosted) w->hosted->setGeometry(rect());
    }
    // Before the first resize Qt has no old size and gives an invalid one; the message then
    // carries 0, 0.
    QSize o = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
    send(WM_SIZE, MPFROM2SHORT(o.width(), o.height()),
         MPFROM2SHORT(e->size().width(), e->size().height()));
}

void ClientWidget::moveEvent(QMoveEvent*) {
    HWND h = handleOfWidget(this);
    Window* w = lookup(h);
    if (w != nullptr && (w->classStyle & CS_MOVENOTIFY)) send(WM_MOVE, nullptr, nullptr);
}

void ClientWidget::keyPressEvent(QKeyEvent* e) {
    KeyInfo k = translateKey(*e, false);
    // A null answer means the key was not used; ignoring the event lets Qt offer it to the parent
    // widget.
    if (send(WM_CHAR, MPFROMSH2CH(k.fs, k.repeat, k.scan), MPFROM2SHORT(k.ch, k.vk)) == nullptr)
        e->ignore();
}

void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
    KeyInfo k = translateKey(*e, true);
    if (send(WM_CHAR, MPFROMSH2CH(k.fs, k.repeat, k.scan), MPFROM2SHORT(k.ch, k.vk)) == nullptr)
        e->ignore();
}

void ClientWidget::mouse(QMouseEvent* e, ULONG msg1, ULONG msg2, ULONG msg3) {
    ULONG msg = e->button() == Qt::LeftButton     ? msg1
                : e->button() == Qt::RightButton  ? msg2
                : e->button() == Qt::MiddleButton ? msg3
                                                  : 0;
    if (msg == 0) return;
    const POINTL p = toPlatformPel(this, e->position().toPoint());
    send(msg, MPFROM2SHORT(p.x, p.y), MPFROM2SHORT(0, keyboardFlags()));
}

void ClientWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    mouse(e, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN);
}
void ClientWidget::mouseReleaseEvent(QMouseEvent* e) {
    mouse(e, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP);
}
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    mouse(e, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e) {
    const POINTL p = toPlatformPel(this, e->position().toPoint());
    send(WM_MOUSEMOVE, MPFROM2SHORT(p.x, p.y), MPFROM2SHORT(0, keyboardFlags()));
}

void ClientWidget::focusInEvent(QFocusEvent*) {
    send(WM_SETFOCUS, MPFROMHWND(lastFocusLost()), MPFROMSHORT(TRUE));
}
void ClientWidget::focusOutEvent(QFocusEvent*) {
    send(WM_SETFOCUS, MPFROMHWND(handleOfWidget(QApplication::focusWidget())), MPFROMSHORT(FALSE));
}

void ClientWidget::showEvent(QShowEvent*) {
    if (Window* w = lookup(handleOfWidget(this)); w != nullptr && w->paint)
        w->paint->invalid = true;
    send(WM_SHOW, MPFROMSHORT(TRUE), nullptr);
}
void ClientWidget::hideEvent(QHideEvent*) {
    send(WM_SHOW, MPFROMSHORT(FALSE), nullptr);
}

}  // namespace winimpl
