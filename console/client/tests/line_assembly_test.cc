/*
 * Checks how FeedLine turns characters into sent lines, with a sink that records text and length
 * in place of the console. Feed returns just what one call sent, while the LineAssembly passed in
 * carries the column and unfinished text on to the next call. The tab and wrap tests rely on that
 * split to see what is kept between calls.
 */
#include "console/client/line_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace murmur {
namespace {

struct Sent {
    std::string text;
    // Counts the closing NUL, so "XYcdef" gives 7; a bell in the line makes it negative, so "abcd"
    // gives -5.
    int32_t length;
};

struct Recorder {
    std::vector<Sent> lines;
    // The sink keeps a pointer to this recorder, which must outlive it.
    LineSink sink() {
        return [this](const char* text, int32_t length) {
            lines.push_back({text, length});
            return 0;
        };
    }
};

std::vector<Sent> Feed(LineAssembly& line, const std::string& chars) {
    Recorder r;
    EXPECT_EQ(FeedLine(line, chars.data(), chars.size(), r.sink()), 0);
    return r.lines;
}

TEST(LineAssembly, ControlCharactersShapeTheLine) {
    struct Row {
        const char* name;
        std::string input;
        std::string expected;
        int32_t length;
    } rows[] = {
        {"carriage return overwrites", "abcdef\rXY\n", "XYcdef", 7},
        {"tab at column 0 fills five blanks", "\tx\n", "     x", 7},
        {"tab after two characters goes to 5", "ab\tx\n", "ab   x", 7},
        {"backspace at column 0 stays", "\bab\n", "ab", 3},
        {"backspace then overwrite", "abc\b\bX\n", "aXc", 4},
        {"vertical tab ignored", "a\vb\n", "ab", 3},
        {"form feed ends the line", "ab\fcd\n", "ab", 3},
        {"empty line is just the NUL", "\n", "", 1},
        {"bell anywhere rings the whole line", "ab\acd\n", "abcd", -5},
        {"tab does not blank written text", "abcdefg\r\tX\n", "abcdeXg", 8},
    };
    // Each row gets a fresh line and has its first sent line checked, so the "cd" after the form
    // feed is not compared.
    for (const Row& row : rows) {
        LineAssembly line;
        auto sent = Feed(line, row.input);
        ASSERT_FALSE(sent.empty()) << row.name;
        EXPECT_EQ(sent[0].text, row.expected) << row.name;
        EXPECT_EQ(sent[0].length, row.length) << row.name;
    }
}

TEST(LineAssembly, TabStopsAreCappedAt101WhichSends) {
    LineAssembly line;
    EXPECT_TRUE(Feed(line, std::string(98, 'a') + "\t").empty());
    EXPECT_EQ(line.column, 100);
    // From column 100 the next stop would be 105; the cap makes it 101, so 98 letters and 3 blanks
    // go out, 102 with the NUL.
    auto sent = Feed(line, "\t");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, std::string(98, 'a') + "   ");
    EXPECT_EQ(sent[0].length, 102);
    EXPECT_EQ(line.column, 0);
}

TEST(LineAssembly, LongTextWrapsAt101AndKeepsTheRest) {
    LineAssembly line;
    auto sent = Feed(line, std::string(250, 'x'));
    // 250 characters make two full lines of 101 and leave 48.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text.size(), 101u);
    EXPECT_EQ(sent[1].text.size(), 101u);
    EXPECT_EQ(line.rightmost, 47);  // 48 characters kept for the next call
    auto rest = Feed(line, "\n");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].text, std::string(48, 'x'));
}

TEST(LineAssembly, FailedSendStopsTheFeed) {
    LineAssembly line;
    int calls = 0;
    LineSink failing = [&](const char*, int32_t) {
        ++calls;
        return -4;
    };
    std::string text = "one\ntwo\n";
    // The sink's -4 comes back unchanged, and "two" never reaches it.
    EXPECT_EQ(FeedLine(line, text.data(), text.size(), failing), -4);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace murmur
