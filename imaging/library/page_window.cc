/*
 * Shows an image on a scaled page and lets the mouse move or size it. PageProc keeps one PageState
 * per window, and the PGM_ messages read or change it, the changes normally followed by a repaint.
 * Painting, pointer choice and dragging derive their rectangles afresh from that state through
 * PageArea and ImageRect, so they agree on where the image is. A drag runs the same scaling
 * backwards and stores the result in page pels, which makes the stored values independent of the
 * window's size.
 */
#include "imaging/library/page_window.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace {

// The window's state. The page is shown as the largest rectangle of its
// aspect ratio inside the window's frame, centred.
struct PageState {
    // Zero until PGM_SETPAGESIZE arrives; PageArea then takes the whole inner area and Paint fills
    // it gray.
    SIZEL page{0, 0};  // device pels
    HBITMAP bitmap = NULLHANDLE;
    SIZEL bitmapSize{0, 0};
    POINTL position{0, 0};  // page pels
    SIZEL size{0, 0};       // page pels
};

// Null before WM_CREATE has stored the state and again after WM_DESTROY, hence the null checks for
// painting and mouse messages.
PageState* StateOf(HWND hwnd) {
    return static_cast<PageState*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// The page's area in the window, inside a one-pel frame.
RECTL PageArea(HWND hwnd, const PageState& s) {
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    const LONG w = std::max<LONG>(r.xRight - 2, 1), h = std::max<LONG>(r.yTop - 2, 1);
    LONG aw = w, ah = h;
    if (s.page.cx > 0 && s.page.cy > 0) {
        // Compares the two aspect ratios by cross-multiplying, in 64 bits so large pages do not
        // overflow. With 200 x 200 inside the frame and a page of 2100 x 2970, 594000 > 420000, so
        // the height limits: aw is 200 * 2100 / 2970 = 141, ah stays 200 and x becomes 1 + 59 / 2
        // = 30.
        if (static_cast<std::int64_t>(w) * s.page.cy > static_cast<std::int64_t>(h) * s.page.cx)
            aw = std::max<LONG>(
                static_cast<LONG>(static_cast<std::int64_t>(h) * s.page.cx / s.page.cy), 1);
        else
            ah = std::max<LONG>(
                static_cast<LONG>(static_cast<std::int64_t>(w) * s.page.cy / s.page.cx), 1);
    }
    const LONG x = 1 + (w - aw) / 2, y = 1 + (h - ah) / 2;
    return RECTL{x, y, x + aw, y + ah};  // right and top exclusive
}

// Rounds toward zero, so scaling down and back up can lose a few pels; an unset page size (from =
// 0) gives 0 instead of a division by zero.
LONG Scale(LONG value, LONG to, LONG from) {
    return from > 0 ? static_cast<LONG>(static_cast<std::int64_t>(value) * to / from) : 0;
}

// The image's rectangle in window pels (right and top exclusive).
RECTL ImageRect(HWND hwnd, const PageState& s) {
    const RECTL area = PageArea(hwnd, s);
    const LONG aw = area.xRight - area.xLeft, ah = area.yTop - area.yBottom;
    const LONG x = area.xLeft + Scale(s.position.x, aw, s.page.cx);
    const LONG y = area.yBottom + Scale(s.position.y, ah, s.page.cy);
    // At least one pel each way, so a tiny image can still be seen and hit with the mouse.
    return RECTL{x, y, x + std::max<LONG>(Scale(s.size.cx, aw, s.page.cx), 1),
                 y + std::max<LONG>(Scale(s.size.cy, ah, s.page.cy), 1)};
}

void Paint(HWND hwnd, const PageState& s) {
    RECTL all{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, SYSCLR_DIALOGBACKGROUND);
    const RECTL area = PageArea(hwnd, s);
    // The frame lies one pel outside the page's area, in the margin PageArea leaves for it.
    RECTL frame{area.xLeft - 1, area.yBottom - 1, area.xRight + 1, area.yTop + 1};
    WinDrawBorder(hps, &frame, 1, 1, CLR_BLACK, CLR_BLACK, DB_STANDARD);
    if (s.bitmap == NULLHANDLE || s.page.cx <= 0 || s.page.cy <= 0) {
        WinFillRect(hps, &area, CLR_PALEGRAY);
    } else {
        WinFillRect(hps, &area, CLR_WHITE);
        const RECTL image = ImageRect(hwnd, s);
        // The blit takes the target's corners as inclusive, hence the - 1, but the source's far
        // corner as exclusive, hence the full bitmap size.
        const POINTL points[4] = {{image.xLeft, image.yBottom},
                                  {image.xRight - 1, image.yTop - 1},
                                  {0, 0},
                                  {s.bitmapSize.cx, s.bitmapSize.cy}};
        GpiWCBitBlt(hps, s.bitmap, 4, points, ROP_SRCCOPY, BBO_IGNORE);
        // Inverting keeps the outline visible on dark and light images alike; the mix is put back
        // afterwards.
        GpiSetMix(hps, FM_INVERT);
        POINTL from{image.xLeft, image.yBottom}, to{image.xRight - 1, image.yTop - 1};
        GpiMove(hps, &from);
        GpiBox(hps, DRO_OUTLINE, &to, 0, 0);
        GpiSetMix(hps, FM_DEFAULT);
    }
    WinEndPaint(hps);
}

void Repaint(HWND hwnd, MPARAM noRepaint) {
    // A caller that sets both position and size can pass nonzero with the first message and zero
    // with the second, for a single repaint.
    if (noRepaint == nullptr) WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The edges a press at (x, y) on the image moves: TF_MOVE in the centre.
ULONG ZoneEdges(const RECTL& image, LONG x, LONG y) {
    // Window coordinates grow upward, so vertical zone 0 is the bottom edge. A corner press
    // combines two edges; zones 1 and 2 give TF_TOP alone. An extent of 1 or 2 pels has just the
    // middle zone.
    const int zx = PageZone(x - image.xLeft, image.xRight - image.xLeft,
                            WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER));
    const int zy = PageZone(y - image.yBottom, image.yTop - image.yBottom,
                            WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER));
    if (zx == 1 && zy == 1) return TF_MOVE;
    ULONG edges = 0;
    if (zx == 0) edges |= TF_LEFT;
    if (zx == 2) edges |= TF_RIGHT;
    if (zy == 0) edges |= TF_BOTTOM;
    if (zy == 2) edges |= TF_TOP;
    return edges;
}

