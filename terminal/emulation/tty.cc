/*
 * Passes host text to the teletype after dropping the bytes it does not keep, and turns keys into
 * single characters for the host. On the first receive the screen is set to bright green on black
 * and cleared. Both directions share the first-call flags and keyboard settings, which are read on
 * each call.
 */
#include "terminal/emulation/tty.h"

#include <string>

namespace emu {
namespace {

constexpr char kFirstCall[] = "\x1b[32;40;1m\x1b[2J";

bool kept(unsigned char c) {
    return (c >= 32 && c <= 127) || c == 7 || c == 8 || c == 9 || c == 10 || c == 13 || c == 27;
}

}  // namespace

void TtyEmulation::receive(const char* chars, std::size_t n) {
    // The exchange reads and clears the flag in one step, so a flag raised once leads to one
    // set-up.
    if (shared_.receiveFirstCall.exchange(false)) {
        screen_.setAnsi(true);
        screen_.teletype(kFirstCall, sizeof kFirstCall - 1);
        // The set-up text needs ANSI processing; after it, ESC from the host must appear as a
        // character instead of starting a sequence.
        screen_.setAnsi(false);
    }
    char out[64];
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept(static_cast<unsigned char>(chars[i]))) continue;
        out[used++] = chars[i];
        // A full buffer is written at once, so n may be larger than 64.
        if (used == sizeof out) {
            screen_.teletype(out, used);
            used = 0;
        }
    }
    if (used) screen_.teletype(out, used);
}

void TtyEmulation::key(const KeyMessage& k) {
    shared_.keyboardFirstCall.store(false);
    if (ApplyCommonKeyRules(k, client_)) return;
    if (k.virtualKey()) {
        const char* out = nullptr;
        switch (k.vk) {
            case VK_ENTER:
                out = "\r";
                break;
            case VK_NEWLINE:
                out = shared_.hardwareId.load() == 1 ? "\r" : "\n";
                break;
            case VK_ESC:
                out = "\x1b";
                break;
            case VK_SPACE:
                out = " ";
                break;
            default:
                break;  // other virtual keys send nothing
        }
        if (out) client_.send(out, 1);
    } else {
        SendKeyCharacter(k, client_);
    }
}

}  // namespace emu
