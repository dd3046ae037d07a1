/*
 * Switches a window's repainting through its widget, returning FALSE when the handle has no window
 * or widget.
 */
#include "console/murmur/window_update.h"

#include "platform/window/internal.h"

namespace murmur {

BOOL EnableWindowUpdate(HWND hwnd, BOOL enable) {
    winimpl::Window* w = winimpl::lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    w->widget->setUpdatesEnabled(enable != FALSE);
    return TRUE;
}

}  // namespace murmur