LONG PointerOf(ULONG edges) {
    switch (edges) {
        case TF_LEFT:
        case TF_RIGHT:
            return SPTR_SIZEWE;
        case TF_TOP:
        case TF_BOTTOM:
            return SPTR_SIZENS;
        case TF_LEFT | TF_TOP:
        case TF_RIGHT | TF_BOTTOM:
            return SPTR_SIZENWSE;
        case TF_RIGHT | TF_TOP:
        case TF_LEFT | TF_BOTTOM:
            return SPTR_SIZENESW;
        // Reached for TF_MOVE, so the centre of the image shows the plain arrow.
        default:
            return SPTR_ARROW;
    }
}

bool Inside(const RECTL& r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

void Track(HWND hwnd, PageState& s, LONG x, LONG y) {
    const RECTL image = ImageRect(hwnd, s);
    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 1;
    ti.rclTrack = image;
    ti.rclBoundary = PageArea(hwnd, s);
    ti.ptlMinTrackSize = {1, 1};
    // TF_ALLINBOUNDARY keeps the whole tracked rectangle within the page's area given above.
    ti.fs = ZoneEdges(image, x, y) | TF_GRID | TF_ALLINBOUNDARY;
    // A cancelled drag returns false and leaves position and size untouched.
    if (!WinTrackRect(hwnd, NULLHANDLE, &ti)) return;
    const RECTL area = PageArea(hwnd, s);
    const LONG aw = area.xRight - area.xLeft, ah = area.yTop - area.yBottom;
    const RECTL& t = ti.rclTrack;
    s.position = {Scale(t.xLeft - area.xLeft, s.page.cx, aw),
                  Scale(t.yBottom - area.yBottom, s.page.cy, ah)};
    // The size is rewritten only when the drag changed it, since rounding would otherwise shrink
    // the image on a mere move: on a 2100-pel page shown 141 wide, a width of 1000 is drawn as 67,
    // and 67 scales back to 997.
    if (t.xRight - t.xLeft != image.xRight - image.xLeft ||
        t.yTop - t.yBottom != image.yTop - image.yBottom)
        s.size = {std::max<LONG>(Scale(t.xRight - t.xLeft, s.page.cx, aw), 1),
                  std::max<LONG>(Scale(t.yTop - t.yBottom, s.page.cy, ah), 1)};
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

MRESULT EXPENTRY PageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PageState* s = StateOf(hwnd);
    switch (msg) {
        case WM_CREATE:
            s = new PageState;
            WinSetWindowPtr(hwnd, QWL_USER, s);
            return nullptr;
        case WM_DESTROY:
            // The window owns its state; clearing the pointer keeps later messages from reaching
            // the freed memory.
            delete s;
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            return nullptr;
        case WM_PAINT:
            if (s != nullptr) Paint(hwnd, *s);
            return nullptr;
        case PGM_SETPAGESIZE:
            s->page = {static_cast<LONG>(LONGFROMMP(mp1)), static_cast<LONG>(LONGFROMMP(mp2))};
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case PGM_QUERYPAGESIZE:
            *static_cast<PSIZEL>(PVOIDFROMMP(mp1)) = s->page;
            return MRFROMLONG(TRUE);
        case PGM_SETBITMAP:
            // Only the handle is stored and the window never deletes the bitmap. Size and position
            // start afresh, with a size of 0 x 0 when the handle is null.
            s->bitmap = LONGFROMMP(mp1);
            s->bitmapSize = {0, 0};
            if (s->bitmap != NULLHANDLE) GpiQueryBitmapDimension(s->bitmap, &s->bitmapSize);
            s->position = {0, 0};
            s->size = s->bitmapSize;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case PGM_QUERYBITMAP:
            return MRFROMLONG(s->bitmap);
        case PGM_SETPOSITION:
            s->position = *static_cast<PPOINTL>(PVOIDFROMMP(mp1));
            Repaint(hwnd, mp2);
            return MRFROMLONG(TRUE);
        case PGM_QUERYPOSITION:
            *static_cast<PPOINTL>(PVOIDFROMMP(mp1)) = s->position;
            return MRFROMLONG(TRUE);
        case PGM_SETSIZE:
            s->size = *static_cast<PSIZEL>(PVOIDFROMMP(mp1));
            Repaint(hwnd, mp2);
            return MRFROMLONG(TRUE);
        case PGM_QUERYSIZE:
            *static_cast<PSIZEL>(PVOIDFROMMP(mp1)) = s->size;
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            if (s != nullptr && s->bitmap != NULLHANDLE) {
                const RECTL image = ImageRect(hwnd, *s);
                // The casts to SHORT keep the sign: 0xFFFF is -1, a point left of the window, not
                // 65535.
                const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)),
                           y = static_cast<SHORT>(SHORT2FROMMP(mp1));
                WinSetPointer(
                    HWND_DESKTOP,
                    WinQuerySysPointer(
                        HWND_DESKTOP,
                        Inside(image, x, y) ? PointerOf(ZoneEdges(image, x, y)) : SPTR_ARROW,
                        FALSE));
                // Returning here keeps the default procedure from setting its own pointer over
                // this one.
                return MRFROMLONG(TRUE);
            }
            break;
        case WM_BUTTON1DOWN:
            if (s != nullptr && s->bitmap != NULLHANDLE) {
                const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)),
                           y = static_cast<SHORT>(SHORT2FROMMP(mp1));
                // A press beside the image starts no drag but still counts as handled.
                if (Inside(ImageRect(hwnd, *s), x, y)) Track(hwnd, *s, x, y);
                return MRFROMLONG(TRUE);
            }
            break;
        default:
            break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

bool RegisterPageClass(HIAB instance) {
    if (instance->flags & PXLF_PAGECLASS) return true;
    // CS_SIZEREDRAW redraws the whole window when its size changes, as the page's scale depends on
    // it; the last argument reserves the window words where PageProc keeps its state.
    if (!WinRegisterClass(instance->hab, kPageClass, PageProc, CS_SIZEREDRAW, 4)) return false;
    instance->flags |= PXLF_PAGECLASS;
    return true;
}
