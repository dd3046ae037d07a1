// The GIF reader: files built here with a small encoder that writes every
// pel as its own code (so the code widths and table growth are the
// decoder's to follow), and failures.
#include <string>
#include <vector>

#include "imaging/handlers/gif.h"
#include "imaging/handlers/tests/handlers_env.h"

namespace {

using namespace handlers_test;

// Builds GIF files in memory from a description and compares what the reader makes of them with
// colours worked out from the same table and pels. MakeGif writes the header, tables and image
// descriptor and leaves the compressed data to LzwData; decode stores the file, loads it through
// the imaging library and returns the pels as RGB bytes, to be matched against RgbOf. Tests change
// a few fields of one picture between decodes, so a field that was set stays set until it is
// overwritten. The last test leaves files out and feeds packed codes straight to DecodeLzw.
struct GifPicture {
    USHORT width = 4, height = 2;
    int minimumCodeSize = 2;
    std::vector<BYTE> pels;         // colour indices, rows from the top (file order)
    std::vector<BYTE> globalTable;  // RGB triples; empty: none
    std::vector<BYTE> localTable;   // RGB triples; empty: none
    bool interlaced = false;
    std::size_t subBlock = 255;
    std::string before;              // blocks between the header and the image
    std::size_t cut = 0;             // bytes to take off the end
    std::vector<int> codesOverride;  // codes to write instead of the pels' own
};

// The codes packed least significant bit first at the widths the decoder
// grows them to, in sub-blocks, with the terminating empty one.
std::string LzwData(int minimumCodeSize, const std::vector<int>& codes, std::size_t subBlock) {
    // The codes below this one stand for single pels. With a minimum size of 2, clear is 4, the
    // end code is 5 and the first free table entry is 6.
    const int clear = 1 << minimumCodeSize;
    std::vector<BYTE> data;
    std::uint32_t bits = 0;
    int count = 0, width = minimumCodeSize + 1, next = clear + 2;
    bool previous = false;
    for (int code : codes) {
        // At most 7 bits are waiting here and a code adds 12 at the most in a valid picture, so 32
        // bits are enough.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            data.push_back(static_cast<BYTE>(bits));
            bits >>= 8;
            count -= 8;
        }
        // The clear code itself has gone out at the old width; the reset applies from the next
        // code on.
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = clear + 2;
            previous = false;
        } else if (code != clear + 1) {
            // Follows the decoder's table without keeping one. The first code after a clear
            // defines no entry; each later one does, until 4096. With a minimum size of 2, the
            // second code moves next to 7 and the third to 8, which no longer fits 3 bits, so the
            // fourth is written with 4. At 12 bits the width stays.
            if (previous && next < 4096 && ++next == 1 << width && width < 12) ++width;
            previous = true;
        }
    }
    // The last bits fill up a whole byte, with zeros above them.
    if (count > 0) data.push_back(static_cast<BYTE>(bits));
    std::string blocks;
    // The length goes into a single byte, so subBlock has to lie between 1 and 255.
    for (std::size_t at = 0; at < data.size(); at += subBlock) {
        const std::size_t n = std::min(subBlock, data.size() - at);
        blocks += static_cast<char>(n);
        blocks.append(data.begin() + static_cast<long>(at),
                      data.begin() + static_cast<long>(at + n));
    }
    return blocks + '\0';
}

// Finds the smallest power of two whose RGB triples hold the table, with at least two colours: 12
// bytes give 2 bits, 48 give 4 and 768 give 8. The file stores this number less one.
int TableBits(std::size_t bytes) {
    int bits = 1;
    while ((std::size_t{3} << bits) < bytes) ++bits;
    return bits;
}

