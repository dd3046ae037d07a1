// VT100 receive handler, three states:
//   text      printable characters collect and are written at the cursor;
//             controls act; DEL and bytes 128..255 are dropped
//   escape    after ESC: "[" begins a control sequence, any other character is
//             executed at once as a sequence without parameters (ESC c, ESC H)
//   sequence  ";" separates up to 8 parameters of up to 31 characters; a letter
//             ends the sequence
// Departures from a real VT100 are those of the original terminal: M clears
// rows, m only sets or clears intensity.
#include "terminal/emulation/vt100.h"

#include <algorithm>

#include "terminal/emulation/sequence_params.h"
#include "terminal/emulation/text_run.h"

namespace emu {
namespace {

// This resets the teletype's attribute and clears the screen. Text collected by receive is written
// with attr_ instead, so the reset does not reach it.
constexpr char kFirstCall[] = "\x1b[0m\x1b[2J";
constexpr char kDeviceAttributes[] = "\x1b[?1;11c";
// With 25 rows this is 49: 24 feeds reach the bottom row from the top and 25 more scroll every row
// away. Further feeds would change nothing, so a count of 9999 is cut to 49.
constexpr int kMaxLineFeeds = 2 * kRows - 1;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int linear(CursorPos p) {
    return p.row * kCols + p.col;
}

}  // namespace

// Works through the bytes one at a time. state_, params_ and paramCount_ outlast the call, so a
// sequence may be cut between two calls, while collected text is written before returning.
void Vt100Emulation::receive(const char* chars, std::size_t n) {
    if (shared_.receiveFirstCall.exchange(false)) {
        screen_.setAnsi(true);
        screen_.teletype(kFirstCall, sizeof kFirstCall - 1);
        paramCount_ = 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = chars[i];
        const auto u = static_cast<unsigned char>(c);
        switch (state_) {
            case State::Text:
                if (c == '\x1b') {
                    // The text has to be on the screen first, because execute reads the cursor and
                    // that moves only when text is flushed.
                    flushText();
                    // Parameters of the sequence before must go, or a shorter one would append to
                    // them.
                    for (auto& p : params_) p.clear();
                    paramCount_ = 0;
                    state_ = State::Escape;
                } else if (u >= 32 && u < 127) {
                    text_.push_back(c);
                } else if (c == '\a' || c == '\b') {
                    // Bell and backspace are left to the teletype, which acts at the cursor, so
                    // pending text goes out before them.
                    flushText();
                    screen_.teletype(&c, 1);
                } else if (c == '\t') {
                    flushText();
                    int pos = linear(screen_.cursor()) + 8;
                    // A tab past the last cell goes on from the top: from row 24, column 77 the
                    // sum is 1997 + 8 = 2005, which becomes 5, so row 0, column 5.
                    if (pos > kCells - 1) pos -= kCells;
                    screen_.setCursor(pos / kCols, pos % kCols);
                } else if (c == '\n') {
                    flushText();
                    lineFeed();
                } else if (c == '\r') {
                    flushText();
                    screen_.setCursor(screen_.cursor().row, 0);
                }
                break;
            case State::Escape:
                if (c == '[') {
                    state_ = State::Sequence;
                } else {
                    // The parameters were emptied at ESC, so a sequence without a bracket acts
                    // with none, and "H" goes to the top left.
                    execute(c);
                    state_ = State::Text;
                }
                break;
            case State::Sequence:
                if (c == ';') {
                    // In ";5" the first parameter is empty but still counts: the count goes to 1
                    // here and to 2 below, so the 5 is stored as the second.
                    if (paramCount_ == 0) paramCount_ = 1;  // the empty first parameter
                    // The count stops at kMaxParams + 1, a value that stands for "too many": the
                    // characters that follow are not stored, and the index below stays inside
                    // params_.
                    if (paramCount_ < kMaxParams)
                        ++paramCount_;
                    else
                        paramCount_ = kMaxParams + 1;  // further parameters are dropped
                } else if (isLetter(c)) {
                    execute(c);
                    state_ = State::Text;
                } else {
                    // Anything that is neither ";" nor a letter is stored, so "?" becomes part of
                    // the parameter and "[?1h" yields "?1".
                    if (paramCount_ == 0) paramCount_ = 1;
                    if (paramCount_ <= kMaxParams) {
                        std::string& p = params_[paramCount_ - 1];
                        if (p.size() < kMaxParamChars) p.push_back(c);
                    }
                }
                break;
        }
    }
    // Nothing stays pending between calls, so the host's text shows at once and the cursor is
    // right for whoever reads it next.
    flushText();
}

// Writes the collected text at the cursor in attr_ and moves the cursor behind it. Text that fills
// a row leaves the cursor in column 0 of the next one.
void Vt100Emulation::flushText() {
    if (text_.empty()) return;
    // The cursor follows the text; at the screen's end it stays on the last cell.
    const int next =
        std::min(kCells - 1, WriteTextRun(screen_, linear(screen_.cursor()), text_, attr_));
    screen_.setCursor(next / kCols, next % kCols);
    text_.clear();
}

// Moves down one row in the same column. On the bottom row the contents move up instead and the
// cursor stays.
void Vt100Emulation::lineFeed() {
    const CursorPos at = screen_.cursor();
    if (at.row < kRows - 1) {
        screen_.setCursor(at.row + 1, at.col);
    } else {
        screen_.scrollUp(0, kRows - 1, Cell{' ', 7});
    }
}

// An absent, empty or dropped parameter reads as 0. The second bound is needed because paramCount_
// can be one more than the entries in params_.
int Vt100Emulation::param(std::size_t i) const {
    return i < paramCount_ && i < kMaxParams ? LeadingNumber(params_[i]) : 0;
}

// Carries out one finished sequence. The cursor and the first parameter are read once at the
// start, so text must have been flushed before; receive does that at ESC.
void Vt100Emulation::execute(char final) {
    const CursorPos at = screen_.cursor();
    const int n = param(0);
    // For movements a missing count or 0 means 1, while J, K and M use n itself, where 0 has its
    // own meaning.
    const int count = std::max(1, n);
    switch (final) {
        case 'A':
            screen_.setCursor(std::max(0, at.row - count), at.col);
            break;
        case 'B': {
            // Moving down is done with real line feeds, so reaching the bottom scrolls the screen
            // instead of stopping there.
            const std::string feeds(std::min(count, kMaxLineFeeds), '\n');
            screen_.teletype(feeds.data(), feeds.size());
            break;
        }
        case 'C': {
            // The move is linear and runs on into the next row: from row 0, column 78, a count of
            // 3 gives position 81, which is row 1, column 1. It stops at the last cell.
            const int pos = std::min(kCells - 1, linear(at) + count);
            screen_.setCursor(pos / kCols, pos % kCols);
            break;
        }
        case 'D':
            // The count is cut to the current column, so 9 from column 3 moves back 3 and the
            // target cannot be negative.
            screen_.setCursor(at.row, at.col - std::min(count, at.col));
            break;
        case 'H':
        case 'f': {
            int row = 0, col = 0;
            // Parameters count from 1. A missing, empty or zero one ends up as 0 after the lines
            // below, so "[;5H" goes to row 0, column 4.
            if (paramCount_ >= 1) row = param(0) - 1;
            if (paramCount_ >= 2) col = param(1) - 1;
            row = std::max(0, row);
            col = std::max(0, col);
            // A position outside the screen leaves the cursor where it is.
            if (row < kRows && col < kCols) screen_.setCursor(row, col);
            break;
        }
        case 'J': {
            // Erased cells take the attribute of the cell under the cursor and not attr_. It is
            // read before the fill, which may overwrite that very cell.
            const Cell blank{0, screen_.cellAt(linear(at)).attr};
            if (n == 1) {
                // The cell under the cursor is not erased: from row 1, column 1 this clears 81
                // cells, positions 0 to 80.
                screen_.fill(0, linear(at), blank);
            } else if (n == 2) {
                screen_.fill(0, kCells, blank);
                screen_.setCursor(0, 0);
            } else {
                screen_.fill(linear(at), kCells - linear(at), blank);
            }
            // Erasing also brings back a cursor that was hidden.
            screen_.showCursor();
            break;
        }
        case 'K': {
            const Cell blank{0, screen_.cellAt(linear(at)).attr};
            const int rowStart = at.row * kCols;
            if (n == 1) {
                // As with J, the cell under the cursor stays: in column 3 this clears columns 0 to
                // 2.
                screen_.fill(rowStart, at.col, blank);
            } else if (n == 2) {
                screen_.fill(rowStart, kCols, blank);
            } else {
                screen_.fill(linear(at), kCols - at.col, blank);
            }
            screen_.showCursor();
            break;
        }
        case 'M': {
            // Rows from the cursor's to n further, kept on the screen.
            const int last = std::min(kRows - 1, at.row + n);
            // The blank here is a space and takes its attribute from the first cell of the last
            // row cleared, read before the fill reaches it.
            const Cell blank{' ', screen_.cellAt(last * kCols).attr};
            // Both end rows are included: on row 1 with n = 1 rows 1 and 2 are cleared, and
            // without a parameter just the cursor's row. Rows below do not move up.
            screen_.fill(at.row * kCols, (last - at.row + 1) * kCols, blank);
            break;
        }
        case 'm':
            // Parameters act from left to right, so "0;1" ends intensified. They are compared as
            // text: "31" or "01" changes nothing, and neither does a sequence with no parameter.
            for (std::size_t i = 0; i < paramCount_ && i < kMaxParams; ++i) {
                if (params_[i] == "0") attr_ &= static_cast<BYTE>(~0x08);
                if (params_[i] == "1") attr_ |= 0x08;
            }
            break;
        case 'c':
            client_.send(kDeviceAttributes, sizeof kDeviceAttributes - 1);
            break;
        case 'h':
        case 'l':
            for (std::size_t i = 0; i < paramCount_ && i < kMaxParams; ++i) {
                std::string_view p = params_[i];
                // The "?" is optional here, so "[?1h" and "[1h" both switch the cursor keys to
                // their "O" form, and "l" switches them back.
                if (!p.empty() && p[0] == '?') p.remove_prefix(1);
                if (p == "1") appCursor_.store(final == 'h');
            }
            break;
        default:
            break;  // E, F, G, I, L and others: nothing
    }
}

// Tries the rules in a fixed order: the common ones, Control with Enter, plain characters, then
// virtual keys. The first that applies ends the handling.
void Vt100Emulation::key(const KeyMessage& k) {
    shared_.keyboardFirstCall.store(false);
    if (ApplyCommonKeyRules(k, client_)) return;
    // Checked before the table below, so Control with Enter sends a line feed even when hardwareId
    // is 1.
    if (IsControlEnter(k)) {
        client_.send("\n", 1);
        return;
    }
    if (!k.virtualKey()) {
        SendKeyCharacter(k, client_);
        return;
    }
    const bool shift = k.has(KC_SHIFT), ctrl = k.has(KC_CTRL), alt = k.has(KC_ALT);
    // Set by receive when the host sends "h" or "l" with parameter 1, and read once so that one
    // key press sees one value.
    const bool app = appCursor_.load();
    std::string out;
    switch (k.vk) {
        case VK_BACKSPACE:
            out = "\b";
            break;
        case VK_TAB:
            out = "\t";
            break;
        case VK_NEWLINE:
            out = shared_.hardwareId.load() == 1 ? "\r" : "\n";
            break;
        case VK_ENTER:
            out = "\r";
            break;
        case VK_ESC:
            out = "\x1b";
            break;
        case VK_SPACE:
            out = " ";
            break;
        case VK_DELETE:
            out = "\x7f";
            break;
        case VK_LEFT:
            out = Esc(app ? "OD" : "[D");
            break;
        case VK_UP:
            out = Esc(app ? "OA" : "[A");
            break;
        case VK_RIGHT:
            out = Esc(app ? "OC" : "[C");
            break;
        case VK_DOWN:
            out = Esc(app ? "OB" : "[B");
            break;
        case VK_HOME:
            if (alt) {
                out = Esc(".");
                break;
            }
            // Home without Alt sends the same as Pause.
            [[fallthrough]];
        case VK_PAUSE:
            out = Esc(shared_.converter.load() == 302 ? "OM" : "Op");
            break;
        case VK_INSERT:
            // Without Alt, out stays empty and nothing is sent.
            if (alt) out = Esc(",");
            break;
        case VK_F1:
            // Shift is tested first, so it wins when Control is held too. Shift with F1 gives the
            // same bytes as F11, and Shift with F2 the same as F12.
            out = Esc(shift ? "-" : ctrl ? "," : "1");
            break;
        case VK_F2:
            out = Esc(shift ? "=" : ctrl ? "." : "2");
            break;
        case VK_F10:
            out = Esc("0");
            break;
        case VK_F11:
            out = Esc("-");
            break;
        case VK_F12:
            out = Esc("=");
            break;
        // F3 to F9 follow one another, so the digit is computed: F9 is '3' + 6, which is '9'.
        // Other keys leave out empty.
        default:
            if (k.vk >= VK_F3 && k.vk <= VK_F9)
                out = {'\x1b', static_cast<char>('3' + k.vk - VK_F3)};
            break;
    }
    if (!out.empty()) client_.send(out.data(), out.size());
}

}  // namespace emu
