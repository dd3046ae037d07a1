/*
 * Finds the window under the pointer and reads the colour there through that window's presentation
 * space, then through the desktop's if the first read fails. A caller passes the spot from
 * QueryPointerSpot to ReadPel, so both work on the same position even if the pointer has moved on.
 */
#include "colour/chromax/sampler.h"

namespace chromax {

namespace {

std::optional<Pel> ReadThrough(HWND window, POINTL desktop) {
    POINTL p = desktop;
    if (window != HWND_DESKTOP) WinMapWindowPoints(HWND_DESKTOP, window, &p, 1);
    HPS hps = WinGetPS(window);
    if (hps == NULLHANDLE) return std::nullopt;
    // GpiQueryPel takes world coordinates, while the mapped point is in device units.
    GpiConvert(hps, CVTC_DEVICE, CVTC_WORLD, 1, &p);
    LONG index = GpiQueryPel(hps, &p);
    // The index has to be read before this switch, because afterwards the same query returns an
    // RGB value.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    LONG rgb = GpiQueryPel(hps, &p);
    WinReleasePS(hps);
    if (rgb == CLR_ERROR || rgb < 0) return std::nullopt;
    return Pel{index, std::uint32_t(rgb)};
}

}  // namespace

PointerSpot QueryPointerSpot() {
    PointerSpot spot{{0, 0}, HWND_DESKTOP};
    WinQueryPointerPos(HWND_DESKTOP, &spot.desktop);
    spot.window = WinWindowFromPoint(HWND_DESKTOP, &spot.desktop, TRUE);
    if (spot.window == NULLHANDLE) spot.window = HWND_DESKTOP;
    return spot;
}

std::optional<Pel> ReadPel(const PointerSpot& spot) {
    if (auto pel = ReadThrough(spot.window, spot.desktop)) return pel;
    // The desktop has already been tried, so a second read would repeat the failure.
    if (spot.window == HWND_DESKTOP) return std::nullopt;
    return ReadThrough(HWND_DESKTOP, spot.desktop);
}

}  // namespace chromax
