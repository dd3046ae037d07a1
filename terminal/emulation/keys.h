// Key messages as the keyboard handlers receive them, the rules every
// emulation applies first, and the bytes helpers the key tables use.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/constants.h"
#include "platform/window/scancodes.h"
#include "terminal/emulation/screen.h"

namespace emu {

/// The fields of a character message.
struct KeyMessage {
    std::uint16_t flags = 0;  ///< KC_*
    std::uint8_t repeat = 1;
    std::uint8_t scan = 0;
    std::uint8_t ch = 0;
    std::uint16_t vk = 0;  ///< VK_* when flags has KC_VIRTUALKEY

    bool has(std::uint16_t f) const { return (flags & f) != 0; }
    bool virtualKey() const { return has(KC_VIRTUALKEY) && vk != 0; }
    /// From WM_CHAR's parameters: mp1 flags, repeat, scan; mp2 character, virtual key.
    static KeyMessage FromParams(std::uint32_t mp1, std::uint32_t mp2);
};

/// The common rules: key-up messages are ignored; a composite character sounds
/// the alarm; Control with a letter sends its control code; Control with the
/// right Control key's scan code sends a carriage return. True when the
/// message was handled.
bool ApplyCommonKeyRules(const KeyMessage& k, Client& client);

inline std::string Esc(const char* rest) {
    return std::string("\x1b") + rest;
}

/// Sends the message's character, if it has one.
void SendKeyCharacter(const KeyMessage& k, Client& client);

/// Control held with a carriage return (either Enter key).
bool IsControlEnter(const KeyMessage& k);

}  // namespace emu
