// Private Qt widgets of the window manager: the widget of a registered
// class's window and the frame's top-level widget.
#pragma once

#include <QWidget>

#include "platform/window/internal.h"

class QGridLayout;

namespace winimpl {

/// The widget of a window of a registered class: its Qt events become
/// messages to the window's procedure.
class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(QWidget* parent);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key for the procedure

  private:
    MRESULT send(ULONG msg, MPARAM mp1, MPARAM mp2);
    void mouse(QMouseEvent* e, ULONG msg1, ULONG msg2, ULONG msg3);
};

/// The top-level widget of a frame: menu bar, client, scroll bars.
class FrameWidget : public QWidget {
  public:
    FrameWidget();
    QGridLayout* grid() const { return grid_; }
    /// The program's own size (without decoration): neither held by the
    /// limits of the user's sizing nor moved off it by the window manager's
    /// grid; without a sizing border the frame keeps it fixed.
    void programResize(QSize size, bool sizable);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QGridLayout* grid_;
};

/// Paint handling of a widget with a backing image (paint.cc).
void paintWithBacking(HWND hwnd, QWidget* widget, QPaintEvent* e);

}  // namespace winimpl
