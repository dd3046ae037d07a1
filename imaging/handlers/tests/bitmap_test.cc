// The bitmap formats 1.1, 1.2, 2.0 and Windows 3.0 through the library:
// the headers the savers write, recognition, the array search, run-length
// and short files, failures and their codes.
#include <string>

#include "imaging/handlers/bmp_file.h"
#include "imaging/handlers/file_io.h"
#include "imaging/handlers/rle.h"
#include "imaging/handlers/tests/handlers_env.h"

namespace {

using namespace handlers_test;

// Fixture that deletes the bitmaps registered with keep after each test, so a test can stop at a
// failed assertion without leaking them.
class Bitmaps : public Handlers {
  protected:
    void TearDown() override {
        for (HBITMAP b : bitmaps_) GpiDeleteBitmap(b);
        Handlers::TearDown();
    }
    // Returns b unchanged, so that it can wrap a call. The 0 of a failed load is not recorded,
    // which keeps null handles out of TearDown.
    HBITMAP keep(HBITMAP b) {
        if (b != 0) bitmaps_.push_back(b);
        return b;
    }
    /// 11 x 7 pels of the 16 PC colours (exact at every bit count from 4 up).
    HBITMAP colours() {
        RGB2 table[16];
        GpiStandardColorTable(4, table);
        // Each row is shifted by three colours, so swapped or mirrored rows show up. The index x +
        // 3 * y runs from 0 to 28, so all 16 colours occur.
        return keep(MakeBitmap(11, 7, [&](ULONG x, ULONG y) {
            const RGB2& c = table[(x + 3 * y) % 16];
            return Pel{c.bRed, c.bGreen, c.bBlue};
        }));
    }
    std::vector<HBITMAP> bitmaps_;
};

// The block is returned in a string that owns its bytes; a test has to keep that string alive
// while save uses its data().
std::string Bmp11Properties(USHORT bits, USHORT grey = 0) {
    BYTE block[4];
    WriteBmp11({bits, grey}, block);
    return std::string(reinterpret_cast<char*>(block), 4);
}

ULONG At32(const std::string& s, std::size_t at) {
    return Le32(reinterpret_cast<const BYTE*>(s.data()) + at);
}
USHORT At16(const std::string& s, std::size_t at) {
    return Le16(reinterpret_cast<const BYTE*>(s.data()) + at);
}

// Saves one picture at each bit count and checks the header fields by their byte offsets, then
// loads the file back and checks its shape.
TEST_F(Bitmaps, Bmp11HeadersAtEachBitCount) {
    const struct {
        USHORT bits;
        // The bits follow 14 + 12 header bytes and a table of 3 bytes per colour: 26 + 3 x 2 = 32
        // for 1 bit, 26 + 3 x 256 = 794 for 8 bits, and no table at 24 bits.
        ULONG offset;
    } kCases[] = {{1, 32}, {2, 38}, {4, 74}, {8, 794}, {24, 26}};
    // All 77 pels differ in colour, more than the low bit counts can hold, so only headers and
    // shape are compared here. The products stay within a byte: at most 200 and 180.
    HBITMAP source = keep(MakeBitmap(11, 7, [](ULONG x, ULONG y) {
        return Pel{BYTE(x * 20), BYTE(y * 30), 77};
    }));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bits);
        const std::string name = "A" + std::to_string(c.bits) + ".BMP";
        const std::string props = Bmp11Properties(c.bits);
        const std::string file = save(BMP11, name, props.data(), source);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(At32(file, 10), c.offset) << "image offset";
        EXPECT_EQ(At32(file, 2), file.size()) << "file size";
        // The 12-byte info header starts at 14 with its own size; width, height, planes and bit
        // count follow as 16-bit fields.
        EXPECT_EQ(At32(file, 14), 12u);
        EXPECT_EQ(At16(file, 18), 11);
        EXPECT_EQ(At16(file, 20), 7);
        EXPECT_EQ(At16(file, 22), 1);
        EXPECT_EQ(At16(file, 24), c.bits);
        // Lines are padded to 4 bytes: 11 pels at 1 bit need 2 bytes and take 4, so that file has
        // 32 + 4 x 7 = 60 bytes.
        EXPECT_EQ(file.size(), c.offset + BitmapLineBytes(c.bits, 11) * 7);
        HBITMAP back = keep(load(Environment::path(name)));
        ASSERT_NE(back, 0u);
        EXPECT_EQ(Shape(back), (std::vector<ULONG>{11, 7, c.bits}));
    }
}

