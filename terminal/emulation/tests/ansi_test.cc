/*
 * Feeds control sequences to emulation type 110 and compares the screen, drawn as text, with the
 * expected one. The table test runs each input whole and then again in pieces, so state carried
 * from one receive call to the next is tested along with the result. Two further tests read
 * attribute bytes and raise the first-call flag by hand. Each test builds its own Terminal, so no
 * screen or flag carries over.
 */
#include <gtest/gtest.h>

#include "terminal/emulation/tests/emulation_fixture.h"

using namespace emutest;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string screen;  ///< Terminal::render()
};

// After the first call the screen is cleared in bright green on black.
const Case kCases[] = {
    {"position", "ab" + Esc("[5;10H") + "x", "00|ab\n04|         x\ncursor 4,10"},
    {"home", "abc" + Esc("[H") + "Z", "00|Zbc\ncursor 0,1"},
    {"position without column", Esc("[3H") + "q", "02|q\ncursor 2,1"},
    {"position outside stays", "ab" + Esc("[26;1H") + Esc("[1;81H") + "c", "00|abc\ncursor 0,3"},
    {"erase display only 2J", "abc" + Esc("[J") + Esc("[0J") + Esc("[1J"), "00|abc\ncursor 0,3"},
    {"clear", "abc\r\ndef" + Esc("[2J"), "cursor 0,0"},
    {"erase line", "abcdef\r\nxyz" + Esc("[1;3H") + Esc("[K"), "00|ab\n01|xyz\ncursor 0,2"},
    {"up stops at row 0", "\n\nx" + Esc("[9A") + "y", "00| y\n02|x\ncursor 0,2"},
    {"down feeds lines", "a" + Esc("[2B") + "b", "00|a\n02| b\ncursor 2,2"},
    {"forward wraps linearly", Esc("[1;79H") + Esc("[3C") + "x", "01| x\ncursor 1,2"},
    {"forward stops at the last cell", Esc("[9999C") + "", "cursor 24,79"},
    {"back stops in column 0", "abc" + Esc("[9D") + "Z", "00|Zbc\ncursor 0,1"},
    {"save and restore", "ab" + Esc("[s") + Esc("[10;10H") + "x" + Esc("[u") + "c",
     "00|abc\n09|         x\ncursor 0,3"},
    {"not a bracket: written as it came", Esc("(B") + "x", "00|\x1b(Bx\ncursor 0,4"},
    {"overlong sequence cut at 31", Esc("[" + std::string(40, '1')) + "H",
     "00|11111111111H\ncursor 0,12"},
    {"controls through the teletype", "ab\bc\tz", "00|ac      z\ncursor 0,9"},
};

TEST(AnsiReceive, Sequences) {
    for (const Case& c : kCases) {
        Terminal t(110);
        t.feed(c.input);
        EXPECT_EQ(t.render(), c.screen) << c.name;
        // An empty string means that no split changed the outcome; otherwise the text names the
        // first split that did.
        EXPECT_EQ(SplitDifference(110, c.input), "") << c.name;
    }
}

TEST(AnsiReceive, AttributesAndBlankCell) {
    Terminal t(110);
    t.feed("a");
    EXPECT_EQ(t.attr(0, 0), 0x0A);  // the first call selects bright green on black
    t.feed(Esc("[0;31;44m") + "b");
    EXPECT_EQ(t.attr(0, 1), 0x14);  // red on blue, set by the teletype's attribute sequence
    // The cursor goes to the first cell, so the erase covers columns 0 to 79 and both ends can be
    // checked.
    t.feed(Esc("[1;1H") + Esc("[K"));
    EXPECT_EQ(t.attr(0, 0), 0x02);  // erased with the blank cell: space, attribute 2
    EXPECT_EQ(t.attr(0, 79), 0x02);
}

TEST(AnsiReceive, FirstCallFlagReinitialises) {
    Terminal t(110);
    t.feed("abc");
    // With the flag raised again, the next receive clears the screen before it writes, so "d"
    // lands at 0,0 and "abc" is gone.
    t.shared.receiveFirstCall = true;
    t.feed("d");
    EXPECT_EQ(t.render(), "00|d\ncursor 0,1");
    EXPECT_FALSE(t.shared.receiveFirstCall);
}

}  // namespace