std::string MakeGif(const GifPicture& s) {
    std::string g = "GIF89a";
    auto le16 = [&](unsigned v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>(v >> 8);
    };
    le16(s.width);
    le16(s.height);
    const int globalBits = s.globalTable.empty() ? 1 : TableBits(s.globalTable.size());
    // The high bit says that a table follows and the low three bits give its size: four colours
    // make 0x81, no table makes 0.
    g += static_cast<char>((s.globalTable.empty() ? 0 : 0x80) | (globalBits - 1));
    g += '\0';
    g += '\0';
    g.append(s.globalTable.begin(), s.globalTable.end());
    g += s.before;
    g += '\x2C';
    // The image starts at the top left corner and fills the whole screen area, so the bitmap's
    // size is the picture's.
    le16(0);
    le16(0);
    le16(s.width);
    le16(s.height);
    const int localBits = s.localTable.empty() ? 1 : TableBits(s.localTable.size());
    g += static_cast<char>((s.localTable.empty() ? 0 : 0x80) | (s.interlaced ? 0x40 : 0) |
                           (localBits - 1));
    g.append(s.localTable.begin(), s.localTable.end());
    g += static_cast<char>(s.minimumCodeSize);

    // An override replaces the complete sequence, so it has to bring its own clear and end codes
    // if the test wants them.
    std::vector<int> codes = s.codesOverride;
    if (codes.empty()) {
        const int clear = 1 << s.minimumCodeSize;
        codes.push_back(clear);
        for (BYTE p : s.pels) codes.push_back(p);
        codes.push_back(clear + 1);
    }
    g += LzwData(s.minimumCodeSize, codes, s.subBlock);
    g += '\x3B';
    // The cut counts from the very end: the first byte to go is the trailer, the second the empty
    // sub-block.
    return g.substr(0, g.size() - s.cut);
}

// Red, green, blue and white, for the indices 0 to 3.
const std::vector<BYTE> kFour = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Gives the bytes that Rgb should return for these pels. They must be in display order, and the
// table must have a triple for every index used.
std::string RgbOf(const std::vector<BYTE>& table, const std::vector<BYTE>& pels) {
    std::string s;
    for (BYTE p : pels) s.append(reinterpret_cast<const char*>(table.data()) + 3 * p, 3);
    return s;
}

class Gif : public Handlers {
  protected:
    std::string decode(const GifPicture& picture) {
        // A fresh name for each picture keeps a decode from meeting the file of an earlier one.
        HBITMAP b = load(put("T" + std::to_string(n_++) + ".GIF", MakeGif(picture)));
        // Returned as text instead of failing the test, so that pictures meant to fail can be
        // compared in the same way.
        if (b == 0) return "<failed>";
        // The bitmap has 24 bits per pel even though the file holds colour indices.
        EXPECT_EQ(Shape(b), (std::vector<ULONG>{picture.width, picture.height, 24}));
        std::string rgb = Rgb(b);
        GpiDeleteBitmap(b);
        return rgb;
    }
    int n_ = 0;
};

TEST_F(Gif, FourColoursStartWithThreeBitCodesInAnySubBlocks) {
    GifPicture s;
    s.width = 7;
    s.height = 5;
    for (int i = 0; i < 35; ++i) s.pels.push_back(static_cast<BYTE>((i * 7 / 3) % 4));
    s.globalTable = kFour;
    const std::string expected = RgbOf(kFour, s.pels);
    // Small sub-blocks make codes straddle their borders: the third 3-bit code takes bits 6 to 8,
    // so with blocks of one byte a length byte lies in its middle.
    for (std::size_t block : {255u, 1u, 2u, 3u}) {
        s.subBlock = block;
        EXPECT_EQ(decode(s), expected) << "sub-blocks of " << block;
    }
}

TEST_F(Gif, WidthsGrowToTwelveBitsAndStay) {
    GifPicture s;
    s.width = 80;
    // Entries start at 258 and the first pel adds none, so the table is full after 3839 pels. The
    // other 961 have to be read at 12 bits with nothing more added.
    s.height = 60;  // 4800 codes: the table fills, the codes stay at 12 bits
    s.minimumCodeSize = 8;
    std::vector<BYTE> table(768);
    for (int i = 0; i < 256; ++i) table[3 * i] = table[3 * i + 1] = table[3 * i + 2] = BYTE(i);
    s.globalTable = table;
    // As 37 is odd, any 256 pels in a row use all 256 colours.
    for (int i = 0; i < 4800; ++i) s.pels.push_back(static_cast<BYTE>(i * 37));
    EXPECT_EQ(decode(s), RgbOf(table, s.pels));
}

