// The TTY emulation: the teletype write without ANSI processing, fed only
// the controls and the characters 32 to 127.
#pragma once
#include "terminal/emulation/emulation.h"

namespace emu {

class TtyEmulation : public Emulation {
  public:
    TtyEmulation(Screen& screen, Client& client, Shared& shared)
        : screen_(screen), client_(client), shared_(shared) {}
    void receive(const char* chars, std::size_t n) override;
    void key(const KeyMessage& k) override;

  private:
    Screen& screen_;
    Client& client_;
    Shared& shared_;
};

}  // namespace emu
