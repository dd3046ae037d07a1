// Reading the pel under the pointer: the position on the desktop, the window
// there, and the pel through that window's presentation space.
#pragma once

#include <optional>

#include "platform/window/win.h"

namespace chromax {

/// Where the pointer is.
struct PointerSpot {
    POINTL desktop;  ///< desktop coordinates
    HWND window;     ///< the window under it, children included (HWND_DESKTOP elsewhere)
    bool operator==(const PointerSpot& o) const {
        return desktop.x == o.desktop.x && desktop.y == o.desktop.y && window == o.window;
    }
};
PointerSpot QueryPointerSpot();

/// The pel at a spot: its index in the window's colour table (CLR_NOINDEX when
/// it has none) and its RGB value, 0xRRGGBB.
struct Pel {
    LONG index;
    std::uint32_t rgb;
};
/// Reads the pel twice through the window's presentation space, first as an
/// index, then in RGB mode. Where that window keeps no pels of its own (a
/// frame, a control) the desktop's space is read at the same point. Nothing
/// when the pel cannot be read at all.
std::optional<Pel> ReadPel(const PointerSpot& spot);

}  // namespace chromax
