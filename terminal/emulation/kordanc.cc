// KORDANC receive handler: one state per pending part of a sequence.
//   normal      text collects and is written at the write position; controls act
//   escape      the character after ESC selects the action
//   X, Y        two characters (value + 32) give the row and the column
//   "]"         a count character (count + 32) and the character to repeat
//   "[" .. "m"  the attribute sequence
//   DLE DC2 .. DLE DC4   host print: the bytes between go to the print buffer
// Positions are kept on the screen: rows and columns from X and Y are cut to
// it, and text and repeats stop at its last cell.
#include "terminal/emulation/kordanc.h"

#include <algorithm>

#include "terminal/emulation/text_run.h"

namespace emu {
namespace {

constexpr char kFirstCall[] = "\x1b[0m\x1b[2J";
constexpr char DLE = 16, DC2 = 18, DC4 = 20;
// 24 * 80 = 1920, the position where row 24 begins; erasures count up to here and so leave that
// row alone.
constexpr int kHostCells = KordancEmulation::kHostRows * kCols;

int clampRow(int r) {
    return std::clamp(r, 0, kRows - 1);
}
int clampCol(int c) {
    return std::clamp(c, 0, kCols - 1);
}

}  // namespace

// The reset string needs ANSI processing on to be interpreted. It is switched off afterwards
// because this class works out the host's escape sequences itself and the teletype write must not
// do so too.
void KordancEmulation::firstCall() {
    screen_.setAnsi(true);
    screen_.teletype(kFirstCall, sizeof kFirstCall - 1);
    row_ = col_ = 0;
    wrapPending_ = false;
    screen_.setAnsi(false);
    printBuffer_.clear();
}

void KordancEmulation::receive(const char* chars, std::size_t n) {
    if (shared_.receiveFirstCall.exchange(false)) firstCall();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = chars[i];
        // The cast keeps characters from 128 up positive. Controls give a negative value, which
        // the states using it cut to 0.
        const int value = static_cast<unsigned char>(c) - 32;
        switch (state_) {
            case State::Normal:
                normal(c);
                break;
            case State::Escape:
                // The state goes back to Normal before the call, since escape() may pick a
                // following state that a later assignment would overwrite.
                state_ = State::Normal;
                escape(c);
                break;
            case State::CursorShape:
                screen_.setCursorEndLine(c == '1' ? screen_.cellHeight() - 1 : 1);
                state_ = State::Normal;
                break;
            case State::Attribute:
                // Characters over the limit are dropped, but the sequence still runs to its "m",
                // so its tail does not show up as text.
                if (c == 'm') {
                    attribute();
                    state_ = State::Normal;
                } else if (attrText_.size() < kMaxAttribute) {
                    attrText_.push_back(c);
                }
                break;
            case State::RepeatCount:
                repeatCount_ = std::max(0, value);
                state_ = State::RepeatChar;
                break;
            case State::RepeatChar: {
                // The count is cut to the cells left: at position 1990 a count of 20 writes 10
                // characters, and the write position then rests on 1999 instead of 2000.
                const int count = std::min(repeatCount_, kCells - pos());
                const std::string run(static_cast<std::size_t>(count), c);
                screen_.write(pos(), run.data(), run.size(), blank_.attr);
                moveTo(std::min(kCells - 1, pos() + count));
                state_ = State::Normal;
                break;
            }
            case State::BufferRow:
            case State::CursorRow:
                // The row waits here until the column arrives, possibly in a later call, so half a
                // sequence moves nothing. "#" (35) and "*" (42) give row 3, column 10.
                pendingRow_ = clampRow(value);
                state_ = state_ == State::BufferRow ? State::BufferColumn : State::CursorColumn;
                break;
            case State::BufferColumn:
            case State::CursorColumn:
                row_ = pendingRow_;
                col_ = clampCol(value);
                wrapPending_ = false;
                // Y shows the cursor at the new place; X moves the write position alone and leaves
                // the visible cursor behind until something calls cursorToWrite().
                if (state_ == State::CursorColumn) cursorToWrite();
                state_ = State::Normal;
                break;
            case State::PrintEscape:
                if (c == DC2) {
                    printBuffer_.clear();
                    client_.hostPrintStart();
                    state_ = State::Printing;
                } else {
                    state_ = State::Normal;
                }
                break;
            case State::Printing:
                if (c == DLE) {
                    state_ = State::PrintEnd;
                } else {
                    // A form feed sounds the alarm and still goes into the print data.
                    if (c == '\f') client_.alarm();
                    print(c);
                }
                break;
            case State::PrintEnd:
                if (c == DC4) {
                    // The last part holds what is left since the previous full part and can be
                    // empty, but it is sent anyway because it carries the end mark.
                    client_.hostPrint(printBuffer_, true);
                    printBuffer_.clear();
                    state_ = State::Normal;
                } else {
                    state_ = State::Printing;  // the DLE and this character are dropped
                }
                break;
        }
    }
    // Text is drawn before returning so that it does not wait for the next call. The state is
    // kept, so a sequence may be split between calls.
    flushText();
}

