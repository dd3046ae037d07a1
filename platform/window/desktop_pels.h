// Pels of the desktop, read one at a time for WinGetPS(HWND_DESKTOP).
#pragma once

#include <QPoint>
#include <QRgb>

#include <optional>

namespace winimpl {

/// The colour shown at a point of the screen (Qt coordinates):
///  - X11 and other window systems that let a program read the screen: the
///    root window's pel (offscreen: the top-level window there, the test
///    screen);
///  - Wayland, which does not: the desktop portal's pick-colour service (or
///    its screenshot service where there is no picker). A point asked for the
///    first time starts one interactive pick, answered once the user has
///    clicked; the result stands for that point until another is asked.
/// Nothing when the pel cannot be read (yet), and on other threads than the
/// window system's.
std::optional<QRgb> desktopPel(QPoint screenPoint);
/// The desktop portal's answer alone, as under Wayland (for tests).
std::optional<QRgb> portalPel(QPoint screenPoint);

}  // namespace winimpl