TEST_F(Bitmaps, RoundTripsKeepEveryPel) {
    HBITMAP source = colours();
    const std::string expected = Rgb(source);
    // 1 and 2 bits are left out because they cannot hold 16 colours.
    for (USHORT bits : {4, 8, 24}) {
        const std::string props = Bmp11Properties(bits);
        const std::string name = "B" + std::to_string(bits) + ".BMP";
        ASSERT_FALSE(save(BMP11, name, props.data(), source).empty());
        EXPECT_EQ(Rgb(keep(load(Environment::path(name)))), expected) << "1.1 at " << bits;
    }
    ASSERT_FALSE(save(BMP20, "C.BMP", nullptr, source).empty());
    EXPECT_EQ(Rgb(keep(load(Environment::path("C.BMP")))), expected) << "2.0";
    // The stored 1.2 defaults write a single 4-bit form, which is enough for the 16 colours to
    // come back exactly.
    std::vector<BYTE> forms = stored(BMP12, kBmp12PropertiesSize);
    ASSERT_FALSE(save(BMP12, "D.BMP", forms.data(), source).empty());
    EXPECT_EQ(Rgb(keep(load(Environment::path("D.BMP")))), expected) << "1.2";
}

TEST_F(Bitmaps, GreyPropertiesTurnTheColoursGrey) {
    // A pel with three different components, a pure red, and one that is almost grey, whose mean
    // is rounded down: 31 / 3 = 10.
    HBITMAP source = keep(MakeBitmap(3, 1, [](ULONG x, ULONG) {
        return x == 0 ? Pel{30, 60, 90} : x == 1 ? Pel{255, 0, 0} : Pel{10, 10, 11};
    }));
    for (USHORT bits : {8, 24}) {
        const std::string props = Bmp11Properties(bits, 1);
        const std::string name = "G" + std::to_string(bits) + ".BMP";
        ASSERT_FALSE(save(BMP11, name, props.data(), source).empty());
        const std::string rgb = Rgb(keep(load(Environment::path(name))));
        ASSERT_EQ(rgb.size(), 9u);
        // Rgb gives three bytes per pel, so a pel is grey when its three bytes are equal.
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(rgb[3 * x], rgb[3 * x + 1]) << bits << " bits, pel " << x;
            EXPECT_EQ(rgb[3 * x], rgb[3 * x + 2]);
        }
        // The exact mean is expected only at 24 bits. At 8 bits the pels go through a colour
        // table, so only their greyness is checked.
        if (bits == 24) {
            EXPECT_EQ(BYTE(rgb[0]), 60) << "the mean of 30, 60, 90";
        }
    }
}

TEST_F(Bitmaps, SaveFailuresAndTheirCodes) {
    HBITMAP source = colours();
    // 16 is not a bit count the 1.1 saver accepts. save gives an empty string on failure, and
    // error() then holds the handler's code.
    std::string props = Bmp11Properties(16);
    EXPECT_EQ(save(BMP11, "A.BMP", props.data(), source), "");
    EXPECT_EQ(error(), HandlerError(BMP11, FMTERR_COLORS));
    // The 1.2 saver cannot do without a properties block, whereas the 2.0 saver is given nullptr
    // in other tests.
    EXPECT_EQ(save(BMP12, "B.BMP", nullptr, source), "");
    EXPECT_EQ(error(), HandlerError(BMP12, FMTERR_NOPROPERTIES));
    std::vector<BYTE> forms = stored(BMP12, kBmp12PropertiesSize);
    DeviceForms none = ReadBmp12(forms.data());
    // Entry 0 is the only form the defaults include, so clearing it leaves nothing to write.
    none[0].include = 0;
    WriteBmp12(none, forms.data());
    EXPECT_EQ(save(BMP12, "C.BMP", forms.data(), source), "");
    EXPECT_EQ(error(), HandlerError(BMP12, FMTERR_NOFORMS));
    EXPECT_FALSE(env_.read("C.BMP").size()) << "a failed save leaves no file";
}