void KordancEmulation::print(char c) {
    printBuffer_.push_back(c);
    // The buffer is emptied as soon as it is full: 5000 bytes go out as 4096 without the end mark,
    // then 904 with it.
    if (printBuffer_.size() >= kPrintPart) {
        client_.hostPrint(printBuffer_, false);
        printBuffer_.clear();
    }
}

void KordancEmulation::normal(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Printable characters only collect. The controls handled below flush them first, so that they
    // act from the position after the text.
    if (u >= 32 && u < 127) {
        text_.push_back(c);
        return;
    }
    switch (c) {
        case '\x1b':
            flushText();
            state_ = State::Escape;
            break;
        case DLE:
            flushText();
            state_ = State::PrintEscape;
            break;
        // The teletype write acts at the visible cursor, so the cursor is brought to the write
        // position first and the result is read back after.
        case '\a':
        case '\b':
            flushText();
            cursorToWrite();
            screen_.teletype(&c, 1);
            takeCursor();
            break;
        case '\t': {
            flushText();
            // A tab moves eight cells on from where it stands, not to a tab stop: column 75 goes
            // to column 3 of the next row. Past the last cell it comes round to the top, 1995
            // becoming 3.
            int next = pos() + 8;
            if (next >= kCells) next -= kCells;
            moveTo(next);
            break;
        }
        case '\n':
            flushText();
            // Rows 23 and 24 both end up on row 23 with the host rows scrolled; row 24 itself
            // stays as it is. The column is kept.
            if (row_ >= kHostRows - 1) {
                row_ = kHostRows - 1;
                screen_.scrollUp(0, kHostRows - 1, Cell{' ', 7});
            } else {
                ++row_;
            }
            wrapPending_ = false;
            cursorToWrite();
            break;
        // Eighty characters from row 5, column 0 leave the position at row 6, column 0 with the
        // wrap mark set. The return goes back to row 5, so a following line feed lands on row 6
        // and no empty row appears.
        case '\r':
            flushText();
            // Text that ended exactly at a row's end has wrapped already.
            if (wrapPending_ && row_ > 0) --row_;
            wrapPending_ = false;
            col_ = 0;
            cursorToWrite();
            break;
        default:
            break;  // other controls, DEL and 128..255 are ignored
    }
}

void KordancEmulation::flushText() {
    // Returning early leaves the wrap mark from an earlier flush in place, which a carriage return
    // at the start of the next call relies on.
    if (text_.empty()) return;
    const int start = pos();
    const int next = WriteTextRun(screen_, start, text_, attr_);
    // This is worked out before the text is cleared, as it needs the length.
    const bool reachedEnd = start + static_cast<int>(text_.size()) >= kCells;
    text_.clear();
    if (reachedEnd) {
        moveTo(next);  // stays on the last cell
        return;
    }
    row_ = next / kCols;
    col_ = next % kCols;
    // The mark is set only when the run left its starting row and stopped in column 0, the one
    // case where a carriage return must step back a row.
    wrapPending_ = row_ != start / kCols && col_ == 0;
    cursorToWrite();
}

