/*
 * Carries out the emulations' screen operations as Vio calls on one presentation space. Callers
 * give linear positions from 0 to kCells - 1, which are split here into row and column: 85 becomes
 * row 1, column 5. Writes and fills that start off the screen are ignored, and long lengths are
 * cut before they are narrowed to 16 bits.
 */
#include "terminal/emulation/vio_screen.h"

namespace emu {

void VioScreen::teletype(const char* text, std::size_t n) {
    while (n) {
        // One call takes a 16-bit length, so longer text goes in parts: 70000 bytes as 65535 and
        // 4465.
        const USHORT part = n > 0xFFFF ? 0xFFFF : static_cast<USHORT>(n);
        VioWrtTTY(text, part, hvps_);
        text += part;
        n -= part;
    }
}

void VioScreen::setAnsi(bool on) {
    VioSetAnsi(on ? ANSI_ON : ANSI_OFF, hvps_);
}

CursorPos VioScreen::cursor() {
    USHORT row = 0, col = 0;
    VioGetCurPos(&row, &col, hvps_);
    return CursorPos{row, col};
}

void VioScreen::setCursor(int row, int col) {
    // A negative value would turn into a large one in the cast to USHORT, so the cursor stays
    // where it is.
    if (row < 0 || col < 0) return;
    VioSetCurPos(static_cast<USHORT>(row), static_cast<USHORT>(col), hvps_);
}

void VioScreen::write(int pos, const char* text, std::size_t n, BYTE attr) {
    if (pos < 0 || pos >= kCells || n == 0) return;
    VioWrtCharStrAtt(text, static_cast<USHORT>(n > kCells ? kCells : n),
                     static_cast<USHORT>(pos / kCols), static_cast<USHORT>(pos % kCols), &attr,
                     hvps_);
}

void VioScreen::fill(int pos, int count, Cell c) {
    if (pos < 0 || pos >= kCells || count <= 0) return;
    // A cell is stored as the character followed by its attribute.
    const BYTE cell[2] = {c.ch, c.attr};
    VioWrtNCell(cell, static_cast<USHORT>(count > kCells ? kCells : count),
                static_cast<USHORT>(pos / kCols), static_cast<USHORT>(pos % kCols), hvps_);
}

Cell VioScreen::cellAt(int pos) {
    // This is the answer for a position outside the screen: a space in attribute 7.
    char cell[2] = {' ', 7};
    USHORT length = 2;
    if (pos >= 0 && pos < kCells)
        VioReadCellStr(cell, &length, static_cast<USHORT>(pos / kCols),
                       static_cast<USHORT>(pos % kCols), hvps_);
    return Cell{static_cast<BYTE>(cell[0]), static_cast<BYTE>(cell[1])};
}

void VioScreen::scrollUp(int top, int bottom, Cell c) {
    const BYTE cell[2] = {c.ch, c.attr};
    VioScrollUp(static_cast<USHORT>(top), 0, static_cast<USHORT>(bottom), kCols - 1, 1, cell,
                hvps_);
}

void VioScreen::showCursor() {
    VIOCURSORINFO info{};
    if (VioGetCurType(&info, hvps_) != 0) return;
    // The attribute 0xFFFF marks a hidden cursor; a cursor that already shows is left untouched.
    if (info.attr == 0xFFFF) {
        info.attr = 0;
        VioSetCurType(&info, hvps_);
    }
}

void VioScreen::setCursorEndLine(int line) {
    VIOCURSORINFO info{};
    if (VioGetCurType(&info, hvps_) != 0) return;
    info.cEnd = static_cast<USHORT>(line < 0 ? 0 : line);
    VioSetCurType(&info, hvps_);
}

int VioScreen::cellHeight() {
    SHORT height = 16, width = 8;
    VioGetDeviceCellSize(&height, &width, hvps_);
    return height;
}

}  // namespace emu
