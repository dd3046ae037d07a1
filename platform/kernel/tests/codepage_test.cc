// The code-page tables against the C library's converters, and translation
// between the PC code pages and EBCDIC.
#include "platform/kernel/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// The Unicode character iconv gives for one byte of charset, or -1.
long IconvChar(const char* charset, unsigned char byte) {
    // Naming the byte order keeps iconv from putting a byte order mark in front, which would fill
    // the four output bytes.
    iconv_t cd = iconv_open("UTF-32LE", charset);
    // -2 keeps a missing converter apart from a byte the charset does not map (-1).
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    size_t rc = iconv(cd, &ip, &inLeft, &op, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return -1;
    // Lowest byte first: 0xC4 of IBM437 gives 00 25 00 00, which is 0x2500.
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<long>(out[3]) << 24;
}

TEST(CodePage, TablesAreTheCLibrarysMappings) {
    struct {
        ULONG codePage;
        const char* charset;
    } pages[] = {{CP_437, "IBM437"}, {CP_850, "IBM850"}, {CP_037, "IBM037"}};
    // The round trip holds only if no two bytes of a page share a character, since CpFromUnicode
    // can return just one of them.
    for (const auto& page : pages) {
        for (int b = 0; b < 256; ++b) {
            long expected = IconvChar(page.charset, static_cast<unsigned char>(b));
            // ASSERT ends the test at the first byte instead of failing 256 times for one missing
            // converter.
            ASSERT_NE(expected, -2) << page.charset << " is not installed";
            EXPECT_EQ(CpToUnicode(page.codePage, static_cast<BYTE>(b)), expected)
                << page.charset << " byte " << b;
            EXPECT_EQ(
                CpFromUnicode(page.codePage, CpToUnicode(page.codePage, static_cast<BYTE>(b))), b)
                << page.charset << " byte " << b << " round trip";
        }
    }
}

TEST(CodePage, TranslationBetweenPcAndEbcdic) {
    const std::string text = "space )-/ abcdefghijklmnopqrstuvwxyz ABCXYZ 0123456789";
    std::string ebcdic(text.size(), '\0');
    EXPECT_EQ(CpTranslate(CP_437, CP_037, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<ULONG>(text.size()), reinterpret_cast<BYTE*>(ebcdic.data())),
              0u);
    // EBCDIC letters are not consecutive: i is 137 but j is 145, r is 153 but s is 162. The ends
    // of these runs catch a table that assumes an unbroken alphabet.
    struct {
        char ch;
        BYTE code;
    } known[] = {{' ', 64},  {')', 93},  {'-', 96},  {'/', 97},  {'a', 129},
                 {'i', 137}, {'j', 145}, {'r', 153}, {'s', 162}, {'z', 169},
                 {'A', 193}, {'Z', 233}, {'0', 240}, {'9', 249}};
    for (const auto& k : known)
        EXPECT_EQ(static_cast<BYTE>(ebcdic[text.find(k.ch)]), k.code) << k.ch;
    std::string back(text.size(), '\0');
    CpTranslate(CP_037, CP_437, reinterpret_cast<const BYTE*>(ebcdic.data()),
                static_cast<ULONG>(ebcdic.size()), reinterpret_cast<BYTE*>(back.data()));
    EXPECT_EQ(back, text);

    // No equivalent: the fallback, counted.
    BYTE box = 0xC4;  // a box-drawing line of 437
    BYTE out = 0;
    // The result counts the replaced characters, and the last argument is the byte put in their
    // place.
    EXPECT_EQ(CpTranslate(CP_437, CP_037, &box, 1, &out, 0x6F), 1u);
    EXPECT_EQ(out, 0x6F);
    EXPECT_EQ(CpTranslateChar(CP_850, CP_437, 0x9B), '?') << "o with stroke is not in 437";
    EXPECT_EQ(CpTranslateChar(CP_437, CP_850, 0x82), 0x82) << "e acute in both";
    EXPECT_TRUE(CpIsKnown(37));
    EXPECT_FALSE(CpIsKnown(1252));
    // With true, byte 1 becomes a picture character; the table test above calls without it and
    // expects what iconv gives.
    EXPECT_EQ(CpToUnicode(437, 0x01, true), 0x263A) << "the PC's glyph for 1";
}

}  // namespace
