// The VT100 emulation: text written at the cursor in the current attribute,
// controls and a subset of the control sequences, and the VT100 keys.
#pragma once
#include <array>
#include <atomic>
#include <string>

#include "terminal/emulation/emulation.h"

namespace emu {

class Vt100Emulation : public Emulation {
  public:
    Vt100Emulation(Screen& screen, Client& client, Shared& shared)
        : screen_(screen), client_(client), shared_(shared) {}
    void receive(const char* chars, std::size_t n) override;
    void key(const KeyMessage& k) override;

    bool applicationCursorKeys() const { return appCursor_.load(); }

  private:
    enum class State { Text, Escape, Sequence };
    static constexpr std::size_t kMaxParams = 8;
    static constexpr std::size_t kMaxParamChars = 31;

    void flushText();
    void execute(char final);
    void lineFeed();
    int param(std::size_t i) const;

    Screen& screen_;
    Client& client_;
    Shared& shared_;
    State state_ = State::Text;
    std::string text_;  ///< pending printable characters
    std::array<std::string, kMaxParams> params_;
    std::size_t paramCount_ = 0;  ///< parameters closed or begun
    BYTE attr_ = 7;
    std::atomic<bool> appCursor_{false};
};

}  // namespace emu