TEST_F(Bitmaps, Bmp12DefaultsWriteOneIndependentEntry) {
    std::vector<BYTE> forms = stored(BMP12, kBmp12PropertiesSize);
    const std::string file = save(BMP12, "A.BMP", forms.data(), colours());
    ASSERT_GE(file.size(), 88u);
    EXPECT_EQ(file.substr(0, 2), "BA");
    // The entry is 40 bytes long: 14 of array header, then the 14 + 12 bytes of an ordinary 1.1
    // header.
    EXPECT_EQ(At32(file, 2), 40u);
    EXPECT_EQ(At32(file, 6), 0u) << "the only entry";
    // A display size of 0 x 0 marks a form that is not tied to a display.
    EXPECT_EQ(At16(file, 10), 0);
    EXPECT_EQ(At16(file, 12), 0);
    EXPECT_EQ(file.substr(14, 2), "BM");
    // Fields of the inner header lie 14 bytes further on than in a plain 1.1 file: the image
    // offset at 14 + 10 = 24, the bit count at 14 + 24 = 38.
    EXPECT_EQ(At32(file, 24), 88u) << "image offset: 40 + 3 x 16";
    EXPECT_EQ(At16(file, 38), 4) << "bits per pel";
    // 11 pels at 4 bits need 6 bytes and are padded to 8, so the file has 88 + 8 x 7 = 144 bytes.
    EXPECT_EQ(file.size(), 88 + BitmapLineBytes(4, 11) * 7);
}

// An array of forms written by the 1.2 saver: which one loads.
TEST_F(Bitmaps, ArraySearchPrefersTheScreenThenTheIndependentForm) {
    // The sizes are taken from the running desktop, so the cases do not depend on one resolution.
    const LONG screenX = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenY = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // A width that is certain to differ from the screen's: 800 on a screen 640 wide, otherwise
    // 640. Forms with this width can never match the screen.
    const USHORT other = static_cast<USHORT>(screenX == 640 ? 800 : 640);
    const struct {
        const char* name;
        USHORT sizes[3][2];
        USHORT loadedBits;
    } kCases[] = {
        {"screen wins", {{other, 480}, {0, 0}, {USHORT(screenX), USHORT(screenY)}}, 24},
        {"then independent", {{other, 480}, {0, 0}, {other, 600}}, 4},
        {"then the first", {{other, 480}, {1024, 1024}, {other, 600}}, 1},
    };
    // Each form has its own bit count, so the depth of the loaded bitmap tells which form was
    // chosen: 1 for the first, 4 for the second, 24 for the third.
    const USHORT bits[3] = {1, 4, 24};
    HBITMAP source = colours();
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DeviceForms forms{};
        for (int i = 0; i < 3; ++i) {
            forms[i].displayWidth = c.sizes[i][0];
            forms[i].displayHeight = c.sizes[i][1];
            forms[i].bitsPerPel = bits[i];
            forms[i].include = 1;
        }
        std::vector<BYTE> block(kBmp12PropertiesSize);
        WriteBmp12(forms, block.data());
        const std::string name = "ARRAY" + std::to_string(n++) + ".BMP";
        ASSERT_FALSE(save(BMP12, name, block.data(), source).empty());
        HBITMAP loaded = keep(load(Environment::path(name)));
        ASSERT_NE(loaded, 0u);
        EXPECT_EQ(Shape(loaded)[2], c.loadedBits);
    }
}

TEST_F(Bitmaps, RecognitionTellsTheFormsApart) {
    const struct {
        const char* fixture;
        int format;  // -1: none
    } kCases[] = {
        {"bmp/os2-8.bmp", BMP11},  {"bmp/netpbm-os2-24.bmp", BMP11}, {"bmp/array-short.bmp", BMP12},
        {"bmp/win-24.bmp", BMP20}, {"bmp/win-rle8.bmp", BMP20},      {"bmp/array-long.bmp", BMP20},
        {"gif/plasma.gif", GIF},   {"met/small.met", MET},
    };
    // The two arrays are told apart by the headers inside them: short ones make a 1.2 file, long
    // ones count as 2.0.
    for (const auto& c : kCases)
        EXPECT_EQ(PxlQueryFileFormat(instance_, Fixture(c.fixture).c_str()),
                  format(FormatIndex(c.format)))
            << c.fixture;

    // A plain file is no 1.2 array, an array no 1.1 bitmap, three planes nothing.
    EXPECT_EQ(load(Fixture("bmp/os2-8.bmp"), format(BMP12)), 0u);
    // The error is the library's own, not a handler's, hence PxlOwnError here in place of
    // HandlerError.
    EXPECT_EQ(error(), PxlOwnError(PXLERR_UNRECOGNIZED));
    EXPECT_EQ(load(Fixture("bmp/array-short.bmp"), format(BMP11)), 0u);
    EXPECT_EQ(error(), PxlOwnError(PXLERR_UNRECOGNIZED));
    std::string planes = ReadFile(Fixture("bmp/os2-8.bmp"));
    // Byte 22 is the low byte of the planes field, 8 bytes into the info header that starts at 14.
    planes[22] = 3;
    EXPECT_EQ(PxlQueryFileFormat(instance_, put("PLANES.BMP", planes).c_str()), nullptr);
}