// The position must lie in 0..kCells - 1; nothing is cut here, so callers limit it first.
void KordancEmulation::moveTo(int p) {
    row_ = p / kCols;
    col_ = p % kCols;
    wrapPending_ = false;
    cursorToWrite();
}

void KordancEmulation::cursorToWrite() {
    screen_.setCursor(row_, col_);
}

// Adopts the visible cursor as the write position after the teletype write has moved it. Without
// this the next text would go to the old place.
void KordancEmulation::takeCursor() {
    const CursorPos at = screen_.cursor();
    row_ = at.row;
    col_ = at.col;
    wrapPending_ = false;
}

void KordancEmulation::erase(int from, int count) {
    // With the write position on row 24, "J" gives a count of zero or less (1920 - 1930 = -10),
    // and then nothing is filled.
    if (count > 0) screen_.fill(from, count, blank_);
    screen_.showCursor();
}

void KordancEmulation::escape(char c) {
    switch (c) {
        // The report gives the visible cursor, which can differ from the write position after X.
        // It uses the same + 32 coding as Y, so row 3, column 10 is sent as "#" and "*".
        case '5': {  // cursor report
            const CursorPos at = screen_.cursor();
            const char report[] = {'\x1b', 'Y', static_cast<char>(at.row + 32),
                                   static_cast<char>(at.col + 32), '\r'};
            client_.send(report, sizeof report);
            break;
        }
        case 'A':
            row_ = std::max(0, row_ - 1);
            wrapPending_ = false;
            cursorToWrite();
            break;
        // A line feed in the text scrolls the host rows; this one goes through the teletype write,
        // which scrolls at the last row of the whole screen.
        case 'B':
            cursorToWrite();
            screen_.teletype("\n", 1);
            takeCursor();
            break;
        // Moves along the linear position, so column 79 goes on to column 0 of the next row, and
        // the last cell stays put.
        case 'C':
            moveTo(std::min(kCells - 1, pos() + 1));
            break;
        case 'D':
            cursorToWrite();
            screen_.teletype("\b", 1);
            takeCursor();
            break;
        case 'H':
            moveTo(0);
            break;
        case 'I':  // to the end of the row
            blank_.ch = 0;
            erase(pos(), kCols - col_);
            break;
        case 'J':  // to the end of the host screen
            blank_.ch = 0;
            erase(pos(), kHostCells - pos());
            break;
        case 'L':
            takeCursor();
            blank_.ch = 0;
            [[fallthrough]];
        // Clears with the current blank character: a space at first, zero once I, J or L has set
        // it.
        case 'K':
            erase(0, kHostCells);
            moveTo(0);
            break;
        case 'P':
            state_ = State::CursorShape;
            break;
        case 'X':
            state_ = State::BufferRow;
            break;
        case 'Y':
            state_ = State::CursorRow;
            break;
        // Brings the visible cursor to a write position that X set.
        case 'Z':
            cursorToWrite();
            break;
        case '[':
            attrText_.clear();
            state_ = State::Attribute;
            break;
        case ']':
            state_ = State::RepeatCount;
            break;
        default:
            break;  // "1", "6", "7", ":", ";" and all others are ignored
    }
}

// One character switches the intensity bit 0x08: "0" clears it, anything else sets it. Two
// characters are a kind and a colour digit, looked up in the map. With the default map digit 1 is
// colour 4, so from 0x07 "21" gives 0x04, "31" gives 0x0C and "41" gives 0x47.
void KordancEmulation::attribute() {
    const std::string& a = attrText_;
    if (a.size() == 1) {
        if (a[0] == '0')
            attr_ &= static_cast<BYTE>(~0x08);
        else
            attr_ |= 0x08;
        return;
    }
    if (a.size() != 2 || a[1] < '0' || a[1] > '7') return;
    const BYTE colour = colours_.at(a[1] - '0');
    switch (a[0]) {
        // Replacing the whole low half also drops the intensity bit; the background in the high
        // half stays.
        case '2':
            attr_ = static_cast<BYTE>((attr_ & 0xF0) | colour);
            break;
        case '3':
            attr_ = static_cast<BYTE>((attr_ & 0xF0) | colour | 0x08);
            break;
        case '4':
            attr_ = static_cast<BYTE>((attr_ & 0x0F) | colour << 4);
            break;
        case 'a':
        case 'b':
            // Only type A answers. The index is written by key() on another thread, hence the
            // atomic; it reads as type A until the first key message.
            if (converterIndex_.load() == 0) client_.send("\x1b~", 2);
            break;
        default:
            break;
    }
}

