// Private state of video spaces.
#pragma once

#include <QFont>
#include <QSize>

#include <mutex>
#include <vector>

#include "platform/video/vio.h"

namespace vio {

enum class AnsiState { Text, Escape, Sequence };

struct Space {
    USHORT rows = 25;
    USHORT cols = 80;
    std::vector<BYTE> cells;  // character, attribute per cell
    USHORT curRow = 0, curCol = 0;
    VIOCURSORINFO cursor{0, 0, 1, 0};
    SHORT orgRow = 0, orgCol = 0;
    HDC hdc = NULLHANDLE;
    QSize cell{8, 16};
    QFont font;

    // Teletype ANSI state.
    bool ansi = true;
    BYTE ansiAttr = 7;
    AnsiState state = AnsiState::Text;
    std::string sequence;  // parameters between ESC [ and the final character
    USHORT savedRow = 0, savedCol = 0;

    BYTE* at(USHORT row, USHORT col) { return &cells[(static_cast<size_t>(row) * cols + col) * 2]; }
    void fill(size_t from, size_t count, BYTE ch, BYTE attr);
    void scrollUp(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines, BYTE ch,
                  BYTE attr);
    void scrollDown(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines, BYTE ch,
                    BYTE attr);
};

std::recursive_mutex& lock();
using Guard = std::lock_guard<std::recursive_mutex>;
Space* find(HVPS hvps);
/// Asks the associated window to repaint (from any thread).
void invalidate(Space& s);
void ring();

}  // namespace vio
