/*
 * Feeds emulation type 112 control sequences and compares the screen, the replies and the bytes
 * sent by cursor keys. Table inputs run whole and then in pieces, which tests that a sequence cut
 * between two receive calls still ends the same way. The other tests cover what the rendered text
 * cannot show, such as attributes and the cursor key mode that the host's output sets for the
 * keyboard.
 */
#include <gtest/gtest.h>

#include "terminal/emulation/tests/emulation_fixture.h"
#include "terminal/emulation/vt100.h"

using namespace emutest;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string screen;
};

// Parameters count from 1 and the rendered cursor from 0, so "[1;71H" shows as 0,70. A backquote
// stands for an erased cell, which holds character 0: "[2;2H" then "[1J" clears 80 + 1 cells,
// leaving "`ef" on row 1 while row 0, now blank throughout, is not listed.
const Case kCases[] = {
    {"empty row parameter", Esc("[;5H") + "x", "00|    x\ncursor 0,5"},
    {"one parameter", Esc("[3H") + "x", "02|x\ncursor 2,1"},
    {"no parameter homes", "abc" + Esc("[H") + "Z", "00|Zbc\ncursor 0,1"},
    {"escape H homes", "abc" + Esc("H") + "Z", "00|Zbc\ncursor 0,1"},
    {"outside the screen stays", "ab" + Esc("[30;1H") + "c", "00|abc\ncursor 0,3"},
    {"erase to end of row from 70",
     std::string(80, 'a') + std::string(5, 'b') + Esc("[1;71H") + Esc("[K"),
     "00|" + std::string(70, 'a') + "\n01|bbbbb\ncursor 0,70"},
    {"erase start of row", "abcdef" + Esc("[1;4H") + Esc("[1K"), "00|```def\ncursor 0,3"},
    {"erase whole row", "abcdef\r\nx" + Esc("[1;4H") + Esc("[2K"), "01|x\ncursor 0,3"},
    {"erase to end of screen", "abc\r\ndef" + Esc("[1;2H") + Esc("[J"), "00|a\ncursor 0,1"},
    {"erase start of screen", "abc\r\ndef" + Esc("[2;2H") + Esc("[1J"), "01|`ef\ncursor 1,1"},
    {"clear screen", "abc\r\ndef" + Esc("[2J"), "cursor 0,0"},
    {"tab adds eight linearly", Esc("[4;77H") + "\tx", "04|    x\ncursor 4,5"},
    {"tab past the end wraps to the top", Esc("[25;78H") + "\tx", "00|     x\ncursor 0,6"},
    {"high bytes and DEL dropped",
     "a\x80\xff\x7f"
     "b\x01\x1f"
     "c",
     "00|abc\ncursor 0,3"},
    {"line feed keeps the column", "ab\ncd", "00|ab\n01|  cd\ncursor 1,4"},
    {"line feed at the bottom scrolls", "top" + Esc("[25;1H") + "end\nx",
     "23|end\n24|   x\ncursor 24,4"},
    {"text stops at the last cell", Esc("[25;78H") + "abcdef",
     "24|" + std::string(77, ' ') + "abf\ncursor 24,79"},
    {"up, down, forward, back",
     Esc("[5;5H") + Esc("[2A") + "a" + Esc("[B") + "b" + Esc("[3C") + "c" + Esc("[9D") + "d",
     "02|    a\n03| d   b   c\ncursor 3,2"},
    {"reverse index rows stay on the screen", Esc("[25;1H") + "x" + Esc("[9M") + "y",
     "24| y\ncursor 24,2"},
    {"rows cleared by M", "a\r\nb\r\nc\r\nd" + Esc("[2;1H") + Esc("[1M"), "00|a\n03|d\ncursor 1,0"},
    {"nine parameters and long ones are cut",
     Esc("[1;1;1;1;1;1;1;1;9;" + std::string(40, '2') + "H") + "x", "00|x\ncursor 0,1"},
    {"other finals do nothing", "ab" + Esc("[2L") + Esc("[E") + Esc("7") + "c",
     "00|abc\ncursor 0,3"},
};

TEST(Vt100Receive, Sequences) {
    for (const Case& c : kCases) {
        Terminal t(112);
        t.feed(c.input);
        EXPECT_EQ(t.render(), c.screen) << c.name;
        EXPECT_EQ(SplitDifference(112, c.input), "") << c.name;
    }
}

TEST(Vt100Receive, DeviceAttributesReply) {
    // The sequence is accepted straight after ESC, with a bracket, and with a parameter of 0, and
    // each form gets the same reply.
    for (const std::string& in : {Esc("c"), Esc("[c"), Esc("[0c")}) {
        Terminal t(112);
        t.feed(in);
        // The failure message leaves out the ESC, which would not print readably.
        EXPECT_EQ(t.client.sent, "\x1b[?1;11c") << in.substr(1);
        EXPECT_EQ(t.render(), "cursor 0,0");
    }
}

TEST(Vt100Receive, IntensityAndErasedAttribute) {
    Terminal t(112);
    // Intensity is bit 0x08 of the attribute, so 0x07 becomes 0x0F and goes back again, the
    // colours untouched.
    t.feed("a" + Esc("[1m") + "b" + Esc("[0m") + "c");
    EXPECT_EQ(t.attr(0, 0), 0x07);
    EXPECT_EQ(t.attr(0, 1), 0x0F);
    EXPECT_EQ(t.attr(0, 2), 0x07);
    // Erasing takes the attribute of the cell under the cursor.
    t.feed(Esc("[1;2H") + Esc("[K"));
    // The cursor stood on "b", so its 0x0F spreads to the end of the row, although new text would
    // be written with 0x07.
    EXPECT_EQ(t.attr(0, 79), 0x0F);
}

// One object handles both directions: a mode set in receive changes what key sends, from "[A" to
// "OA" and back when the host resets it.
TEST(Vt100Receive, CursorKeyModeFollowsTheHost) {
    Terminal t(112);
    const emu::KeyMessage up{KC_VIRTUALKEY, 1, 0, 0, VK_UP};
    t.key(up);
    t.feed(Esc("[?1h"));
    t.key(up);
    t.feed(Esc("[?1l"));
    t.key(up);
    EXPECT_EQ(t.client.sent, "\x1b[A\x1bOA\x1b[A");
}

}  // namespace
