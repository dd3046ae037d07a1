/*
 * Lets the user drag out a rectangle of screen cells, outlines it and copies its text. Mark tracks
 * the rectangle in pels and stores it in the Terminal as inclusive rows and columns; CopyMark and
 * DrawMark work from those bounds and do nothing unless markActive is set. Rows count down from
 * the top while window coordinates grow upwards, so row conversions subtract from the client's
 * height. A cancelled or copied mark goes through EndMark, which also resets the menu.
 */
#include "terminal/window/mark.h"

#include <algorithm>
#include <string>

#include "terminal/window/clipboard.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

HWND menuBar(Terminal& t) {
    return WinWindowFromID(t.frame, FID_MENU);
}

LONG clientHeight(Terminal& t) {
    RECTL r;
    WinQueryWindowRect(t.client, &r);
    return r.yTop - r.yBottom;
}

/// The pels of screen cells (inclusive) in the client, as the origin shows them.
RECTL cellsToPels(Terminal& t, int top, int left, int bottom, int right) {
    // The right and top edges are exclusive. With a height of 400, cells of 8 x 16 and the origin
    // at 0, the cell in row 2, column 3 gives x 24 to 32 and y 352 to 368.
    const LONG h = clientHeight(t);
    return {(left - t.originCol) * t.cellWidth, h - (bottom + 1 - t.originRow) * t.cellHeight,
            (right + 1 - t.originCol) * t.cellWidth, h - (top - t.originRow) * t.cellHeight};
}

}  // namespace

// The old bounds stay in the Terminal, unread while markActive is false.
void EndMark(Terminal& t) {
    t.markActive = false;
    WinCheckMenuItem(menuBar(t), IDM_MARK, FALSE);
    WinEnableMenuItem(menuBar(t), IDM_COPY, FALSE);
    WinInvalidateRect(t.client, nullptr, FALSE);
}

void Mark(Terminal& t, bool fromPointer, POINTL at) {
    if (t.markActive) {
        EndMark(t);
        return;
    }
    WinCheckMenuItem(menuBar(t), IDM_MARK, TRUE);
    WinEnableMenuItem(menuBar(t), IDM_COPY, TRUE);
    const LONG h = clientHeight(t);
    int row, col;
    if (fromPointer) {
        // The top pel line is h - 1. With h = 400 and cells 16 high, y 399 to 384 give row 0 and y
        // 383 gives row 1.
        row = t.originRow + static_cast<int>((h - 1 - at.y) / t.cellHeight);
        col = t.originCol + static_cast<int>(at.x / t.cellWidth);
    } else {
        USHORT r = 0, c = 0;
        VioGetCurPos(&r, &c, t.hvps);
        row = r, col = c;
    }
    // Within the cells the client shows.
    row = std::clamp(row, static_cast<int>(t.originRow), t.originRow + t.visibleRows - 1);
    // A cursor scrolled out of view, or a click beside the last column, is moved to the nearest
    // visible cell.
    col = std::clamp(col, static_cast<int>(t.originCol), t.originCol + t.visibleCols - 1);

    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cxKeyboard = t.cellWidth;
    ti.cyGrid = ti.cyKeyboard = t.cellHeight;
    ti.rclTrack = cellsToPels(t, row, col, row, col);
    // The boundary hangs from the top edge, so a strip lower than one cell at the bottom stays
    // outside it.
    ti.rclBoundary = {0, h - t.visibleRows * t.cellHeight, t.visibleCols * t.cellWidth, h};
    ti.ptlMinTrackSize = {t.cellWidth, t.cellHeight};
    // Just the right and bottom edges move, which keeps the starting cell as the mark's top left
    // corner.
    ti.fs =
        TF_RIGHT | TF_BOTTOM | TF_GRID | TF_ALLINBOUNDARY | (fromPointer ? 0 : TF_SETPOINTERPOS);
    const HPOINTER old = WinQueryPointer(HWND_DESKTOP);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_MOVE, FALSE));
    const BOOL done = WinTrackRect(t.client, 0, &ti);
    WinSetPointer(HWND_DESKTOP, old);
    // Tracking was cancelled. The menu items were already switched above, so EndMark has to switch
    // them back.
    if (!done) {
        EndMark(t);
        return;
    }
    const RECTL& r = ti.rclTrack;
    auto clampRow = [](LONG v) { return std::clamp<int>(static_cast<int>(v), 0, emu::kRows - 1); };
    auto clampCol = [](LONG v) { return std::clamp<int>(static_cast<int>(v), 0, emu::kCols - 1); };
    t.markTop = clampRow(t.originRow + (h - r.yTop) / t.cellHeight);
    // The tracked bottom edge lies below the last row, hence the - 1: with h = 400, cells 16 high,
    // yTop 368 and yBottom 320, the mark covers rows 2 to 4.
    t.markBottom = clampRow(t.originRow + (h - r.yBottom) / t.cellHeight - 1);
    t.markLeft = clampCol(t.originCol + r.xLeft / t.cellWidth);
    t.markRight = clampCol(t.originCol + r.xRight / t.cellWidth - 1);
    t.markBottom = std::max(t.markBottom, t.markTop);
    t.markRight = std::max(t.markRight, t.markLeft);
    t.markActive = true;
    WinInvalidateRect(t.client, nullptr, FALSE);
}

void CopyMark(Terminal& t) {
    if (!t.markActive) return;
    std::string text;
    for (int row = t.markTop; row <= t.markBottom; ++row) {
        char chars[emu::kCols];
        // On input n is the number of cells wanted, on return the number read. The clamped columns
        // keep it within chars.
        USHORT n = static_cast<USHORT>(t.markRight - t.markLeft + 1);
        VioReadCharStr(chars, &n, static_cast<USHORT>(row), static_cast<USHORT>(t.markLeft),
                       t.hvps);
        for (USHORT i = 0; i < n; ++i) text.push_back(chars[i] ? chars[i] : ' ');
        text += "\r\n";
    }
    SetClipboardText(t.hab, text);
    EndMark(t);
}

void DrawMark(Terminal& t, HPS hps) {
    if (!t.markActive) return;
    // Computed from the cells at each paint, so the outline follows the text when the window
    // scrolls.
    const RECTL r = cellsToPels(t, t.markTop, t.markLeft, t.markBottom, t.markRight);
    WinDrawBorder(hps, &r, 1, 1, CLR_WHITE, CLR_BLACK, 0);
}

}  // namespace twy
