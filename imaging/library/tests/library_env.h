// The imaging library's tests: an isolated environment with the window
// system started, the default dither patterns seeded (initialisation fails
// without them) and the test handler libraries found by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/library/tests/handlers/test_handlers.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "imaging/shared/dither_patterns.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/semaphores.h"
#include "platform/profile/profile.h"
#include "platform/window/window.h"

namespace imaging_test {

constexpr ULONG kOk = 0xFF00F000u;
/// The status word of an idle instance as a status query sees it: the query
/// itself runs through the binding layer.
constexpr ULONG kIdle = static_cast<ULONG>(PXLF_BINDING) << 16;

inline ULONG Own(USHORT code) {
    return PxlOwnError(code);
}

/// The installed list, written as the library keeps it (absent for null).
inline void SetInstalled(const char* list) {
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Installed DLLs", list,
                        list == nullptr ? 0 : static_cast<ULONG>(std::strlen(list) + 1));
}

inline std::string Installed() {
    char buffer[1024] = {};
    ULONG size = sizeof buffer;
    if (!PrfQueryProfileData(HINI_USERPROFILE, "Paxelware", "Installed DLLs", buffer, &size))
        return "<absent>";
    return std::string(buffer);
}

inline void SeedPatterns() {
    const auto& p = DefaultDitherPatterns();
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", p.data(),
                        static_cast<ULONG>(p.size()));
}

class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        SeedPatterns();
        *Probe() = TestProbe{};
        Probe()->recognizedAtStart = true;
    }
    void TearDown() override {
        for (HIAB i : instances_) PxlTerminate(i);
        WinDestroyMsgQueue(hmq_);
    }
    /// A new instance, terminated at the end of the test.
    HIAB Start() {
        HIAB instance = nullptr;
        EXPECT_EQ(PxlInitialize(hab_, &instance), kOk);
        if (instance != nullptr) instances_.push_back(instance);
        return instance;
    }
    void Stop(HIAB instance) {
        std::erase(instances_, instance);
        EXPECT_TRUE(PxlTerminate(instance));
    }
    /// The probe of the test handlers, cleared for each test (loads PXLTEST
    /// for the process's lifetime).
    TestProbe* Probe() {
        if (probe_ == nullptr) {
            HMODULE module;
            PFN fn;
            char fail[32];
            EXPECT_EQ(DosLoadModule(fail, sizeof fail, "PXLTEST", &module), NO_ERROR);
            EXPECT_EQ(DosQueryProcAddr(module, 0, "PXLTEST_PROBE", &fn), NO_ERROR);
            probe_ = reinterpret_cast<PFNTESTPROBE>(fn)();
        }
        return probe_;
    }

    Environment env_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::vector<HIAB> instances_;
    TestProbe* probe_ = nullptr;
};

/// A 24-bit bitmap of one colour.
inline HBITMAP SolidBitmap(ULONG cx, ULONG cy, BYTE red, BYTE green, BYTE blue, USHORT bits = 24) {
    std::vector<BYTE> pels(BitmapLineBytes(24, cx) * cy);
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x) {
            BYTE* p = pels.data() + y * BitmapLineBytes(24, cx) + 3 * x;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    BITMAPINFOHEADER2 header = PxlBitmapHeader(cx, cy, bits);
    return GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, pels.data(),
                           PxlBitmapInfo(cx, cy, 24).get());
}

/// Rows of a bitmap at 1 bit per pel, bottom row first, as "0"/"1" strings.
inline std::vector<std::string> MonoRows(HBITMAP bitmap) {
    BITMAPINFOHEADER2 params = PxlBitmapHeader(0, 0, 0);
    GpiQueryBitmapInfoHeader(bitmap, &params);
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{static_cast<LONG>(params.cx), static_cast<LONG>(params.cy)};
    HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    GpiSetBitmap(ps, bitmap);
    std::vector<BYTE> line(BitmapLineBytes(1, params.cx));
    auto info = PxlBitmapInfo(0, 0, 1);
    std::vector<std::string> rows;
    for (ULONG y = 0; y < params.cy; ++y) {
        GpiQueryBitmapBits(ps, static_cast<LONG>(y), 1, line.data(), info.get());
        std::string row;
        for (ULONG x = 0; x < params.cx; ++x) row += (line[x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
        rows.push_back(row);
    }
    GpiSetBitmap(ps, NULLHANDLE);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return rows;
}

}  // namespace imaging_test
