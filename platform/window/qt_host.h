// For platform libraries whose window class shows a Qt widget of its own (the
// edit control): the window hosts that widget. Not for programs.
#pragma once

#include "platform/window/wintypes.h"

class QWidget;

/// Makes the window (of a registered class, from its WM_CREATE on) host
/// widget: the widget is put into the window and fills it as it is sized,
/// takes the focus the window is given, and its focus changes reach the
/// window's procedure as WM_SETFOCUS. Keys the widget does not take go to the
/// window as WM_CHAR. The window's destruction deletes a widget still there.
/// FALSE for a window without a widget of its own, a null widget, or a call
/// from another thread.
BOOL WinHostQtWidget(HWND hwnd, QWidget* widget);

/// The widget a window hosts, or nullptr.
QWidget* WinQueryHostedQtWidget(HWND hwnd);
