// The teletype write and its ANSI sequence processing. The parser keeps its
// state in the space, so a sequence may arrive split across writes.
//   text:     controls act, other bytes are written at the cursor
//   escape:   after ESC; "[" starts a sequence, anything else is shown
//   sequence: parameters (digits, ";", "?") up to the final character
#include <string>
#include <vector>

#include "platform/video/vps.h"

namespace vio {
namespace {

// ANSI colour numbers 0..7 (black red green yellow blue magenta cyan white) as PC colours.
constexpr BYTE kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Limits the bytes stored between "[" and the final letter. A 65th such byte ends the sequence
// without effect, and the bytes after it are treated as text.
constexpr size_t kMaxSequence = 64;

// Moves down one row and keeps the column, so "ab\ncd" puts "cd" at column 2. It also serves
// wrapping in put() and tabs past the last stop. On the last row the cursor row stays and the
// contents move up instead. With ANSI off, the blank attribute comes from the cell under the
// cursor, read before the scroll overwrites it.
void lineFeed(Space& s) {
    if (s.curRow + 1 < s.rows) {
        ++s.curRow;
        return;
    }
    // At the last row: scroll the whole space, the new row blank in the current attribute.
    const BYTE attr = s.ansi ? s.ansiAttr : s.at(s.curRow, s.curCol)[1];
    s.scrollUp(0, 0, s.rows - 1, s.cols - 1, 1, ' ', attr);
}

// Writes one cell and advances. The wrap happens as soon as the last column is filled, not at the
// next character, so filling the bottom right cell scrolls the space at once.
void put(Space& s, BYTE ch) {
    BYTE* cell = s.at(s.curRow, s.curCol);
    cell[0] = ch;
    // With ANSI off the cell keeps the attribute it already had.
    if (s.ansi) cell[1] = s.ansiAttr;
    if (++s.curCol >= s.cols) {
        // The column is reset first because lineFeed() may read the cell at the cursor, and a
        // column equal to cols lies outside the row.
        s.curCol = 0;
        lineFeed(s);
    }
}

void control(Space& s, BYTE ch) {
    switch (ch) {
        case '\r':
            s.curCol = 0;
            break;
        case '\n':
            lineFeed(s);
            break;
        case '\b':
            if (s.curCol > 0) --s.curCol;
            break;
        case '\a':
            ring();
            break;
        case '\t': {
            // Stops are at multiples of 8: from column 1, (1 / 8 + 1) * 8 = 8, and from column 8
            // it is 16. In 80 columns, a tab from column 72 or later gives 80 and wraps to the
            // next row. Cells passed over are left unchanged.
            const USHORT next = static_cast<USHORT>((s.curCol / 8 + 1) * 8);
            if (next >= s.cols) {
                s.curCol = 0;
                lineFeed(s);
            } else {
                s.curCol = next;
            }
            break;
        }
    }
}

// Splits the collected bytes into numbers, with -1 for one left out: "1;;3" gives 1, -1, 3 and an
// empty sequence gives a single -1, so the result is never empty. Bytes other than digits and
// semicolons, such as "?", are skipped.
std::vector<int> params(const std::string& seq) {
    std::vector<int> out;
    int value = -1;
    for (char c : seq) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // The cap keeps long digit runs from overflowing int; the largest intermediate value
            // is 99999.
            if (value > 9999) value = 9999;
        } else if (c == ';') {
            out.push_back(value);
            value = -1;
        }
    }
    out.push_back(value);
    return out;
}

