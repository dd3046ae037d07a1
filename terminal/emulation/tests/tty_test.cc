#include <gtest/gtest.h>

#include "terminal/emulation/tests/emulation_fixture.h"

using namespace emutest;

namespace {

TEST(TtyReceive, KeepsControlsAndPrintableCharacters) {
    const std::string in =
        "ab\x01\x80\xfe"
        "c" +
        Esc("[2J") + "\x7f\r\nd\te";
    Terminal t(114);
    t.feed(in);
    // ESC is shown as a character: ANSI processing is off after the first call.
    EXPECT_EQ(t.render(), "00|abc\x1b[2J\x7f\n01|d       e\ncursor 1,9");
    EXPECT_EQ(t.attr(0, 0), 0x0A);
    EXPECT_EQ(SplitDifference(114, in), "");
}

TEST(TtyReceive, ScrollsAtTheBottom) {
    Terminal t(114);
    std::string in;
    for (int i = 0; i < 26; ++i) in += std::to_string(i % 10) + "\r\n";
    t.feed(in);
    EXPECT_EQ(t.row(0), "2");
    EXPECT_EQ(t.row(23), "5");
    EXPECT_EQ(t.cursor().row, 24);
}

}  // namespace
