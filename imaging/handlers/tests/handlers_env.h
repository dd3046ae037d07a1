// The handler library's tests: an isolated environment in which the real
// imaging library runs with the real module "PXLFMT16" installed (so its
// install notifications have written the properties' defaults), bitmaps
// made and read as RGB rows, and outside programs (ImageMagick, netpbm,
// Ghostscript) run with a bound.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/handlers/handler.h"
#include "imaging/handlers/properties.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "imaging/shared/dither_patterns.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"
#include "platform/kernel/errors.h"
#include "platform/profile/profile.h"
#include "platform/window/win.h"

namespace handlers_test {

using imaging_test::Environment;
using imaging_test::RunProgram;
using imaging_test::RunResult;

enum FormatIndex { BMP11, BMP12, BMP20, WIN30, GIF, MET, PSEG, PS };

constexpr ULONG kOk = 0xFF00F000u;

/// A fixture file's host path.
inline std::string Fixture(const std::string& rel) {
    return std::string(TESSARO_TEST_DATA) + "/" + rel;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Bytes(const std::vector<BYTE>& v) {
    return std::string(v.begin(), v.end());
}

struct Pel {
    BYTE r, g, b;
};

/// A bitmap of cx x cy pels at bits per pel, pel (x, y) counted from the top left.
inline HBITMAP MakeBitmap(ULONG cx, ULONG cy, const std::function<Pel(ULONG, ULONG)>& pel,
                          USHORT bits = 24) {
    const ULONG line = BitmapLineBytes(24, cx);
    std::vector<BYTE> data(std::size_t{line} * cy);
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x) {
            const Pel p = pel(x, y);
            BYTE* d = data.data() + std::size_t{cy - 1 - y} * line + 3 * x;
            d[0] = p.b;
            d[1] = p.g;
            d[2] = p.r;
        }
    BITMAPINFOHEADER2 header = PxlBitmapHeader(cx, cy, bits);
    return GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, data.data(),
                           PxlBitmapInfo(cx, cy, 24).get());
}

/// Width, height and bit count.
inline std::vector<ULONG> Shape(HBITMAP bitmap) {
    BITMAPINFOHEADER2 h = PxlBitmapHeader(0, 0, 0);
    if (!GpiQueryBitmapInfoHeader(bitmap, &h)) return {};
    return {h.cx, h.cy, h.cBitCount};
}

/// The pels as red, green, blue bytes, rows from the top (ImageMagick's rgb: form).
inline std::string Rgb(HBITMAP bitmap) {
    const std::vector<ULONG> s = Shape(bitmap);
    if (s.empty()) return "<no bitmap>";
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{static_cast<LONG>(s[0]), static_cast<LONG>(s[1])};
    HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    GpiSetBitmap(ps, bitmap);
    std::vector<BYTE> line(BitmapLineBytes(24, s[0]));
    auto info = PxlBitmapInfo(0, 0, 24);
    std::string rgb;
    for (ULONG y = s[1]; y-- > 0;) {
        GpiQueryBitmapBits(ps, static_cast<LONG>(y), 1, line.data(), info.get());
        for (ULONG x = 0; x < s[0]; ++x) {
            rgb += static_cast<char>(line[3 * x + 2]);
            rgb += static_cast<char>(line[3 * x + 1]);
            rgb += static_cast<char>(line[3 * x]);
        }
    }
    GpiSetBitmap(ps, NULLHANDLE);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return rgb;
}

/// ImageMagick's decoding of a file's first image, flattened on black, as RGB rows.
inline std::string MagickRgb(const std::string& file) {
    RunResult r = RunProgram(
        {"convert", file + "[0]", "-background", "black", "-flatten", "-depth", "8", "rgb:-"});
    EXPECT_EQ(r.code, 0) << "ImageMagick cannot read " << file;
    return r.out;
}

/// The imaging library with PXLFMT16 installed in a profile of the test's own.
class Handlers : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        const auto& patterns = DefaultDitherPatterns();
        PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", patterns.data(),
                            static_cast<ULONG>(patterns.size()));
        ASSERT_EQ(PxlInitialize(hab_, &instance_), kOk);
        ASSERT_EQ(PxlInstallHandler(instance_, "PXLFMT16", 1), kOk);
        ASSERT_EQ(instance_->formatCount, 8);
    }
    void TearDown() override {
        if (instance_ != nullptr) PxlTerminate(instance_);
        WinDestroyMsgQueue(hmq_);
    }

    HFORMAT format(FormatIndex i) const { return instance_->formats[i]; }
    /// Writes bytes to a file on drive S:; its platform path.
    std::string put(const std::string& name, const std::string& bytes) {
        env_.write(name, bytes);
        return Environment::path(name);
    }
    std::string read(const std::string& name) const { return env_.read(name); }
    HBITMAP load(const std::string& file, HFORMAT f = nullptr) {
        return PxlLoadImage(instance_, f, file.c_str(), nullptr);
    }
    /// Saves into a new file on drive S: (its bytes, empty when the save failed).
    std::string save(FormatIndex f, const std::string& name, const void* properties,
                     HBITMAP bitmap) {
        const std::string path = Environment::path(name);
        if (!PxlSaveImage(instance_, format(f), path.c_str(), const_cast<void*>(properties),
                          bitmap))
            return {};
        return env_.read(name);
    }
    /// The stored properties of a format (the install defaults).
    std::vector<BYTE> stored(FormatIndex f, ULONG size) {
        std::vector<BYTE> block(size);
        EXPECT_EQ(PxlQueryFormatProperties(format(f), block.data(), PXLPROP_QUERY), PXLPROP_DONE);
        return block;
    }
    /// The error the last call left: (format index << 16) | code, read once.
    ULONG error() { return PxlQueryErrorCode(instance_); }
    static ULONG HandlerError(FormatIndex f, USHORT code) { return ULONG{f} << 16 | code; }

    Environment env_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HIAB instance_ = nullptr;
};

}  // namespace handlers_test
