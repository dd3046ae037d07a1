// ANSI receive handler. Plain characters (controls included) collect into a
// run written through the teletype write; ESC starts a sequence that ends at
// one of "JKHfABCDsum" or at 31 characters. A sequence whose second character
// is not "[" is written through the teletype write as it came.
#include "terminal/emulation/ansi.h"

#include <algorithm>
#include <cstring>

#include "terminal/emulation/sequence_params.h"

namespace emu {
namespace {

constexpr std::size_t kMaxSequence = 31;
constexpr char kFinals[] = "JKHfABCDsum";
constexpr char kFirstCall[] = "\x1b[32;40;1m\x1b[2J";
// Line feeds beyond this many change nothing more: the screen is all new rows.
constexpr int kMaxLineFeeds = 2 * kRows - 1;

}  // namespace

void AnsiEmulation::receive(const char* chars, std::size_t n) {
    if (shared_.receiveFirstCall.exchange(false)) {
        screen_.setAnsi(true);
        screen_.teletype(kFirstCall, sizeof kFirstCall - 1);
        sequence_.clear();
        blank_ = Cell{' ', 2};
    }
    std::size_t runStart = 0, runLength = 0;
    auto flush = [&] {
        if (runLength) screen_.teletype(chars + runStart, runLength);
        runLength = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = chars[i];
        if (!sequence_.empty()) {
            sequence_.push_back(c);
            if (std::strchr(kFinals, c) || sequence_.size() >= kMaxSequence) {
                interpret();
                sequence_.clear();
            }
        } else if (c == '\x1b') {
            flush();
            sequence_.assign(1, c);
        } else {
            if (!runLength) runStart = i;
            ++runLength;
        }
    }
    flush();
}

void AnsiEmulation::interpret() {
    if (sequence_.size() < 2 || sequence_[1] != '[') {
        screen_.teletype(sequence_.data(), sequence_.size());
        return;
    }
    const std::string_view body(sequence_.data() + 2, sequence_.size() - 2);
    const int n = LeadingNumber(body);
    const int count = std::max(1, n);
    const CursorPos at = screen_.cursor();
    switch (sequence_.back()) {
        case 'A':  // up, not above row 0
            screen_.setCursor(std::max(0, at.row - count), at.col);
            break;
        case 'B': {  // line feeds, scrolling at the bottom
            const std::string feeds(std::min(count, kMaxLineFeeds), '\n');
            screen_.teletype(feeds.data(), feeds.size());
            break;
        }
        case 'C': {  // forward along the linear position
            const int pos = std::min(kCells - 1, at.row * kCols + at.col + count);
            screen_.setCursor(pos / kCols, pos % kCols);
            break;
        }
        case 'D':  // back, stopping in column 0
            screen_.setCursor(at.row, at.col - std::min(count, at.col));
            break;
        case 'H':
        case 'f': {
            const std::size_t semi = body.find(';');
            const int row = std::max(0, n - 1);
            const int col = semi == std::string_view::npos
                                ? 0
                                : std::max(0, LeadingNumber(body.substr(semi + 1)) - 1);
            // A position outside the screen leaves the cursor where it is.
            if (row < kRows && col < kCols) screen_.setCursor(row, col);
            break;
        }
        case 'J':  // only "2J" clears
            if (n == 2 && body.size() == 2) {
                screen_.fill(0, kCells, blank_);
                screen_.setCursor(0, 0);
            }
            screen_.showCursor();
            break;
        case 'K':  // to the end of the row
            screen_.fill(at.row * kCols + at.col, kCols - at.col, blank_);
            screen_.showCursor();
            break;
        case 'm':
            screen_.teletype(sequence_.data(), sequence_.size());
            break;
        case 's':
            saved_ = at;
            break;
        case 'u':
            screen_.setCursor(saved_.row, saved_.col);
            break;
        default:
            break;
    }
}

void AnsiEmulation::key(const KeyMessage& k) {
    shared_.keyboardFirstCall.store(false);
    if (ApplyCommonKeyRules(k, client_)) return;
    if (k.has(KC_CHAR)) {
        SendKeyCharacter(k, client_);
    } else if (k.virtualKey() && k.vk == VK_ESC) {
        client_.send("\x1b", 1);
    }
}

}  // namespace emu
