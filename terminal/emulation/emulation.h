// An emulation: the receive handler that draws the host's output on the
// screen and the keyboard handler that turns keys into bytes for the line.
// Receive runs on the line-in thread, key on the window thread; state that
// both touch is atomic.
#pragma once
#include <cstddef>
#include <memory>

#include "terminal/emulation/keys.h"
#include "terminal/emulation/screen.h"

namespace emu {

class ColourMap;

class Emulation {
  public:
    virtual ~Emulation() = default;
    /// One received-characters element (1 to 8 characters; any length works).
    virtual void receive(const char* chars, std::size_t n) = 0;
    virtual void key(const KeyMessage& k) = 0;
};

/// Ignores its input: the VT220 type and every empty slot.
class IgnoringEmulation : public Emulation {
  public:
    void receive(const char*, std::size_t) override {}
    void key(const KeyMessage&) override {}
};

/// The emulation of a terminal type (110 ANSI, 111 KORDANC, 112 VT100, 114
/// TTY); any other type ignores its input.
std::unique_ptr<Emulation> MakeEmulation(std::uint16_t type, Screen& screen, Client& client,
                                         Shared& shared, ColourMap& colours);

}  // namespace emu
