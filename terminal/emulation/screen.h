// What an emulation sees of the terminal: the 25 x 80 character screen with
// its cursor and teletype write, and the client it sends bytes and alarms to.
// Emulations keep every position they pass inside the screen.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

using BYTE = std::uint8_t;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kCells = kRows * kCols;

struct Cell {
    BYTE ch = ' ';
    BYTE attr = 7;
};

struct CursorPos {
    int row = 0;
    int col = 0;
};

class Screen {
  public:
    virtual ~Screen() = default;
    /// The teletype write at the cursor: CR, LF (scrolling at the last row), BS,
    /// BEL and TAB act; with ANSI processing on, ESC [ sequences are interpreted.
    virtual void teletype(const char* text, std::size_t n) = 0;
    virtual void setAnsi(bool on) = 0;
    virtual CursorPos cursor() = 0;
    virtual void setCursor(int row, int col) = 0;
    /// Characters from linear position pos in one attribute.
    virtual void write(int pos, const char* text, std::size_t n, BYTE attr) = 0;
    virtual void fill(int pos, int count, Cell c) = 0;
    virtual Cell cellAt(int pos) = 0;
    /// Scrolls rows top..bottom up one line; the new bottom row is c.
    virtual void scrollUp(int top, int bottom, Cell c) = 0;
    /// Makes the cursor visible again.
    virtual void showCursor() = 0;
    /// Sets the cursor's last scan line (its first stays).
    virtual void setCursorEndLine(int line) = 0;
    virtual int cellHeight() = 0;
};

class Client {
  public:
    virtual ~Client() = default;
    /// Bytes for the line, in order (split into line-out elements by the client).
    virtual void send(const char* bytes, std::size_t n) = 0;
    /// The warning alarm.
    virtual void alarm() = 0;
    /// The KORDANC keyboard's first use marks the current profile record (word 10).
    virtual void markProfileInUse() {}
    /// Host print: a document starts; its bytes come in parts, the last with end set.
    virtual void hostPrintStart() {}
    virtual void hostPrint(const std::string& bytes, bool end) {
        (void)bytes;
        (void)end;
    }
};

/// Settings that the window thread changes and the handlers read.
struct Shared {
    /// Set when a profile is applied: the next receive call reinitialises the
    /// screen, the next keyboard call takes the profile's settings.
    std::atomic<bool> receiveFirstCall{true};
    std::atomic<bool> keyboardFirstCall{true};
    /// The profile's protocol converter (301 type A, 302 type B).
    std::atomic<std::uint16_t> converter{301};
    /// The keyboard's hardware id (1 has its own New-line rule).
    std::atomic<std::uint16_t> hardwareId{0};
};

}  // namespace emu
