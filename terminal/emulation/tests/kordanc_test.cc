/*
 * Feeds emulation type 111 its escape sequences and checks the screen, the attributes, the
 * replies, the print parts and the cursor shape. The table cases are compared as rendered text and
 * fed again in pieces, since a sequence or a print run may be cut anywhere between two receive
 * calls. The remaining tests look at what the rendering leaves out, through the recording client,
 * the cell attributes and the video calls. Each starts with a new Terminal.
 */
#include <gtest/gtest.h>

#include "terminal/emulation/tests/emulation_fixture.h"

using namespace emutest;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string screen;
};

// Row and column characters: value + 32.
std::string at(int row, int col) {
    // at(5, 10) gives "%" (37) and "*" (42), the pair that some cases write out directly.
    return {static_cast<char>(row + 32), static_cast<char>(col + 32)};
}

// Repeat counts are coded like positions: in "]*-" the "*" is 42, so "-" is written 10 times.
// "]~#" asks for 94, more than the two cells left, and ends on the last cell. Row 24 lies below
// the host rows, so scrolling and the host screen's erases leave it alone.
const Case kCases[] = {
    {"cursor address", Esc("Y%*"), "cursor 5,10"},
    {"buffer address moves only the write position", "abc" + Esc("X%*"), "00|abc\ncursor 0,3"},
    {"buffer address then text", "abc" + Esc("X%*") + "d", "00|abc\n05|          d\ncursor 5,11"},
    {"cursor to the write position", Esc("X%*") + Esc("Z"), "cursor 5,10"},
    {"row end then CR LF continues on the next row", std::string(80, 'x') + "\r\ny",
     "00|" + std::string(80, 'x') + "\n01|y\ncursor 1,1"},
    {"CR without a wrap", "ab\rc", "00|cb\ncursor 0,1"},
    {"wrap mark ends with other motion", std::string(80, 'x') + "\n\ry",
     "00|" + std::string(80, 'x') + "\n02|y\ncursor 2,1"},
    {"repeat", "a" + Esc("]*-") + "b", "00|a----------b\ncursor 0,12"},
    {"repeat stops at the last cell", Esc("Y" + at(24, 78)) + Esc("]~#"),
     "24|" + std::string(78, ' ') + "##\ncursor 24,79"},
    {"text stops at the last cell", Esc("Y" + at(24, 78)) + "abcd",
     "24|" + std::string(78, ' ') + "ad\ncursor 24,79"},
    {"addresses beyond the screen are cut to it", Esc("Y~~") + "z",
     "24|" + std::string(79, ' ') + "z\ncursor 24,79"},
    {"line feed scrolls the host rows only",
     Esc("Y" + at(24, 0)) + "keep" + Esc("Y" + at(0, 0)) + "top" + Esc("Y" + at(23, 0)) + "last\n",
     "22|last\n24|keep\ncursor 23,4"},
    {"tab adds eight linearly", Esc("Y" + at(3, 76)) + "\tx", "04|    x\ncursor 4,5"},
    {"erase to row end", "abcdef\r\nxy" + Esc("H") + Esc("C") + Esc("C") + Esc("I"),
     "00|ab\n01|xy\ncursor 0,2"},
    {"erase to the host screen's end",
     "abc\r\nxy" + Esc("Y" + at(24, 0)) + "k" + Esc("H") + Esc("C") + Esc("J"),
     "00|a\n24|k\ncursor 0,1"},
    {"clear host screen", "abc" + Esc("Y" + at(24, 0)) + "k" + Esc("K"), "24|k\ncursor 0,0"},
    {"clear with L", "abc" + Esc("L") + "d", "00|d\ncursor 0,1"},
    {"up, down, forward, back",
     Esc("Y" + at(5, 5)) + Esc("A") + "a" + Esc("B") + "b" + Esc("C") + Esc("D") + Esc("D") + "c",
     "04|     a\n05|      c\ncursor 5,7"},
    {"backspace and bell", "ab\b\ac", "00|ac\ncursor 0,2"},
    {"ignored characters", "a\x80\xff\x7f\x01" + Esc("1") + Esc("6") + Esc("q") + "b",
     "00|ab\ncursor 0,2"},
    {"printing keeps the screen",
     "a\x10\x12pq\x10xr\x10\x14"
     "b",
     "00|ab\ncursor 0,2"},
    {"DLE without DC2 returns", "a\x10zb", "00|ab\ncursor 0,2"},
};

