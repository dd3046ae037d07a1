/*
 * Unpacks key messages and turns the shared cases into bytes or an alarm. A handler goes on to its
 * own keys only when the common rules return false.
 */
#include "terminal/emulation/keys.h"

namespace emu {

KeyMessage KeyMessage::FromParams(std::uint32_t mp1, std::uint32_t mp2) {
    KeyMessage k;
    k.flags = static_cast<std::uint16_t>(mp1);
    k.repeat = static_cast<std::uint8_t>(mp1 >> 16);
    k.scan = static_cast<std::uint8_t>(mp1 >> 24);
    k.ch = static_cast<std::uint8_t>(mp2);
    k.vk = static_cast<std::uint16_t>(mp2 >> 16);
    return k;
}

bool ApplyCommonKeyRules(const KeyMessage& k, Client& client) {
    // This comes first so that releases and dead keys send nothing, even with Control held.
    if (k.has(KC_KEYUP) || k.has(KC_DEADKEY)) return true;
    if (k.has(KC_COMPOSITE)) {
        client.alarm();
        return true;
    }
    if (k.has(KC_CTRL)) {
        const std::uint8_t c = k.ch;
        if (k.has(KC_CHAR) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            // The low five bits are the same in both cases: C (0x43) and c (0x63) both send 3.
            const char code = static_cast<char>(c & 0x1F);
            client.send(&code, 1);
            return true;
        }
        if (k.has(KC_SCANCODE) && k.scan == SCAN_RIGHTCTRL) {
            client.send("\r", 1);
            return true;
        }
    }
    return false;
}

void SendKeyCharacter(const KeyMessage& k, Client& client) {
    if (!k.has(KC_CHAR)) return;
    const char c = static_cast<char>(k.ch);
    client.send(&c, 1);
}

bool IsControlEnter(const KeyMessage& k) {
    return k.has(KC_CTRL) && k.has(KC_CHAR) && k.ch == '\r';
}

}  // namespace emu