TEST_F(Gif, InterlacedRowsTakeTheirPassesPlaces) {
    const ULONG kOrder[16] = {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    for (ULONG n = 0; n < 16; ++n) EXPECT_EQ(InterlacedRow(n, 16), kOrder[n]);
    // Three rows arrive as 0, 2, 1: the second pass would begin at row 4 and is empty, so the
    // third row in the file is row 1.
    EXPECT_EQ(InterlacedRow(2, 3), 1u) << "passes that have no row are left out";

    GifPicture s;
    s.width = 2;
    s.height = 16;
    s.interlaced = true;
    s.minimumCodeSize = 4;
    std::vector<BYTE> table(48);
    for (int i = 0; i < 16; ++i) table[3 * i] = BYTE(i * 16);
    s.globalTable = table;
    // Each row is filled with the number of the place it belongs to, so a correct reader shows the
    // colours in rising order from the top.
    for (ULONG n = 0; n < 16; ++n) s.pels.insert(s.pels.end(), 2, BYTE(kOrder[n]));
    std::vector<BYTE> shown;  // file row k shows colour k
    for (BYTE row = 0; row < 16; ++row) shown.insert(shown.end(), 2, row);
    EXPECT_EQ(decode(s), RgbOf(table, shown));
}

TEST_F(Gif, ColourTables) {
    GifPicture s;
    s.width = 4;
    s.height = 1;
    s.pels = {0, 1, 2, 3};
    EXPECT_EQ(decode(s), RgbOf({0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}, s.pels))
        << "no table: black for even indices, white for odd ones";
    s.globalTable = kFour;
    // The global table stays set beside this one, with different colours, so the result tells
    // which of them was used.
    s.localTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(decode(s), RgbOf(s.localTable, s.pels)) << "a local table replaces the global one";
}

TEST_F(Gif, BlocksBeforeTheImage) {
    GifPicture s;
    s.width = 2;
    s.height = 1;
    s.pels = {1, 2};
    s.globalTable = kFour;
    // The lengths are given because the strings contain zero bytes. The graphic control block
    // marks colour 2 as transparent, yet the second pel, which has that colour, is expected in its
    // table colour.
    s.before = std::string("\x21\xFE\x05hello\x03you\x00", 13) +    // a comment
               std::string("\x21\xF9\x04\x01\x00\x00\x02\x00", 8);  // graphic control
    EXPECT_EQ(decode(s), RgbOf(kFour, s.pels));
    s.before = "\x3B";
    EXPECT_EQ(decode(s), "<failed>") << "the trailer before any image";
    EXPECT_EQ(error(), PxlOwnError(PXLERR_LOAD));
    // The length promises five bytes and three follow, so the image separator is taken for comment
    // text.
    s.before = "\x21\xFE\x05hel";
    EXPECT_EQ(decode(s).substr(0, 8), "<failed>") << "an extension the file cuts";
}

TEST_F(Gif, DataThatEndEarlyKeepTheRowsTheyReached) {
    GifPicture s;
    s.width = 4;
    s.height = 4;
    s.globalTable = kFour;
    s.pels = std::vector<BYTE>(16, 3);  // white
    // Rows reached stay white; the rest keep the engine's black.
    s.codesOverride = {4, 3, 3, 3, 3, 3, 3};  // clear, then six pels: one row and a half
    // Six pels fill row 0 and half of row 1. The 36 zero bytes are three rows of four pels: the
    // half row is not kept.
    std::string expected = RgbOf(kFour, {3, 3, 3, 3}) + std::string(36, '\0');
    EXPECT_EQ(decode(s), expected) << "no end code";
    // After six pels, entries 6 to 10 are defined, so 15 can mean nothing. The two pels after it
    // would have completed row 1, which has to stay black.
    s.codesOverride = {4, 3, 3, 3, 3, 3, 3, 15, 3, 3};  // 4-bit codes by then, 11 the next free
    EXPECT_EQ(decode(s), expected) << "a code beyond the next free one ends the data";
    s.codesOverride = {};
    // The sixteen pels with their clear and end codes take 74 bits, or ten bytes. Six of those
    // remain, enough for eleven pels, so row 0 is complete and row 3 is never reached; the rows
    // between are not checked.
    s.cut = 6;  // trailer, end of data, the last data bytes
    const std::string cut = decode(s);
    ASSERT_EQ(cut.size(), 48u);
    EXPECT_EQ(cut.substr(0, 12), RgbOf(kFour, {3, 3, 3, 3}));
    EXPECT_EQ(cut.substr(36), std::string(12, '\0'));
}

TEST_F(Gif, ImpossibleStartsFail) {
    GifPicture s;
    s.pels = std::vector<BYTE>(8, 1);
    s.globalTable = kFour;
    for (int size : {0, 9, 12}) {
        s.minimumCodeSize = size;
        // One code is enough, as the size byte before the data is what must be refused. The pels'
        // own codes would not do: with a size of 0 the pel value 1 is also the clear code.
        s.codesOverride = {0};
        EXPECT_EQ(decode(s), "<failed>") << "minimum code size " << size;
    }
    // The text ends at its first zero byte, so the file has seven bytes and stops inside the
    // width.
    EXPECT_EQ(load(put("SHORT.GIF", "GIF89a\x04\x00")), 0u) << "a header cut short";
}

TEST(Lzw, Decoding) {
    // Code 6 is the first free entry and shows the table at work. After 1, 2 it stands for the
    // pels 1, 2; straight after 1 it is still being defined and means 1 followed by its own first
    // pel, so 1, 1. After the clear code in the middle it is built anew, from 2, 1.
    const struct {
        const char* name;
        std::vector<int> codes;  // minimum code size 2: clear 4, end 5
        // The most pels the decoder may deliver: with 4, the six pels of that case stop after the
        // fourth.
        std::size_t capacity;
        std::vector<BYTE> pels;
    } kCases[] = {
        {"roots", {4, 1, 2, 3, 5}, 10, {1, 2, 3}},
        {"a string of the table", {4, 1, 2, 6, 5}, 10, {1, 2, 1, 2}},
        {"the string being defined", {4, 1, 6, 5}, 10, {1, 1, 1}},
        {"no clear code first", {1, 2, 6, 5}, 10, {1, 2, 1, 2}},
        {"a string with no previous one", {4, 6, 1, 5}, 10, {}},
        {"a code beyond the next free one", {4, 1, 7, 1, 5}, 10, {1}},
        {"nothing after the end code", {4, 1, 5, 2}, 10, {1}},
        {"capacity", {4, 1, 2, 3, 1, 2, 3, 5}, 4, {1, 2, 3, 1}},
        {"a clear code in the middle", {4, 1, 2, 4, 2, 1, 6, 5}, 10, {1, 2, 2, 1, 2, 1}},
    };
    // Shared by all cases without being emptied, so a decode must not rely on what an earlier one
    // left in it.
    std::vector<LzwEntry> table(kLzwEntries);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string data = LzwData(2, c.codes, 255);
        FileReader in(reinterpret_cast<const BYTE*>(data.data()), data.size());
        // The buffer is longer than the capacity by kLzwSlack. Resizing it to the count returned
        // takes off whatever lies behind the decoded pels, so the comparison covers their number
        // as well.
        std::vector<BYTE> out(c.capacity + kLzwSlack);
        out.resize(DecodeLzw(in, 2, out.data(), c.capacity, table.data()));
        EXPECT_EQ(out, c.pels);
    }
}

}  // namespace
