// Other readers as oracles: every fixture written by ImageMagick, netpbm or
// by hand decodes here as ImageMagick decodes it, and what the savers write
// decodes in ImageMagick and netpbm as the bitmap it came from.
#include <string>

#include "imaging/handlers/file_io.h"
#include "imaging/handlers/tests/handlers_env.h"

namespace {

using namespace handlers_test;

class Oracles : public Handlers {};

TEST_F(Oracles, FixturesDecodeAsImageMagickDecodesThem) {
    const char* const kFixtures[] = {
        "gif/plasma.gif",       "gif/plasma87.gif", "gif/interlaced.gif", "gif/four.gif",
        "gif/mono.gif",         "gif/offset.gif",   "gif/netpbm.gif",     "gif/local-table.gif",
        "bmp/os2-1.bmp",        "bmp/os2-8.bmp",    "bmp/os2-24.bmp",     "bmp/netpbm-os2-24.bmp",
        "bmp/win-4.bmp",        "bmp/win-24.bmp",   "bmp/win-rle8.bmp",   "bmp/win-rle4.bmp",
        "bmp/netpbm-win-8.bmp",
    };
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        HBITMAP b = load(Fixture(fixture));
        ASSERT_NE(b, 0u) << std::hex << error();
        EXPECT_TRUE(Rgb(b) == MagickRgb(Fixture(fixture))) << "pels differ";
        GpiDeleteBitmap(b);
    }
}

// A picture with all sorts of colours, at 24 bits.
HBITMAP Picture() {
    return MakeBitmap(37, 21, [](ULONG x, ULONG y) {
        return Pel{BYTE(x * 7), BYTE(y * 12), BYTE((x * y) & 0xFF)};
    });
}

std::string NetpbmRgb(const std::string& file) {
    RunResult r = RunProgram({"sh", "-c", "bmptopnm '" + file + "' | ppmtoppm"});
    // A binary PPM: "P6", width, height, 255, each followed by white space, then the pels.
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {
        while (at < r.out.size() && std::isspace(static_cast<unsigned char>(r.out[at]))) ++at;
        while (at < r.out.size() && !std::isspace(static_cast<unsigned char>(r.out[at]))) ++at;
    }
    return at < r.out.size() ? r.out.substr(at + 1) : "<netpbm failed>";
}

TEST_F(Oracles, WhatWeWriteOthersRead) {
    HBITMAP picture = Picture();
    const std::string rgb = Rgb(picture);
    // 1.1 at 24 bits: lossless.
    BYTE b11[4];
    WriteBmp11({24, 0}, b11);
    ASSERT_FALSE(save(BMP11, "P24.BMP", b11, picture).empty());
    EXPECT_TRUE(MagickRgb(env_.host("P24.BMP")) == rgb) << "ImageMagick";
    EXPECT_TRUE(NetpbmRgb(env_.host("P24.BMP")) == rgb) << "netpbm";

    // 1.1 at 8 and 4 bits: what our own reader decodes, others decode too.
    for (USHORT bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        WriteBmp11({bits, 0}, b11);
        const std::string name = "P" + std::to_string(bits) + ".BMP";
        ASSERT_FALSE(save(BMP11, name, b11, picture).empty());
        HBITMAP back = load(Environment::path(name));
        const std::string ours = Rgb(back);
        GpiDeleteBitmap(back);
        EXPECT_TRUE(MagickRgb(env_.host(name)) == ours) << "ImageMagick";
        EXPECT_TRUE(NetpbmRgb(env_.host(name)) == ours) << "netpbm";
    }

    // 2.0 files carry a 16-byte header, which neither tool reads; the same
    // file with the header widened to 40 bytes (the fields keep their
    // places, the rest is 0) shows that the table and bits are right.
    for (USHORT bits : {24, 8}) {
        SCOPED_TRACE(bits);
        HBITMAP source = bits == 24 ? picture
                                    : MakeBitmap(
                                          37, 21,
                                          [](ULONG x, ULONG y) {
                                              return Pel{BYTE(x * 51 % 256), BYTE(y * 51 % 256), 0};
                                          },
                                          8);
        const std::string name = "V2_" + std::to_string(bits) + ".BMP";
        std::string file = save(BMP20, name, nullptr, source);
        ASSERT_FALSE(file.empty());
        BYTE* p = reinterpret_cast<BYTE*>(file.data());
        ASSERT_EQ(Le32(p + 14), 16u);
        const ULONG offset = Le32(p + 10) + 24;
        file.insert(30, 24, '\0');
        p = reinterpret_cast<BYTE*>(file.data());
        PutLe32(p + 14, 40);
        PutLe32(p + 10, offset);
        PutLe32(p + 2, static_cast<ULONG>(file.size()));
        put("W" + name, file);
        const std::string expected = Rgb(source);
        EXPECT_TRUE(MagickRgb(env_.host("W" + name)) == expected) << "ImageMagick";
        EXPECT_TRUE(NetpbmRgb(env_.host("W" + name)) == expected) << "netpbm";
        if (source != picture) GpiDeleteBitmap(source);
    }
    GpiDeleteBitmap(picture);
}

}  // namespace
