// Writing a run of text that may reach past the screen's last cell.
#pragma once
#include <string>

#include "terminal/emulation/screen.h"

namespace emu {

/// Writes text from linear position pos in one attribute and returns the
/// position after it. Text that reaches past the last cell overwrites that
/// cell, the last character staying, and the position stays there; so the
/// outcome does not depend on how the text was split.
inline int WriteTextRun(Screen& screen, int pos, const std::string& text, BYTE attr) {
    const int room = kCells - pos;
    const int n = static_cast<int>(text.size());
    if (n < room) {
        screen.write(pos, text.data(), text.size(), attr);
        return pos + n;
    }
    screen.write(pos, text.data(), static_cast<std::size_t>(room - 1), attr);
    screen.write(kCells - 1, &text.back(), 1, attr);
    return kCells - 1;
}

}  // namespace emu