TEST(KordancReceive, Sequences) {
    for (const Case& c : kCases) {
        Terminal t(111);
        t.feed(c.input);
        EXPECT_EQ(t.render(), c.screen) << c.name;
        EXPECT_EQ(SplitDifference(111, c.input), "") << c.name;
    }
}

TEST(KordancReceive, AttributesThroughTheColourMap) {
    Terminal t(111);
    // The first digit picks what changes: 2 a plain foreground, 3 an intensified one, 4 the
    // background. A lone 1 or 0 turns intensity on or off and keeps the colours.
    t.feed(Esc("[24m") + "c" + Esc("[1m") + "d" + Esc("[0m") + "e" + Esc("[33m") + "f" +
           Esc("[41m") + "g" + Esc("[29m") + "h");
    EXPECT_EQ(t.attr(0, 0), 0x03);  // default map: digit 4 is cyan
    EXPECT_EQ(t.attr(0, 1), 0x0B);
    EXPECT_EQ(t.attr(0, 2), 0x03);
    EXPECT_EQ(t.attr(0, 3), 0x0E);  // digit 3 is brown, intensified
    EXPECT_EQ(t.attr(0, 4), 0x4E);  // background digit 1 is dark red
    EXPECT_EQ(t.attr(0, 5), 0x4E);  // "9" is no colour digit
    t.colours.set(4, 5);
    t.feed(Esc("[24m") + "i");
    // The background 4 is left from "[41m", the foreground 5 comes from the changed map, and the
    // plain form drops the intensity.
    EXPECT_EQ(t.attr(0, 6), 0x45);
}

TEST(KordancReceive, RepliesAndHostPrint) {
    Terminal t(111);
    t.feed(Esc("5"));
    // The reply gives the cursor in the host's own coding, so position 0,0 comes back as two
    // spaces.
    EXPECT_EQ(t.client.sent, "\x1bY  \r");
    t.feed(Esc("Y%*") + Esc("5") + Esc("[a1m"));
    EXPECT_EQ(t.client.sent, "\x1bY  \r\x1bY%*\r\x1b~");

    t.feed("\x10\x12line\f\x10q" + std::string(5000, 'p') + "\x10\x14");
    EXPECT_EQ(t.client.printStarts, 1);
    ASSERT_EQ(t.client.printed.size(), 2u);
    // A part holds 4096 bytes: the 5 of "line\f" and 4091 of the 5000 "p". The pair DLE "q" leaves
    // nothing in the output, and the other 909 come with the document end.
    EXPECT_EQ(t.client.printed[0], "line\f" + std::string(4096 - 5, 'p'));
    EXPECT_EQ(t.client.printed[1], std::string(5000 - 4091, 'p') + "|");
    EXPECT_EQ(t.client.alarms, 1);  // the form feed
}

TEST(KordancReceive, TypeBConverterSendsNoTilde) {
    Terminal t(111);
    t.shared.converter = 302;
    // The first key makes the emulation take up converter 302. What that key sent is then cleared,
    // so the check sees the answer to the host sequence alone.
    t.key(emu::KeyMessage{KC_CHAR, 1, 0, 'x', 0});
    t.client.sent.clear();
    t.feed(Esc("[b3m"));
    EXPECT_EQ(t.client.sent, "");
}

TEST(KordancReceive, CursorShape) {
    Terminal t(111);
    t.feed(Esc("P1"));
    VIOCURSORINFO info{};
    VioGetCurType(&info, t.hvps);
    EXPECT_EQ(info.cEnd, t.screen->cellHeight() - 1);
    t.feed(Esc("P0"));
    VioGetCurType(&info, t.hvps);
    EXPECT_EQ(info.cEnd, 1);
}

}  // namespace