// The file is recognized as 2.0 and loads that way by default; naming WIN30 must give the same
// pels through the other format.
TEST_F(Bitmaps, WindowsFilesLoadAsFormat2AndAsFormat3WhenAsked) {
    const std::string file = Fixture("bmp/win-rle8.bmp");
    EXPECT_EQ(PxlQueryFileFormat(instance_, file.c_str()), format(BMP20));
    const std::string expected = MagickRgb(file);
    EXPECT_EQ(Rgb(keep(load(file))), expected);
    EXPECT_EQ(Rgb(keep(load(file, format(WIN30)))), expected);
}

TEST_F(Bitmaps, UnknownCompressionIsError18) {
    std::string bytes = ReadFile(Fixture("bmp/win-24.bmp"));
    // Byte 30 is the low byte of the compression field, 16 bytes into the info header. 3 is none
    // of the run-length forms known to RleBitCount.
    bytes[30] = 3;
    EXPECT_EQ(load(put("C3.BMP", bytes)), 0u);
    EXPECT_EQ(error(), HandlerError(BMP20, FMTERR_COMPRESSION));
}

TEST_F(Bitmaps, ArraysOfLongHeadersReadTheChosenEntrysTable) {
    // The 0 x 0 entry (second, 1 bit: stripes) is chosen on any screen but 640 x 480.
    if (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) == 640) GTEST_SKIP() << "a 640 x 480 screen";
    for (const char* fixture : {"bmp/array-short.bmp", "bmp/array-long.bmp"}) {
        SCOPED_TRACE(fixture);
        HBITMAP b = keep(load(Fixture(fixture)));
        ASSERT_NE(b, 0u);
        // The size together with the depth of 1 bit shows that the second entry was taken.
        EXPECT_EQ(Shape(b), (std::vector<ULONG>{9, 5, 1}));
        const std::string rgb = Rgb(b);
        // Top row (file row 4): 0x55 0x80 -> 0 1 0 1 0 1 0 1 1; the table is grey 0, 255.
        const std::string top = rgb.substr(0, 27);
        // Odd pels are the set bits of 0x55; pel 8 is the top bit of the next byte, 0x80, and is
        // white although its number is even.
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(BYTE(top[3 * x]), (x % 2 || x == 8) ? 255 : 0) << "pel " << x;
    }
}

TEST_F(Bitmaps, Bmp20SavesSixteenColoursBehindASixteenByteHeader) {
    RGB2 table[16];
    GpiStandardColorTable(4, table);
    // The last argument asks for a 4-bit source, so the saver has 16 colours to write. x + y runs
    // from 0 to 6, well inside the table.
    HBITMAP four = keep(MakeBitmap(
        5, 3,
        [&](ULONG x, ULONG y) {
            const RGB2& c = table[x + y];
            return Pel{c.bRed, c.bGreen, c.bBlue};
        },
        4));
    const std::string file = save(BMP20, "FOUR.BMP", nullptr, four);
    // Five pels at 4 bits need 3 bytes and are padded to 4, so the file has 94 + 4 x 3 = 106
    // bytes.
    ASSERT_EQ(file.size(), 94u + BitmapLineBytes(4, 5) * 3);
    EXPECT_EQ(At32(file, 10), 94u) << "30 + 4 x 16";
    EXPECT_EQ(At32(file, 2), file.size()) << "the file's size";
    // This info header is 16 bytes long and has 32-bit width and height fields, so the bit count
    // is found at 28 and not at 24 as in 1.1.
    EXPECT_EQ(At32(file, 14), 16u);
    EXPECT_EQ(At32(file, 18), 5u);
    EXPECT_EQ(At32(file, 22), 3u);
    EXPECT_EQ(At16(file, 28), 4);
    // Table entries take four bytes here, blue, green, red and a zero, against three in a 1.1
    // file.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(BYTE(file[30 + 4 * i]), table[i].bBlue);
        EXPECT_EQ(BYTE(file[30 + 4 * i + 2]), table[i].bRed);
        EXPECT_EQ(file[30 + 4 * i + 3], 0);
    }
    EXPECT_EQ(Rgb(keep(load(Environment::path("FOUR.BMP")))), Rgb(four));
}

