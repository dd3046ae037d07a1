/*
 * Offers the display's cell sizes as menu items and applies the stored or chosen one. Both
 * StartFonts and ChooseFont set the size in the video space, then call keepCellSize, which reads
 * back what is in force, stores it and moves the check mark. They end by posting UM_FITFRAME so
 * that the frame follows the new size. StartFonts must run first, since it fills the cellSizes
 * list that ChooseFont indexes.
 */
#include "terminal/window/fonts.h"

#include <cstdio>

#include "platform/graphics/dev.h"
#include "platform/profile/profile.h"
#include "terminal/profile/profiles.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

constexpr char kFontKey[] = "_TWYFONT";

// Least significant byte first: the bytes 16, 1, 0, 0 give 16 + 256 = 272.
LONG readLong(const BYTE* p) {
    return static_cast<LONG>(static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 |
                             static_cast<ULONG>(p[2]) << 16 | static_cast<ULONG>(p[3]) << 24);
}

void writeLong(BYTE* p, LONG v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(static_cast<ULONG>(v) >> (8 * i));
}

HWND menuBar(Terminal& t) {
    return WinWindowFromID(t.frame, FID_MENU);
}

/// Stores the video space's cell size and checks its menu item.
void keepCellSize(Terminal& t) {
    VioGetDeviceCellSize(&t.cellHeight, &t.cellWidth, t.hvps);
    BYTE stored[8];
    writeLong(stored, t.cellWidth);
    writeLong(stored + 4, t.cellHeight);
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, kFontKey, stored, sizeof stored);
    if (t.fontIndex >= 0) WinCheckMenuItem(menuBar(t), IDM_FONT_FIRST + t.fontIndex, FALSE);
    // Stays -1 when the size in force is not in the list, and then no item is checked.
    t.fontIndex = -1;
    for (std::size_t i = 0; i < t.cellSizes.size(); ++i)
        if (t.cellSizes[i].cx == t.cellWidth && t.cellSizes[i].cy == t.cellHeight)
            t.fontIndex = static_cast<int>(i);
    if (t.fontIndex >= 0) WinCheckMenuItem(menuBar(t), IDM_FONT_FIRST + t.fontIndex, TRUE);
}

}  // namespace

void StartFonts(Terminal& t) {
    // Room for an 8-byte header, with the number of sizes at offset 4, and 16 width and height
    // pairs of 8 bytes.
    BYTE sizes[8 + 8 * kMaxFonts] = {};
    LONG cb = sizeof sizes;
    if (DevEscape(t.hdc, DEVESC_QUERYVIOCELLSIZES, 0, nullptr, &cb, sizes) == DEV_OK && cb >= 8 &&
        readLong(sizes + 4) > 0) {
        MENUITEM fonts{};
        WinSendMsg(menuBar(t), MM_QUERYITEM, MPFROM2SHORT(IDM_FONTS, TRUE), &fonts);
        for (USHORT id = IDM_FONT_FIRST; id < IDM_FONT_FIRST + kMaxFonts; ++id)
            WinSendMsg(fonts.hwndSubMenu, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), nullptr);
        t.cellSizes.clear();
        // Never reads more pairs than were returned: with cb = 40 at most (40 - 8) / 8 = 4 count.
        const LONG n = std::min<LONG>(readLong(sizes + 4), (cb - 8) / 8);
        for (LONG i = 0; i < n && i < kMaxFonts; ++i) {
            const VIOFONTCELLSIZE s{readLong(sizes + 8 + 8 * i), readLong(sizes + 12 + 8 * i)};
            t.cellSizes.push_back(s);
            char text[32];
            std::snprintf(text, sizeof text, "%ldx%ld", static_cast<long>(s.cy),
                          static_cast<long>(s.cx));
            MENUITEM item{MIT_END, MIS_TEXT, 0, static_cast<USHORT>(IDM_FONT_FIRST + i), 0, 0};
            WinSendMsg(fonts.hwndSubMenu, MM_INSERTITEM, &item, text);
        }
    }
    BYTE stored[8];
    ULONG got = sizeof stored;
    // A missing, wrongly sized or non-positive entry is ignored. The width is stored first, but
    // the Vio call takes the height first.
    if (PrfQueryProfileData(HINI_USERPROFILE, kProfileApp, kFontKey, stored, &got) &&
        got == sizeof stored && readLong(stored) > 0 && readLong(stored + 4) > 0)
        VioSetDeviceCellSize(static_cast<SHORT>(std::min<LONG>(readLong(stored + 4), 255)),
                             static_cast<SHORT>(std::min<LONG>(readLong(stored), 255)), t.hvps);
    keepCellSize(t);
    PostRetry(t.client, UM_FITFRAME, MPFROMSHORT(1), nullptr);
}

void ChooseFont(Terminal& t, int index) {
    if (index < 0 || index >= static_cast<int>(t.cellSizes.size())) return;
    const VIOFONTCELLSIZE& s = t.cellSizes[static_cast<std::size_t>(index)];
    VioSetDeviceCellSize(static_cast<SHORT>(s.cy), static_cast<SHORT>(s.cx), t.hvps);
    keepCellSize(t);
    PostRetry(t.client, UM_FITFRAME, MPFROMSHORT(3), nullptr);
}

}  // namespace twy
