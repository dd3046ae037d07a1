/*
 * Presses keys in the emulations and compares the bytes that reach the recording client. Most of
 * the work is in one table, whose rows name an emulation type, the converter and keyboard
 * settings, a key and the bytes expected; an empty string means that nothing may be sent. Separate
 * tests cover what the table cannot show: the alarm, the converter being held over several keys,
 * and the unpacking of a raw message. The small builders at the top make the key messages.
 */
#include <gtest/gtest.h>

#include "terminal/emulation/tests/emulation_fixture.h"

using namespace emutest;
using emu::KeyMessage;

namespace {

// A plain character key: no scan code and no virtual key, so the emulation has just the flags and
// the character to go by.
KeyMessage chr(char c, std::uint16_t flags = 0) {
    return KeyMessage{static_cast<std::uint16_t>(KC_CHAR | flags), 1, 0,
                      static_cast<std::uint8_t>(c), 0};
}
KeyMessage vkey(std::uint16_t vk, std::uint16_t flags = 0, char c = 0) {
    std::uint16_t f = KC_VIRTUALKEY | flags;
    // Keys such as Enter and Backspace carry a character as well as a virtual key. Without KC_CHAR
    // the character field would not count as present, as for F1 or Left.
    if (c) f |= KC_CHAR;
    return KeyMessage{f, 1, 0, static_cast<std::uint8_t>(c), vk};
}
// Carries "\r" as its character, yet several rows expect "\n" or "\b", which shows that the
// emulation's own choice for the virtual key wins.
const KeyMessage kEnter = vkey(VK_NEWLINE, 0, '\r');
// Right and left Control share flags and virtual key and differ in the scan code alone. The rows
// expect "\r" from the right one and nothing from the left, so the rule has to look at the scan
// code.
const KeyMessage kRightCtrl{KC_VIRTUALKEY | KC_SCANCODE | KC_CTRL, 1, SCAN_RIGHTCTRL, 0, VK_CTRL};
const KeyMessage kLeftCtrl{KC_VIRTUALKEY | KC_SCANCODE | KC_CTRL, 1, 29, 0, VK_CTRL};

// One key pressed in a fresh terminal, with the settings it is pressed under and all the bytes it
// may send.
struct Row {
    std::uint16_t type;
    std::uint16_t converter;
    std::uint16_t hardwareId;
    KeyMessage key;
    std::string sent;
    const char* name;
};

// Types are 110 ANSI, 111 KORDANC, 112 VT100, 113 VT220 and 114 TTY. Where a hex digit follows ESC
// the literal is cut in two, because a \x escape takes in every hex digit after it: "\x1b" "1" is
// two characters, while the same text in one literal would be read as a single, larger value.
const Row kRows[] = {
    // The common rules, for every emulation.
    {110, 301, 0, chr('a'), "a", "ANSI character"},
    {110, 301, 0, chr('c', KC_CTRL), "\x03", "Control letter"},
    {112, 301, 0, chr('Z', KC_CTRL | KC_SHIFT), "\x1a", "Control capital"},
    {114, 301, 0, chr('a', KC_KEYUP), "", "key up"},
    {111, 301, 0, chr('e', KC_COMPOSITE), "", "composite"},
    {110, 301, 0, kRightCtrl, "\r", "right Control"},
    {111, 301, 0, kRightCtrl, "\r", "KORDANC right Control"},
    {112, 301, 0, kLeftCtrl, "", "left Control"},
    // ANSI: characters, Escape.
    {110, 301, 0, vkey(VK_ESC, 0, 27), "\x1b", "ANSI Escape"},
    {110, 301, 0, kEnter, "\r", "ANSI Enter"},
    {110, 301, 0, vkey(VK_F1), "", "ANSI F1"},
    // VT100.
    {112, 301, 0, vkey(VK_BACKSPACE, 0, 8), "\b", "VT100 Backspace"},
    {112, 301, 0, kEnter, "\n", "VT100 New line"},
    {112, 301, 1, kEnter, "\r", "VT100 New line, keyboard 1"},
    {112, 301, 0, vkey(VK_ENTER, 0, '\r'), "\r", "VT100 keypad Enter"},
    {112, 301, 0, vkey(VK_NEWLINE, KC_CTRL, '\r'), "\n", "VT100 Control Enter"},
    {112, 301, 0, vkey(VK_DELETE), "\x7f", "VT100 Delete"},
    {112, 301, 0, vkey(VK_LEFT), "\x1b[D", "VT100 Left"},
    {112, 301, 0, vkey(VK_DOWN), "\x1b[B", "VT100 Down"},
    {112, 301, 0, vkey(VK_HOME), "\x1bOp", "VT100 Home, type A"},
    {112, 302, 0, vkey(VK_PAUSE), "\x1bOM", "VT100 Pause, type B"},
    {112, 301, 0, vkey(VK_HOME, KC_ALT), "\x1b.", "VT100 Alt Home"},
    {112, 301, 0, vkey(VK_INSERT, KC_ALT), "\x1b,", "VT100 Alt Insert"},
    {112, 301, 0, vkey(VK_INSERT), "", "VT100 Insert"},
    {112, 301, 0, vkey(VK_F1),
     "\x1b"
     "1",
     "VT100 F1"},
    {112, 301, 0, vkey(VK_F1, KC_SHIFT), "\x1b-", "VT100 Shift F1"},
    {112, 301, 0, vkey(VK_F1, KC_CTRL), "\x1b,", "VT100 Control F1"},
    {112, 301, 0, vkey(VK_F2, KC_SHIFT), "\x1b=", "VT100 Shift F2"},
    {112, 301, 0, vkey(VK_F2, KC_CTRL), "\x1b.", "VT100 Control F2"},
    {112, 301, 0, vkey(VK_F9),
     "\x1b"
     "9",
     "VT100 F9"},
    {112, 301, 0, vkey(VK_F10),
     "\x1b"
     "0",
     "VT100 F10"},
    {112, 301, 0, vkey(VK_F12), "\x1b=", "VT100 F12"},
    {112, 301, 0, vkey(VK_PAGEUP), "", "VT100 Page Up"},
    // TTY.
    {114, 301, 0, vkey(VK_ENTER, 0, '\r'), "\r", "TTY keypad Enter"},
    {114, 301, 0, kEnter, "\n", "TTY New line"},
    {114, 301, 1, kEnter, "\r", "TTY New line, keyboard 1"},
    {114, 301, 0, vkey(VK_BACKSPACE, 0, 8), "", "TTY Backspace"},
    {114, 301, 0, vkey(VK_SPACE, 0, ' '), " ", "TTY Space"},
    // KORDANC, type A (301) and type B (302).
    {111, 301, 0, vkey(VK_BACKSPACE, 0, 8),
     "\x1b"
     "D",
     "KORDANC Backspace"},
    {111, 301, 0, vkey(VK_BACKTAB), "\x1b\t", "KORDANC A Back-tab"},
    {111, 302, 0, vkey(VK_BACKTAB), "\x1bJ\t", "KORDANC B Back-tab"},
    {111, 301, 0, kEnter, "\n", "KORDANC A New line"},
    {111, 302, 0, kEnter, "\b", "KORDANC B New line"},
    {111, 302, 1, kEnter, "\r", "KORDANC B New line, keyboard 1"},
    {111, 302, 0, vkey(VK_NEWLINE, KC_CTRL, '\r'), "\b", "KORDANC B Control Enter"},
    {111, 301, 0, vkey(VK_PAUSE), "\x03", "KORDANC A Pause"},
    {111, 302, 0, vkey(VK_HOME), "\x1bL", "KORDANC B Home"},
    {111, 302, 0, vkey(VK_HOME, KC_ALT), "\x1bJ.", "KORDANC B Alt Home"},
    {111, 301, 0, vkey(VK_END), "\x1bI", "KORDANC End"},
    {111, 301, 0, vkey(VK_UP),
     "\x1b"
     "A",
     "KORDANC Up"},
    {111, 301, 0, vkey(VK_INSERT), "\x1bR", "KORDANC A Insert"},
    {111, 302, 0, vkey(VK_INSERT), "\x1bJ\x7f", "KORDANC B Insert"},
    {111, 301, 0, vkey(VK_INSERT, KC_ALT), "\x1b,", "KORDANC A Alt Insert"},
    {111, 301, 0, vkey(VK_F1),
     "\x1b"
     "1",
     "KORDANC A F1"},
    {111, 302, 0, vkey(VK_F1), "\x1bJ1", "KORDANC B F1"},
    {111, 301, 0, vkey(VK_F2, KC_CTRL), "\x1b.", "KORDANC Control F2"},
    {111, 301, 0, vkey(VK_F5, KC_ALT), "\x01", "KORDANC Alt F5"},
    {111, 301, 0, vkey(VK_F10),
     "\x1b"
     "0",
     "KORDANC F10"},
    {111, 301, 0, vkey(VK_F1 + 12), "\x1b!", "KORDANC F13"},
    {111, 302, 0, vkey(VK_F24), "\x1bJ+", "KORDANC B F24"},
    {111, 301, 0, vkey(VK_PAGEDOWN), "", "KORDANC Page Down"},
    {113, 301, 0, chr('a'), "", "VT220 ignores keys"},
};

TEST(Keys, Tables) {
    for (const Row& r : kRows) {
        Terminal t(r.type);
        // Both settings go in before the key, since KORDANC takes its converter at the first key
        // and keeps it.
        t.shared.converter = r.converter;
        t.shared.hardwareId = r.hardwareId;
        t.key(r.key);
        EXPECT_EQ(t.client.sent, r.sent) << r.name;
    }
}

// The table row for a composite key shows that nothing is sent; this shows that the key is
// answered with the alarm instead.
TEST(Keys, CompositeSoundsTheAlarm) {
    Terminal t(110);
    t.key(chr('e', KC_COMPOSITE));
    EXPECT_EQ(t.client.alarms, 1);
}

TEST(Keys, KordancFirstCallFixesTheConverter) {
    Terminal t(111);
    t.shared.converter = 302;
    t.key(vkey(VK_F1));
    t.shared.converter = 301;  // taken again only after the next profile is applied
    t.key(vkey(VK_F1));
    // Both presses give the type B form with "J", although the converter changed to 301 between
    // them. The profile is marked once, at the first key, and not again at the second.
    EXPECT_EQ(t.client.sent, "\x1bJ1\x1bJ1");
    EXPECT_EQ(t.client.profileMarks, 1);
    // Raising the flag makes the next key read the converter anew, so the third press gives the
    // type A form without "J".
    t.shared.keyboardFirstCall = true;
    t.key(vkey(VK_F1));
    EXPECT_EQ(t.client.sent,
              "\x1bJ1\x1bJ1\x1b"
              "1");
}

TEST(Keys, FromParams) {
    // The first value holds the scan code in its top byte (0x5B is 91), the repeat count in the
    // next (0x01) and the flags in its low word. The second holds the virtual key in its high
    // word, here 0x000A for VK_CTRL.
    const KeyMessage k = KeyMessage::FromParams(0x5B010016u | KC_SCANCODE, 0x000A0000u);
    EXPECT_EQ(k.scan, 91);
    EXPECT_EQ(k.repeat, 1);
    EXPECT_EQ(k.vk, VK_CTRL);
    EXPECT_TRUE(k.has(KC_CTRL));
}

}  // namespace