// Small Windows 3.0 files built here: headers, a short colour table, bits.
std::string WindowsBitmap(LONG cx, LONG cy, USHORT bits, ULONG compression, ULONG colorsUsed,
                          const std::string& table, const std::string& data) {
    // 14 bytes of file header and 40 of info header, zeroed first, so fields that are not set
    // below stay 0.
    std::string s(54, '\0');
    BYTE* p = reinterpret_cast<BYTE*>(s.data());
    // Stored low byte first, 0x4D42 becomes the characters "BM".
    PutLe16(p, 0x4D42);
    PutLe32(p + 2, static_cast<ULONG>(54 + table.size() + data.size()));
    PutLe32(p + 10, static_cast<ULONG>(54 + table.size()));
    PutLe32(p + 14, 40);
    PutLe32(p + 18, static_cast<ULONG>(cx));
    // A negative height is kept in two's complement, -2 as 0xFFFFFFFE, and marks lines stored from
    // the top down.
    PutLe32(p + 22, static_cast<ULONG>(cy));
    PutLe16(p + 26, 1);
    PutLe16(p + 28, bits);
    PutLe32(p + 30, compression);
    // The number of table entries present; 0 stands for the full table of the bit count.
    PutLe32(p + 46, colorsUsed);
    return s + table + data;
}

// The lengths are given because the strings contain zero bytes, at which a plain C string would
// end.
const std::string kRed("\xFF\x00\x00", 3), kGreen("\x00\xFF\x00", 3);
std::string Repeat(const std::string& pel, int n) {
    std::string s;
    while (n-- > 0) s += pel;
    return s;
}

// The first file holds the pel 01 02 03 as blue, green, red, so it loads as 03 02 01. In the
// run-length file, 05 01 fills the bottom line with green and 00 00 ends it; 03 00 02 01 then
// gives three red and two green pels on the top line.
TEST_F(Bitmaps, SmallAndUncommonFilesLoad) {
    // Entries are blue, green, red, 0, so 00 00 FF 00 is red (index 0) and 00 FF 00 00 is green
    // (index 1).
    const std::string twoColours("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);  // red, green
    const struct {
        const char* name;
        std::string file;
        std::string rgb;  // rows from the top
    } kCases[] = {
        {"one 24-bit pel, 58 bytes",
         WindowsBitmap(1, 1, 24, 0, 0, "", std::string("\x01\x02\x03\x00", 4)), "\x03\x02\x01"},
        {"8 bits with a table of two",
         WindowsBitmap(2, 2, 8, 0, 2, twoColours,
                       std::string("\x00\x01\x00\x00\x01\x00\x00\x00", 8)),
         std::string("\x00\xFF\x00\xFF\x00\x00\xFF\x00\x00\x00\xFF\x00", 12)},
        {"stored from the top down",
         WindowsBitmap(2, -2, 8, 0, 2, twoColours,
                       std::string("\x00\x01\x00\x00\x01\x00\x00\x00", 8)),
         std::string("\xFF\x00\x00\x00\xFF\x00\x00\xFF\x00\xFF\x00\x00", 12)},
        {"run-length 8 bits, 5 wide",
         WindowsBitmap(5, 2, 8, 1, 2, twoColours,
                       std::string("\x05\x01\x00\x00\x03\x00\x02\x01\x00\x01", 10)),
         Repeat(kRed, 3) + Repeat(kGreen, 2) + Repeat(kGreen, 5)},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HBITMAP b = keep(load(put("S" + std::to_string(n++) + ".BMP", c.file)));
        ASSERT_NE(b, 0u) << std::hex << error();
        EXPECT_EQ(Rgb(b), c.rgb);
    }
}

TEST_F(Bitmaps, TruncatedFilesFailWithAReadError) {
    const struct {
        const char* fixture;
        FormatIndex format;
        std::size_t keep;
    } kCases[] = {{"bmp/os2-24.bmp", BMP11, 600},
                  {"bmp/os2-8.bmp", BMP11, 100},
                  {"bmp/win-24.bmp", BMP20, 1000},
                  {"bmp/array-short.bmp", BMP12, 900}};
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = ReadFile(Fixture(c.fixture)).substr(0, c.keep);
        EXPECT_EQ(load(put("T" + std::to_string(n++) + ".BMP", bytes)), 0u);
        EXPECT_EQ(error(), HandlerError(c.format, FMTERR_READ));
    }
}

