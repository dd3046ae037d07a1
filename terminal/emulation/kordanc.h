// The KORDANC emulation: the full-screen protocol of the host's protocol
// converters, with its own write position apart from the visible cursor,
// attributes through the colour map, repeats, cursor reports and host print.
#pragma once
#include <atomic>
#include <string>

#include "terminal/emulation/colour_map.h"
#include "terminal/emulation/emulation.h"

namespace emu {

class KordancEmulation : public Emulation {
  public:
    KordancEmulation(Screen& screen, Client& client, Shared& shared, ColourMap& colours)
        : screen_(screen), client_(client), shared_(shared), colours_(colours) {}
    void receive(const char* chars, std::size_t n) override;
    void key(const KeyMessage& k) override;

    /// Host rows 0..23; row 24 is not the host's.
    static constexpr int kHostRows = 24;
    /// Host-print bytes are handed on in parts of this size.
    static constexpr std::size_t kPrintPart = 4096;

  private:
    enum class State {
        Normal,
        Escape,
        CursorShape,
        Attribute,
        RepeatCount,
        RepeatChar,
        BufferRow,
        BufferColumn,
        CursorRow,
        CursorColumn,
        PrintEscape,
        Printing,
        PrintEnd,
    };
    static constexpr std::size_t kMaxAttribute = 8;

    void firstCall();
    void normal(char c);
    void escape(char c);
    void attribute();
    void flushText();
    void moveTo(int pos);  ///< write position and cursor, clears the wrap mark
    void cursorToWrite();
    void takeCursor();
    void erase(int from, int count);
    void print(char c);
    int pos() const { return row_ * kCols + col_; }

    Screen& screen_;
    Client& client_;
    Shared& shared_;
    ColourMap& colours_;
    State state_ = State::Normal;
    std::string text_;      ///< pending text
    std::string attrText_;  ///< collected between "[" and "m"
    std::string printBuffer_;
    int row_ = 0, col_ = 0;  ///< the write position
    int pendingRow_ = 0;     ///< the row of X and Y sequences
    int repeatCount_ = 0;
    bool wrapPending_ = false;
    BYTE attr_ = 7;
    Cell blank_{' ', 7};
    std::atomic<int> converterIndex_{0};  ///< 0 type A, 1 type B
};

}  // namespace emu
