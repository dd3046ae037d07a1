// The emulations' screen over a video presentation space.
#pragma once
#include "platform/video/vio.h"
#include "terminal/emulation/screen.h"

namespace emu {

// Borrows the presentation space: it neither creates nor destroys it, so whoever made the space
// must keep it until the last call here. Apart from the handle it stores nothing, so cursor and
// cells are read from the space each time.
class VioScreen : public Screen {
  public:
    explicit VioScreen(HVPS hvps) : hvps_(hvps) {}
    void teletype(const char* text, std::size_t n) override;
    void setAnsi(bool on) override;
    CursorPos cursor() override;
    void setCursor(int row, int col) override;
    void write(int pos, const char* text, std::size_t n, BYTE attr) override;
    void fill(int pos, int count, Cell c) override;
    Cell cellAt(int pos) override;
    void scrollUp(int top, int bottom, Cell c) override;
    void showCursor() override;
    void setCursorEndLine(int line) override;
    int cellHeight() override;

    HVPS space() const { return hvps_; }

  private:
    HVPS hvps_;
};

}  // namespace emu