// A line would take 180000 bytes and the whole image 10.8 billion, more than 32 bits can count, so
// a size computed in 32 bits would wrap to a much smaller one.
TEST_F(Bitmaps, HugeDimensionsAreRefusedBeforeAnythingIsAllocated) {
    // 60000 x 60000 at 24 bits in a 58-byte file: the bits cannot be there.
    EXPECT_EQ(load(put("HUGE.BMP", WindowsBitmap(60000, 60000, 24, 0, 0, "", "abcd"))), 0u);
    EXPECT_EQ(error(), HandlerError(BMP20, FMTERR_READ));
    // The length of run-length data says nothing definite about the image size, so this file is
    // not stopped by a comparison of lengths but only when the bitmap is created.
    EXPECT_EQ(load(put("HUGE2.BMP", WindowsBitmap(60000, 60000, 24, 4, 0, "", "\x00\x01"))), 0u)
        << "run-length: the graphics engine refuses the size";
    EXPECT_EQ(error(), HandlerError(BMP20, FMTERR_CREATEBITMAP));
}

// --- Run-length decoding, line by line ------------------------------------------------

struct RleCase {
    const char* name;
    ULONG compression, width, height;
    std::string data;
    std::vector<std::string> lines;  // "y:hex" of every line passed
};

// Two lower-case digits per byte, the high half first, in the order of the bytes in memory.
std::string Hex(const BYTE* p, std::size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) (s += d[p[i] >> 4]) += d[p[i] & 15];
    return s;
}

// Each case feeds a short record string to DecodeRle and compares every line the sink receives,
// including its number and padding. Lines that got no pel are not passed, so they must be missing
// from the list.
TEST(Rle, Decoding) {
    const RleCase kCases[] = {
        {"runs and end of line",
         RLE_8,
         3,
         2,
         std::string("\x02\x07\x00\x00\x03\x09", 6),
         {"0:07070000", "1:09090900"}},
        {"literal padded to a word",
         RLE_8,
         4,
         1,
         std::string("\x00\x03\x01\x02\x03\x00\x01\x05", 8),
         {"0:01020305"}},
        {"pels beyond the width are dropped",
         RLE_8,
         2,
         2,
         std::string("\x05\x07\x00\x00\x01\x01", 6),
         {"0:07070000", "1:01000000"}},
        {"delta skips lines, which stay 0",
         RLE_8,
         3,
         4,
         std::string("\x01\x05\x00\x02\x01\x02\x01\x06", 8),
         {"0:05000000", "2:00000600"}},
        {"end of bitmap", RLE_8, 2, 3, std::string("\x01\x05\x00\x01\x01\x06", 6), {"0:05000000"}},
        {"4-bit runs alternate", RLE_4, 5, 1, std::string("\x05\x12", 2), {"0:12121000"}},
        {"4-bit literal of odd length",
         RLE_4,
         4,
         1,
         std::string("\x00\x03\xAB\xC0", 4),
         {"0:abc00000"}},
        {"24-bit runs", RLE_24, 2, 1, std::string("\x02\x01\x02\x03", 4), {"0:0102030102030000"}},
        {"data that end early", RLE_8, 4, 2, std::string("\x02\x03\x00", 3), {"0:03030000"}},
        {"a cut literal", RLE_8, 4, 1, std::string("\x00\x04\x01\x02", 4), {"0:01020000"}},
    };
    for (const RleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        // The sink gets only a pointer, so the length is worked out here. It includes the padding:
        // two 24-bit pels take 6 bytes and are compared as 8.
        const ULONG lineBytes = BitmapLineBytes(RleBitCount(c.compression), c.width);
        // True is expected for the cut data as well, since only a refusal by the sink gives false
        // and this sink accepts every line.
        EXPECT_TRUE(DecodeRle(reinterpret_cast<const BYTE*>(c.data.data()), c.data.size(),
                              c.compression, c.width, c.height, [&](ULONG y, const BYTE* line) {
                                  // The line is turned into text at once, because the decoder
                                  // clears and reuses its buffer after the call.
                                  got.push_back(std::to_string(y) + ":" + Hex(line, lineBytes));
                                  return true;
                              }));
        EXPECT_EQ(got, c.lines);
    }
}

}  // namespace
