// The ANSI emulation: text and attribute sequences go through the teletype
// write; cursor motion, erasing and the saved position are done here.
#pragma once
#include <string>

#include "terminal/emulation/emulation.h"

namespace emu {

class AnsiEmulation : public Emulation {
  public:
    AnsiEmulation(Screen& screen, Client& client, Shared& shared)
        : screen_(screen), client_(client), shared_(shared) {}
    void receive(const char* chars, std::size_t n) override;
    void key(const KeyMessage& k) override;

  private:
    void interpret();
    Screen& screen_;
    Client& client_;
    Shared& shared_;
    std::string sequence_;  ///< from ESC up to its final character, at most 31
    Cell blank_{' ', 2};
    CursorPos saved_;
};

}  // namespace emu