void KordancEmulation::key(const KeyMessage& k) {
    // This runs before the common rules, so even a key-up message takes over the profile's
    // converter. Any converter other than 301 counts as type B.
    if (shared_.keyboardFirstCall.exchange(false)) {
        converterIndex_.store(shared_.converter.load() == 301 ? 0 : 1);
        client_.markProfileInUse();
    }
    const bool typeA = converterIndex_.load() == 0;
    const char* newLine = typeA ? "\n" : "\b";
    if (ApplyCommonKeyRules(k, client_)) return;
    // A carriage return is no letter, so the common rules let Control with Enter through to here.
    if (IsControlEnter(k)) {
        client_.send(newLine, 1);
        return;
    }
    if (!k.virtualKey()) {
        SendKeyCharacter(k, client_);
        return;
    }
    // ESC k on type A, ESC "J" k on type B: the PF and PA keys.
    auto pf = [&](char key) {
        return typeA ? std::string{'\x1b', key} : std::string{'\x1b', 'J', key};
    };
    const bool shift = k.has(KC_SHIFT), ctrl = k.has(KC_CTRL), alt = k.has(KC_ALT);
    const std::string pause = typeA ? std::string("\x03") : Esc("L");
    std::string out;
    switch (k.vk) {
        case VK_BACKSPACE:
            out = Esc("D");
            break;
        case VK_TAB:
            out = "\t";
            break;
        case VK_BACKTAB:
            out = typeA ? Esc("\t") : Esc("J\t");
            break;
        case VK_NEWLINE:
            out = shared_.hardwareId.load() == 1 ? "\r" : newLine;
            break;
        case VK_ENTER:
            out = "\r";
            break;
        case VK_PAUSE:
            out = pause;
            break;
        case VK_HOME:
            out = alt ? pf('.') : pause;
            break;
        case VK_END:
            out = Esc("I");
            break;
        case VK_LEFT:
            out = Esc("D");
            break;
        case VK_UP:
            out = Esc("A");
            break;
        case VK_RIGHT:
            out = Esc("C");
            break;
        case VK_DOWN:
            out = Esc("B");
            break;
        case VK_ESC:
            out = "\x1b";
            break;
        case VK_SPACE:
            out = " ";
            break;
        case VK_INSERT:
            out = alt ? pf(',') : typeA ? Esc("R") : Esc("J\x7f");
            break;
        case VK_DELETE:
            out = "\x7f";
            break;
        // Shift is tested before Control, so both together send the Shift code. Shift with F1 or
        // F2 sends the same as F11 or F12.
        case VK_F1:
            out = pf(shift ? '-' : ctrl ? ',' : '1');
            break;
        case VK_F2:
            out = pf(shift ? '=' : ctrl ? '.' : '2');
            break;
        case VK_F5:
            out = alt ? std::string("\x01") : pf('5');
            break;
        default:
            // The key's distance from F1 is the index: F12 gives 11 and "=", F13 gives "!", and
            // F24 gives 23 and "+", the last character. The range test keeps the index inside the
            // table.
            if (k.vk >= VK_F1 && k.vk <= VK_F24) {
                // F3 .. F24 in order (F1, F2 and F5 are above).
                static constexpr char kFunction[] =
                    "123456789"
                    "0-=!@#$%^&*()_+";
                out = pf(kFunction[k.vk - VK_F1]);
            }
            break;
    }
    // A virtual key with no entry leaves the string empty and sends nothing.
    if (!out.empty()) client_.send(out.data(), out.size());
}

}  // namespace emu
