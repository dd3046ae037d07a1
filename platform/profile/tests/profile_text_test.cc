// The profile text form: round trips, the written layout, damaged lines.
#include "platform/profile/profile_text.h"

#include <gtest/gtest.h>

#include <string>

using tessaro::profile::Contents;
using tessaro::profile::formatProfile;
using tessaro::profile::parseProfile;

namespace {

// The explicit length keeps NULs inside the literal, which a plain conversion from const char*
// would cut off. Count each NUL written out: "120\0" with 4 gives three digits and one NUL.
std::string bytes(const char* s, std::size_t n) {
    return std::string(s, n);
}

// The final NUL decides the form: a value that ends in one is written in quotes without it, and
// one that lacks it goes out as hex. So "Empty", with no bytes at all, becomes a bare "hex:", and
// "abc" becomes 61 62 63.
TEST(ProfileText, WritesStringsQuotedAndOtherValuesInHex) {
    Contents c;
    c.obtain("Murmur32").set("WindowX", bytes("120\0", 4));
    c.obtain("Murmur32").set("Say \"hi\"", bytes("a\\b\0", 4));
    c.obtain("TALKWYN").set("DEFAULT", bytes("\x01\x00\xff", 3));
    c.obtain("TALKWYN").set("Empty", "");
    c.obtain("TALKWYN").set("NoNul", "abc");
    EXPECT_EQ(formatProfile(c),
              "[Murmur32]\n"
              "WindowX = \"120\"\n"
              "\"Say \\\"hi\\\"\" = \"a\\\\b\"\n"
              "\n"
              "[TALKWYN]\n"
              "DEFAULT = hex: 01 00 ff\n"
              "Empty = hex:\n"
              "NoNul = hex: 61 62 63\n");
}

// One case: a single key with its value under a single application. The text in what only labels
// failure messages.
struct RoundTrip {
    const char* what;
    std::string app, key, value;
};

TEST(ProfileText, NamesAndValuesRoundTripByteForByte) {
    std::string all;
    // Starts at 1 so that the string row has its NUL only at the end; without that NUL, the same
    // 255 bytes serve as the binary row.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const RoundTrip rows[] = {
        {"plain string", "App", "Key", bytes("value\0", 6)},
        {"empty string", "App", "Key", bytes("\0", 1)},
        {"two NULs", "App", "Key", bytes("a\0\0", 3)},
        {"inner NUL", "App", "Key", bytes("a\0b\0", 4)},
        {"every byte as string", "App", "Key", all + '\0'},
        {"every byte as binary", "App", "Key", all},
        {"line ends and tabs", "App", "Key", bytes("l1\r\nl2\tx\0", 9)},
        {"code page bytes", "App", "Key", bytes("\x82t\xe9\0", 5)},
        {"names with delimiters", "[a]=b", "k=v ; x", bytes("\0", 1)},
        {"names with blanks at the ends", " App ", " key ", bytes("v\0", 2)},
        {"names with control bytes", "A\x01\n", "k\x7f\xff", bytes("v\0", 2)},
        {"names like comments", ";App", "#key", bytes("v\0", 2)},
        {"quote and backslash names", "\"A\\", "\\k\"", bytes("\"\\\0", 3)},
    };
    for (const RoundTrip& row : rows) {
        Contents c;
        c.obtain(row.app).set(row.key, row.value);
        // A nonzero start value makes the check for 0 fail if the parser never writes the count.
        std::size_t skipped = 99;
        Contents back = parseProfile(formatProfile(c), &skipped);
        EXPECT_EQ(skipped, 0u) << row.what;
        // ASSERT stops the test here, since the lines below index element 0.
        ASSERT_EQ(back.applications().size(), 1u) << row.what;
        EXPECT_EQ(back.applications()[0].name(), row.app) << row.what;
        const std::string* v = back.applications()[0].find(row.key);
        ASSERT_NE(v, nullptr) << row.what;
        EXPECT_EQ(*v, row.value) << row.what;
    }
}

// The second [Z] reopens the first section instead of adding a third, so c lands behind b and a.
// Neither level is sorted.
TEST(ProfileText, KeepsOrderOfApplicationsAndKeys) {
    Contents c = parseProfile("[Z]\nb = \"1\"\na = \"2\"\n[A]\nz = \"3\"\n[Z]\nc = \"4\"\n");
    ASSERT_EQ(c.applications().size(), 2u);
    EXPECT_EQ(c.applications()[0].name(), "Z");
    EXPECT_EQ(c.applications()[1].name(), "A");
    const auto& keys = c.applications()[0].keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, "b");
    EXPECT_EQ(keys[1].first, "a");
    EXPECT_EQ(keys[2].first, "c");
}

TEST(ProfileText, SkipsDamagedLinesAndKeepsTheRest) {
    const char* text =
        "orphan = \"before any section\"\n"
        "; comment\n"
        "# comment\n"
        "[App]\r\n"
        "good = \"1\"\r\n"
        "no equals sign\n"
        "open = \"unterminated\n"
        "badhex = hex: 0g\n"
        "oddhex = hex: 012\n"
        "badescape = \"\\q\"\n"
        "trailing = \"x\" junk\n"
        "nothing =\n"
        " = \"no key\"\n"
        "[\"unterminated]\n"
        "lost = \"under a damaged header\"\n"
        "[Next]\n"
        "  spaced   =   hex:0102 03  \n"
        "[  Bare App  ]\n"
        "k = \"v\"\n";
    std::size_t skipped = 0;
    Contents c = parseProfile(text, &skipped);
    // Comments are not counted. The eleven are orphan, the line without an equals sign, open,
    // badhex, oddhex, badescape, trailing, nothing, the line without a key, the unterminated
    // header and lost.
    EXPECT_EQ(skipped, 11u);
    ASSERT_EQ(c.applications().size(), 3u);
    const auto* app = c.find("App");
    ASSERT_NE(app, nullptr);
    // Only "good" remains: a key after a damaged header is dropped, not added to the section
    // before it.
    EXPECT_EQ(app->keys().size(), 1u);
    EXPECT_EQ(*app->find("good"), bytes("1\0", 2));
    // Hex digits may follow the colon directly and pairs may run together: "0102 03" is three
    // bytes, with no NUL added.
    EXPECT_EQ(*c.find("Next")->find("spaced"), "\x01\x02\x03");
    EXPECT_NE(c.find("Bare App"), nullptr);
}

TEST(ProfileText, LaterDuplicateKeyWins) {
    Contents c = parseProfile("[A]\nk = \"1\"\nj = \"2\"\nk = \"3\"\n");
    const auto& keys = c.find("A")->keys();
    ASSERT_EQ(keys.size(), 2u);
    // The repeated key keeps its first position, ahead of j, and takes the later value.
    EXPECT_EQ(keys[0].first, "k");
    EXPECT_EQ(keys[0].second, bytes("3\0", 2));
}

TEST(ProfileText, EraseKeepsIndexConsistent) {
    Contents c;
    auto& app = c.obtain("A");
    for (char k = 'a'; k <= 'e'; ++k) app.set(std::string(1, k), std::string(1, k));
    EXPECT_TRUE(app.erase("b"));
    EXPECT_FALSE(app.erase("b"));
    // Removing b moves c, d and e forward by one, so a lookup using an old position would miss e.
    EXPECT_EQ(*app.find("e"), "e");
    app.set("a", "A");
    EXPECT_EQ(app.keys()[0].second, "A");
    c.obtain("B");
    EXPECT_TRUE(c.erase("A"));
    EXPECT_NE(c.find("B"), nullptr);
    EXPECT_EQ(c.find("A"), nullptr);
}

}  // namespace