// The fallback replaces a missing or omitted number, but an explicit 0 is returned as 0.
int param(const std::vector<int>& p, size_t i, int fallback) {
    return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// Applies the numbers from left to right to the space's current attribute, so "0;31" resets first
// and then colours. Bits 0 to 2 are the foreground, bit 3 brightness, bits 4 to 6 the background,
// and bit 7 is set by 5. Numbers without a branch change nothing.
void selectGraphicRendition(Space& s, const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        // An omitted number counts as 0, so ESC[m resets to attribute 7.
        const int v = p[i] < 0 ? 0 : p[i];
        BYTE& a = s.ansiAttr;
        if (v == 0)
            a = 7;
        else if (v == 1)
            a |= 0x08;
        else if (v == 5)
            a |= 0x80;
        else if (v == 7)
            a = static_cast<BYTE>((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
        else if (v == 8)
            a = static_cast<BYTE>((a & 0xF0) | ((a >> 4) & 0x07));
        else if (v >= 30 && v <= 37)
            a = static_cast<BYTE>((a & 0xF8) | kAnsiToPc[v - 30]);
        else if (v >= 40 && v <= 47)
            a = static_cast<BYTE>((a & 0x8F) | (kAnsiToPc[v - 40] << 4));
    }
}

void execute(Space& s, char final) {
    const std::vector<int> p = params(s.sequence);
    // Repeat count for the cursor moves A to D: omitted or 0 both mean one step. Those moves stop
    // at the edges and never scroll.
    const int n = std::max(1, param(p, 0, 1));
    switch (final) {
        case 'm':
            selectGraphicRendition(s, p);
            break;
        case 'H':
        case 'f': {
            // Positions count from 1 in the sequence and from 0 in the space; omitted ones mean 1,
            // so ESC[H goes to 0,0.
            const int row = param(p, 0, 1) - 1, col = param(p, 1, 1) - 1;
            // A position outside the space leaves the cursor where it is.
            if (row >= 0 && row < s.rows && col >= 0 && col < s.cols) {
                s.curRow = static_cast<USHORT>(row);
                s.curCol = static_cast<USHORT>(col);
            } else if (row < 0 || col < 0) {
                // Reached when a parameter is an explicit 0, which becomes -1. Both values are
                // then clamped: ESC[0;5H goes to row 0, column 4.
                s.curRow = static_cast<USHORT>(std::max(0, std::min<int>(row, s.rows - 1)));
                s.curCol = static_cast<USHORT>(std::max(0, std::min<int>(col, s.cols - 1)));
            }
            break;
        }
        case 'A':
            s.curRow = static_cast<USHORT>(std::max(0, s.curRow - n));
            break;
        case 'B':
            s.curRow = static_cast<USHORT>(std::min<int>(s.rows - 1, s.curRow + n));
            break;
        case 'C':
            s.curCol = static_cast<USHORT>(std::min<int>(s.cols - 1, s.curCol + n));
            break;
        case 'D':
            s.curCol = static_cast<USHORT>(std::max(0, s.curCol - n));
            break;
        case 's':
            // There is one saved position per space, and a second save replaces it.
            s.savedRow = s.curRow;
            s.savedCol = s.curCol;
            break;
        case 'u':
            s.curRow = std::min<USHORT>(s.savedRow, s.rows - 1);
            s.curCol = std::min<USHORT>(s.savedCol, s.cols - 1);
            break;
        case 'J': {
            // 0: cursor to the end, 1: start to the cursor, 2: all (and home).
            const size_t here = static_cast<size_t>(s.curRow) * s.cols + s.curCol;
            const size_t total = static_cast<size_t>(s.rows) * s.cols;
            const int mode = param(p, 0, 0);
            // With 10 columns, 2 rows and the cursor at row 0, column 2, here is 2 and total is
            // 20: mode 0 blanks 18 cells, mode 1 blanks 3 because the cursor cell is included.
            // Blanks take the current attribute, and only mode 2 moves the cursor.
            if (mode == 0) s.fill(here, total - here, ' ', s.ansiAttr);
            if (mode == 1) s.fill(0, here + 1, ' ', s.ansiAttr);
            if (mode == 2) {
                s.fill(0, total, ' ', s.ansiAttr);
                s.curRow = s.curCol = 0;
            }
            break;
        }
        case 'K': {
            // 0: cursor to the end of the row, 1: row start to the cursor, 2: the whole row.
            const size_t rowStart = static_cast<size_t>(s.curRow) * s.cols;
            const int mode = param(p, 0, 0);
            if (mode == 0) s.fill(rowStart + s.curCol, s.cols - s.curCol, ' ', s.ansiAttr);
            if (mode == 1) s.fill(rowStart, s.curCol + 1u, ' ', s.ansiAttr);
            if (mode == 2) s.fill(rowStart, s.cols, ' ', s.ansiAttr);
            break;
        }
        default:
            break;  // other sequences are consumed without effect
    }
}

// Only letters end a sequence. Other bytes, control characters included, are collected instead of
// acted on.
bool isFinal(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace
}  // namespace vio

using namespace vio;

// Feeds each byte through the parser state held in the space, with the lock held for the whole
// write. Errors are returned before a byte is processed, and a null text is accepted only with
// length 0. The space is invalidated once, after the last byte.
USHORT VioWrtTTY(PCSZ text, USHORT length, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (length && !text) return ERROR_VIO_INVALID_PARMS;
    for (USHORT i = 0; i < length; ++i) {
        const BYTE ch = static_cast<BYTE>(text[i]);
        switch (s->state) {
            case AnsiState::Text:
                if (ch == 0x1B && s->ansi) {
                    s->state = AnsiState::Escape;
                } else if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a' || ch == '\t') {
                    control(*s, ch);
                } else {
                    put(*s, ch);
                }
                break;
            case AnsiState::Escape:
                if (ch == '[') {
                    // Removes what an earlier sequence, finished or dropped, left behind.
                    s->sequence.clear();
                    s->state = AnsiState::Sequence;
                } else {
                    // Not a sequence: show the ESC and handle the byte as text again.
                    s->state = AnsiState::Text;
                    put(*s, 0x1B);
                    // Makes the loop see this byte again in the Text state, so a control acts and
                    // a second ESC may start a sequence. If i is 0, because the ESC ended the
                    // previous write, it wraps to 65535 and ++i brings it back to 0.
                    --i;
                }
                break;
            case AnsiState::Sequence:
                if (isFinal(static_cast<char>(ch))) {
                    execute(*s, static_cast<char>(ch));
                    s->state = AnsiState::Text;
                } else if (s->sequence.size() < kMaxSequence) {
                    s->sequence.push_back(static_cast<char>(ch));
                } else {
                    s->state = AnsiState::Text;  // overlong: dropped
                }
                break;
        }
    }
    invalidate(*s);
    return 0;
}

USHORT VioSetAnsi(USHORT state, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (state != ANSI_ON && state != ANSI_OFF) return ERROR_VIO_INVALID_PARMS;
    s->ansi = state == ANSI_ON;
    // Drops a half-received sequence, so bytes written later are not taken as its continuation.
    // The current ANSI attribute is kept for when ANSI is turned on again.
    if (!s->ansi) s->state = AnsiState::Text;
    return 0;
}

USHORT VioGetAnsi(PUSHORT state, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!state) return ERROR_VIO_INVALID_PARMS;
    *state = s->ansi ? ANSI_ON : ANSI_OFF;
    return 0;
}
