/*
 * Checks how bitmaps store, convert, stretch and reject pels, mostly by setting bits in one format
 * and reading them back in another or pel by pel. The expected values are worked out by hand or
 * come from a full table search that stands beside the engine's own. The space tests select a
 * bitmap into a memory space, and a bitmap made by a test has to be deselected before it can be
 * deleted. The last test needs no space: it writes headers to bytes and parses them again.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap_format.h"
#include "platform/graphics/tests/gui_env.h"

namespace {

// A 24-bit row of pels given as 0xRRGGBB values.
std::vector<BYTE> row24(const std::vector<ULONG>& rgb) {
    // Lines are padded to a multiple of 4 bytes, so 10 pels fill 30 of 32 bytes and the last two
    // stay 0.
    std::vector<BYTE> out(BitmapLineBytes(24, static_cast<ULONG>(rgb.size())), 0);
    for (size_t x = 0; x < rgb.size(); ++x) {
        // Blue comes first in memory: 0xFF0000 is stored as 00 00 FF.
        out[3 * x] = rgb[x] & 0xFF;
        out[3 * x + 1] = (rgb[x] >> 8) & 0xFF;
        out[3 * x + 2] = (rgb[x] >> 16) & 0xFF;
    }
    return out;
}

// The fourth byte of an entry is left out, so comparisons look at the colour alone.
ULONG rgbOf(const RGB2& e) {
    return (ULONG(e.bRed) << 16) | (ULONG(e.bGreen) << 8) | e.bBlue;
}

// A width of 37 leaves padding at every bit count tested: 37 of 64 bits are used at 1 bit, and 111
// of 112 bytes at 24 bits.
TEST(Bitmap, RoundTripAtEveryBitCount) {
    for (USHORT bits : {1, 2, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        const ULONG cx = 37, cy = 5;
        MemorySpace m(cx, cy, bits);
        const ULONG line = BitmapLineBytes(bits, cx);
        std::vector<BYTE> in(line * cy);
        // 37 is odd, so 256 consecutive bytes all differ and a shifted or swapped line shows up.
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 37 + 11);
        // Padding bytes and bits beyond the width come back as 0: clear them in the input.
        for (ULONG r = 0; r < cy; ++r) {
            const ULONG usedBits = bits * cx;
            // The leftmost pel is in the highest bit. At 1 bit the first unused bit is 37, which
            // is mask 0x04 of byte 4.
            for (ULONG b = usedBits; b < line * 8; ++b) in[r * line + b / 8] &= ~(0x80 >> (b % 8));
        }
        auto i = bitmapInfo(bits);
        // Asking for no lines still delivers the colour table. The same table then goes with the
        // bits, so each index should map to itself.
        ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 0, nullptr, i.get()), 0);  // fills the table
        ASSERT_EQ(GpiSetBitmapBits(m.hps, 0, cy, in.data(), i.get()), LONG(cy));
        // The filler is not 0, so padding that the query fails to write would differ from the
        // cleared input.
        std::vector<BYTE> out(line * cy, 0xEE);
        ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, cy, out.data(), i.get()), LONG(cy));
        EXPECT_EQ(in, out);
    }
}

TEST(Bitmap, ConversionsMapKnownColours) {
    // 24-bit source colours and the index expected at each target bit count.
    struct Row {
        // The 1-bit index follows the nearer of black and white. For 0x808080 the squared
        // distances are 3 * 128 * 128 = 49152 to black and 3 * 127 * 127 = 48387 to white, which
        // gives 1.
        ULONG rgb;
        ULONG at1, at4;
    } rows[] = {
        {0x000000, 0, 0}, {0xFFFFFF, 1, 15}, {0xFF0000, 0, 12}, {0x0000FF, 0, 9}, {0x808080, 1, 8},
        {0xCCCCCC, 1, 7}, {0x008000, 0, 2},  {0xF0F010, 1, 14}, {0x101080, 0, 1}, {0x7F0000, 0, 4},
    };
    std::vector<ULONG> pels;
    for (const Row& r : rows) pels.push_back(r.rgb);
    const ULONG cx = static_cast<ULONG>(pels.size());
    MemorySpace m(cx, 1, 24);
    auto src = row24(pels);
    auto i24 = bitmapInfo(24);
    ASSERT_EQ(GpiSetBitmapBits(m.hps, 0, 1, src.data(), i24.get()), 1);

    auto i4 = bitmapInfo(4);
    std::vector<BYTE> out4(BitmapLineBytes(4, cx));
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 1, out4.data(), i4.get()), 1);
    auto i1 = bitmapInfo(1);
    std::vector<BYTE> out1(BitmapLineBytes(1, cx));
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 1, out1.data(), i1.get()), 1);
    EXPECT_EQ(rgbOf(i1->argbColor[0]), 0x000000u);
    EXPECT_EQ(rgbOf(i1->argbColor[1]), 0xFFFFFFu);
    for (ULONG x = 0; x < cx; ++x) {
        SCOPED_TRACE(x);
        // An even x is in the high half of its byte and an odd x in the low half.
        EXPECT_EQ((out4[x / 2] >> (x % 2 ? 0 : 4)) & 15u, rows[x].at4);
        // Pel 0 is the top bit of its byte, so x = 9 is bit 6 of byte 1.
        EXPECT_EQ((out1[x / 8] >> (7 - x % 8)) & 1u, rows[x].at1);
    }
    // 8 bits: the standard table holds these colours exactly, so 8 -> 24 gives them back.
    auto i8 = bitmapInfo(8);
    std::vector<BYTE> out8(BitmapLineBytes(8, cx));
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 1, out8.data(), i8.get()), 1);
    // Only the first seven colours are compared; for the last three just the 4-bit and 1-bit
    // indexes are checked.
    for (ULONG x : {0u, 1u, 2u, 3u, 4u, 5u, 6u})
        EXPECT_EQ(rgbOf(i8->argbColor[out8[x]]), rows[x].rgb);
}

// The index a full search of a table gives: squared distance, lowest index on a tie.
BYTE bruteNearest(const RGB2* table, int entries, const BYTE* bgr) {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is taken at first.
    long bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < entries; ++i) {
        const long dr = table[i].bRed - bgr[2], dg = table[i].bGreen - bgr[1],
                   db = table[i].bBlue - bgr[0];
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier of two equal entries: if entries 5 and 133 have
        // the same colour, the result is 5.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<BYTE>(best);
}

// Many distinct colours make the engine search through its grid; every pel
// must still get the entry a full search finds, for the standard 8-bit table
// and for a bitmap's own table with repeated and clustered entries.
TEST(Bitmap, ManyColoursGetTheNearestEntryOfTheTable) {
    const ULONG cx = 512, cy = 64;
    std::vector<BYTE> bits(BitmapLineBytes(24, cx) * cy);
    // A fixed seed makes a failure repeatable. The bytes are taken from bit 16 upwards because the
    // low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    for (BYTE& b : bits) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<BYTE>(seed >> 16);
    }
    auto i24 = bitmapInfo(24);

    MemorySpace standard(cx, cy, 24);
    ASSERT_EQ(GpiSetBitmapBits(standard.hps, 0, cy, bits.data(), i24.get()), LONG(cy));
    auto i8 = bitmapInfo(8);
    std::vector<BYTE> out(BitmapLineBytes(8, cx) * cy);
    // Here the bitmap keeps 24 bits and the colours are matched while reading; the query also
    // fills the table that the full search uses.
    ASSERT_EQ(GpiQueryBitmapBits(standard.hps, 0, cy, out.data(), i8.get()), LONG(cy));
    // Mismatches are counted rather than reported singly, since there are 32768 pels.
    int wrong = 0;
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x)
            wrong += out[y * BitmapLineBytes(8, cx) + x] !=
                     bruteNearest(i8->argbColor, 256, &bits[y * BitmapLineBytes(24, cx) + 3 * x]);
    EXPECT_EQ(wrong, 0);

    // An own table: 64 random colours, each twice, and a cluster of near greys.
    auto own = bitmapInfo(8);
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        RGB2 e{static_cast<BYTE>(seed >> 8), static_cast<BYTE>(seed >> 16),
               static_cast<BYTE>(seed >> 24), 0};
        // Entries 128 to 191 repeat entries 0 to 63, so a search that returns the later copy is
        // caught.
        if (i >= 128 && i < 192) e = own->argbColor[i - 128];
        // The remainders by 7, 5 and 3 repeat together only after 105 steps, so these 64 greys all
        // differ while lying within a few units of each other.
        if (i >= 192)
            e = RGB2{static_cast<BYTE>(120 + i % 7), static_cast<BYTE>(121 + i % 5),
                     static_cast<BYTE>(119 + i % 3), 0};
        own->argbColor[i] = e;
    }
    BITMAPINFOHEADER2 h = bitmapHeader(cx, cy, 8);
    HBITMAP owned = GpiCreateBitmap(NULLHANDLE, &h, 0, nullptr, own.get());
    ASSERT_NE(owned, NULLHANDLE);
    HBITMAP old = GpiSetBitmap(standard.hps, owned);
    // This time the colours are matched while setting, because the selected bitmap has 8 bits. The
    // query then only copies indexes out.
    ASSERT_EQ(GpiSetBitmapBits(standard.hps, 0, cy, bits.data(), i24.get()), LONG(cy));
    ASSERT_EQ(GpiQueryBitmapBits(standard.hps, 0, cy, out.data(), i8.get()), LONG(cy));
    wrong = 0;
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x)
            wrong += out[y * BitmapLineBytes(8, cx) + x] !=
                     bruteNearest(own->argbColor, 256, &bits[y * BitmapLineBytes(24, cx) + 3 * x]);
    EXPECT_EQ(wrong, 0);
    // The space's first bitmap goes back before the deletion, which would fail while owned is
    // selected.
    GpiSetBitmap(standard.hps, old);
    GpiDeleteBitmap(owned);
}

TEST(Bitmap, OwnTableReturnedAndKeptOnSetAtOtherCount) {
    // A 4-bit bitmap with a table of its own: 8-bit bits map to its nearest entries.
    auto own = bitmapInfo(4);
    // The greys are 0x00, 0x10 and so on up to 0xF0, so entry 3 is 0x303030.
    for (int e = 0; e < 16; ++e)
        own->argbColor[e] = RGB2{BYTE(e * 16), BYTE(e * 16), BYTE(e * 16), 0};
    BITMAPINFOHEADER2 h = bitmapHeader(4, 1, 4);
    testApp();
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL sz{4, 1};
    HPS hps = GpiCreatePS(0, hdc, &sz, PU_PELS | GPIA_ASSOC);
    HBITMAP hbm = GpiCreateBitmap(hps, &h, 0, nullptr, own.get());
    ASSERT_NE(hbm, NULLHANDLE);
    // Nothing was selected in the new space, so there is no previous bitmap to return.
    ASSERT_EQ(GpiSetBitmap(hps, hbm), NULLHANDLE);
    auto q = bitmapInfo(4);
    // Without a buffer the line count is still returned and the table filled in, here with the
    // bitmap's own entries.
    ASSERT_EQ(GpiQueryBitmapBits(hps, 0, 1, nullptr, q.get()), 1);
    EXPECT_EQ(rgbOf(q->argbColor[3]), 0x303030u);
    auto src = row24({0x000000, 0x313131, 0xF0F0F0, 0x7A7A7A});
    auto i24 = bitmapInfo(24);
    ASSERT_EQ(GpiSetBitmapBits(hps, 0, 1, src.data(), i24.get()), 1);
    std::vector<BYTE> out(4);
    ASSERT_EQ(GpiQueryBitmapBits(hps, 0, 1, out.data(), q.get()), 1);
    EXPECT_EQ(out[0], 0x03);  // entries 0 and 3
    EXPECT_EQ(out[1], 0xF8);  // entries 15 and 8 (0x80 is nearer 0x7A than 0x70)
    EXPECT_EQ(GpiDeleteBitmap(hbm), FALSE) << "selected bitmaps cannot be deleted";
    GpiSetBitmap(hps, NULLHANDLE);
    EXPECT_EQ(GpiDeleteBitmap(hbm), TRUE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}

// The header h is reused, and each step repairs the previous fault before adding the next, so
// every rejection has a single cause.
TEST(Bitmap, CreationRules) {
    testApp();
    BITMAPINFOHEADER2 h = bitmapHeader(10, 10, 3);
    EXPECT_EQ(GpiCreateBitmap(NULLHANDLE, &h, 0, nullptr, nullptr), NULLHANDLE) << "3 bits";
    h.cBitCount = 8;
    h.cx = 0;
    EXPECT_EQ(GpiCreateBitmap(NULLHANDLE, &h, 0, nullptr, nullptr), NULLHANDLE) << "empty";
    // At 8 bits this would need 2^40 bytes, more than a 32-bit size can hold.
    h.cx = 0x100000;
    h.cy = 0x100000;
    EXPECT_EQ(GpiCreateBitmap(NULLHANDLE, &h, 0, nullptr, nullptr), NULLHANDLE) << "too large";
    h.cx = 3;
    h.cy = 2;
    EXPECT_EQ(GpiCreateBitmap(NULLHANDLE, &h, CBM_INIT, nullptr, nullptr), NULLHANDLE) << "no bits";
    // 1.x header with initial 1-bit bits: monochrome default colours black and white.
    BITMAPINFOHEADER h1{12, 8, 2, 1, 1};
    auto i1 = std::make_unique<BITMAPINFO>();
    *i1 = BITMAPINFO{};
    i1->cbFix = 12;
    i1->cx = 8;
    i1->cy = 2;
    i1->cPlanes = 1;
    i1->cBitCount = 1;
    i1->argbColor[1] = RGB{255, 255, 255};
    // Each line of 8 pels takes 4 bytes, and the bottom line comes first.
    const BYTE bits[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
    MemorySpace m(1, 1, 24);
    HBITMAP hbm = GpiCreateBitmap(NULLHANDLE, &h1, CBM_INIT, bits, i1.get());
    ASSERT_NE(hbm, NULLHANDLE);
    BITMAPINFOHEADER p{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &p));
    EXPECT_EQ(p.cx, 8);
    EXPECT_EQ(p.cy, 2);
    EXPECT_EQ(p.cBitCount, 1);
    // With the space's own bitmap taken out first, the next selection has to return NULLHANDLE.
    GpiSetBitmap(m.hps, NULLHANDLE);
    ASSERT_EQ(GpiSetBitmap(m.hps, hbm), NULLHANDLE);
    // In RGB mode a pel reads back as 0xRRGGBB instead of a table index.
    GpiCreateLogColorTable(m.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    EXPECT_EQ(m.pel(0, 0), 0xFFFFFF);  // bottom row: 0xF0
    EXPECT_EQ(m.pel(7, 0), 0x000000);
    EXPECT_EQ(m.pel(0, 1), 0x000000);  // top row: 0x0F
    EXPECT_EQ(m.pel(7, 1), 0xFFFFFF);
    GpiSetBitmap(m.hps, m.hbm);
    GpiDeleteBitmap(hbm);
}

// Each source pel's colour tells its column and row, so a target pel shows which source pel it
// came from.
TEST(Bitmap, StretchEliminatesRowsAndColumns) {
    // Source 4 x 4: column x has red = 10 * x, row y has green = 10 * y.
    MemorySpace src(4, 4, 24);
    auto i24 = bitmapInfo(24);
    for (LONG y = 0; y < 4; ++y) {
        std::vector<ULONG> row;
        for (LONG x = 0; x < 4; ++x) row.push_back((ULONG(10 * x) << 16) | (ULONG(10 * y) << 8));
        auto bytes = row24(row);
        GpiSetBitmapBits(src.hps, y, 1, bytes.data(), i24.get());
    }
    MemorySpace dst(8, 8, 24);
    GpiCreateLogColorTable(dst.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    // Shrink 4 x 4 -> 2 x 2: keeps source columns 0, 2 and rows 0, 2.
    POINTL shrink[4] = {{0, 0}, {1, 1}, {0, 0}, {4, 4}};
    // The target's second corner is included and the source's is not: (0,0) to (1,1) is 2 x 2
    // pels, while (0,0) to (4,4) is 4 x 4.
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 4, shrink, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(dst.pel(0, 0), 0x000000);
    // Red 0x14 is 20, so this pel came from source column 2.
    EXPECT_EQ(dst.pel(1, 0), 0x140000);
    EXPECT_EQ(dst.pel(0, 1), 0x001400);
    EXPECT_EQ(dst.pel(1, 1), 0x141400);
    // Stretch 2 x 1 of the source (columns 1, 2 of row 3) into 4 x 2 at (4, 4).
    POINTL grow[4] = {{4, 4}, {7, 5}, {1, 3}, {3, 4}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 4, grow, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    for (LONG y : {4, 5}) {
        // Red 0x0A is column 1 and green 0x1E is row 3. Each source column covers two target
        // columns.
        EXPECT_EQ(dst.pel(4, y), 0x0A1E00);
        EXPECT_EQ(dst.pel(5, y), 0x0A1E00);
        EXPECT_EQ(dst.pel(6, y), 0x141E00);
        EXPECT_EQ(dst.pel(7, y), 0x141E00);
    }
    EXPECT_EQ(dst.pel(3, 4), 0x000000);  // nothing outside the target
    // Unstretched copy with 3 points.
    POINTL copy[3] = {{2, 6}, {3, 7}, {2, 2}};
    // With three points the size comes from the target, so (3, 7) takes source pel (3, 3).
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 3, copy, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(dst.pel(2, 6), 0x141400);
    EXPECT_EQ(dst.pel(3, 7), 0x1E1E00);
}

TEST(BitmapFormat, HeadersRoundTripByteExact) {
    auto in = bitmapInfo(4);
    in->cx = 300;
    in->cy = 2;
    for (int e = 0; e < 16; ++e) in->argbColor[e] = RGB2{BYTE(e), BYTE(e + 1), BYTE(e + 2), 0};
    std::vector<BYTE> b12, b40;
    BmpWriteInfo12(*in, &b12);
    // The 12-byte header is followed by 16 entries of 3 bytes; the 40-byte form below uses 4 bytes
    // for each.
    ASSERT_EQ(b12.size(), 12u + 48u);
    // Fields are stored low byte first: 0x2C 0x01 is 0x012C, the width of 300.
    const BYTE head12[12] = {12, 0, 0, 0, 0x2C, 0x01, 2, 0, 1, 0, 4, 0};
    EXPECT_EQ(std::memcmp(b12.data(), head12, 12), 0);
    EXPECT_EQ(b12[12 + 3 * 5], 5);
    ASSERT_TRUE(BmpWriteInfo2(*in, 40, &b40));
    ASSERT_EQ(b40.size(), 40u + 64u);
    EXPECT_EQ(b40[0], 40);
    EXPECT_EQ(b40[4], 0x2C);
    EXPECT_EQ(b40[5], 0x01);
    EXPECT_EQ(b40[14], 4);
    for (const auto* bytes : {&b12, &b40}) {
        BITMAPINFO2 out{};
        // The result is the number of bytes the header and table take up, and 0 means rejected.
        ASSERT_EQ(BmpReadInfo(bytes->data(), bytes->size(), &out), bytes->size());
        EXPECT_EQ(out.cx, 300u);
        EXPECT_EQ(out.cy, 2u);
        EXPECT_EQ(out.cBitCount, 4);
        EXPECT_EQ(rgbOf(out.argbColor[7]), rgbOf(in->argbColor[7]));
    }
    // Cut short, bad planes, bad bit count, bad header size: rejected.
    BITMAPINFO2 out{};
    EXPECT_EQ(BmpReadInfo(b12.data(), b12.size() - 1, &out), 0u);
    std::vector<BYTE> bad = b12;
    // Byte 8 holds the planes and byte 10 the bit count. Each change starts from a fresh copy, so
    // one field is wrong at a time.
    bad[8] = 3;
    EXPECT_EQ(BmpReadInfo(bad.data(), bad.size(), &out), 0u);
    bad = b12;
    bad[10] = 5;
    EXPECT_EQ(BmpReadInfo(bad.data(), bad.size(), &out), 0u);
    bad = b40;
    bad[0] = 70;
    EXPECT_EQ(BmpReadInfo(bad.data(), bad.size(), &out), 0u);
    // 40-byte header with 2 colours used.
    in->cclrUsed = 2;
    std::vector<BYTE> b2;
    ASSERT_TRUE(BmpWriteInfo2(*in, 40, &b2));
    EXPECT_EQ(b2.size(), 40u + 8u);
    ASSERT_EQ(BmpReadInfo(b2.data(), b2.size(), &out), b2.size());
    EXPECT_EQ(out.cclrUsed, 2u);
}

}  // namespace
