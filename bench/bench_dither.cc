// Ordered dithering of a 4000 x 3000 24-bit bitmap with a 4 x 4 pattern
// against ImageMagick's -ordered-dither o4x4 on the same image, in one run.
// The image is ImageMagick's plasma fractal (seeded, so every run dithers
// the same picture), handed to ImageMagick as its memory-mapped cache file
// so that its timing is the operation and not the decoding; the time of
// reading that file alone is printed beside it. ImageMagick runs with its
// default threads and with one thread; ours, _PXLDITHERIMAGE of the module
// "PAXEL16" called through the binding layer, runs on one.
//   bench_dither [ROUNDS [WIDTH HEIGHT]]     defaults 5, 4000, 3000
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "imaging/shared/dither_patterns.h"
#include "platform/graphics/bitmap.h"
#include "platform/profile/profile.h"
#include "platform/window/window.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Median;
using bench::Report;
using bench::Run;
using bench::Seconds;

// A binary PPM (P6, maxval 255) as a 24-bit bitmap: rows bottom-up, blue first.
HBITMAP LoadPpm(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    unsigned w, h, maxval;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return 0;
    std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    const ULONG line = BitmapLineBytes(24, w);
    std::vector<BYTE> bits(static_cast<size_t>(line) * h);
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* src = rgb.data() + static_cast<size_t>(h - 1 - y) * w * 3;
        BYTE* dst = bits.data() + static_cast<size_t>(y) * line;
        for (unsigned x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    BITMAPINFOHEADER2 header = PxlBitmapHeader(w, h, 24);
    return GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, bits.data(),
                           PxlBitmapInfo(w, h, 24).get());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string width = argc > 3 ? argv[2] : "4000";
    const std::string height = argc > 3 ? argv[3] : "3000";
    fs::path work = fs::temp_directory_path() / ("bench_dither." + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string ppm = (work / "photo.ppm").string();
    const std::string mpc = (work / "photo.mpc").string();
    Run("convert -seed 7 -size " + width + "x" + height + " plasma:fractal -depth 8 " + ppm);
    Run("convert " + ppm + " " + mpc);

    // A profile and runtime directory of the bench's own, with the patterns.
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all);
    ::setenv("TESSARO_RUNTIME_DIR", (work / "run").c_str(), 1);
    ::setenv("TESSARO_USER_PROFILE", (work / "user.ini").c_str(), 1);
    ::setenv("TESSARO_SYSTEM_PROFILE", (work / "system.ini").c_str(), 1);
    const auto& patterns = DefaultDitherPatterns();
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", patterns.data(),
                        static_cast<ULONG>(patterns.size()));
    HAB hab = WinInitialize(0);
    HIAB instance = nullptr;
    if (PxlInitialize(hab, &instance) != PxlOwnError(PXLERR_NONE)) {
        std::fprintf(stderr, "bench_dither: the imaging library does not start\n");
        return 1;
    }
    HBITMAP source = LoadPpm(ppm);
    if (source == 0) {
        std::fprintf(stderr, "bench_dither: cannot read %s\n", ppm.c_str());
        return 1;
    }
    std::vector<double> ours, magick, magick1, readOnly;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        PXLDITHER settings{0x10000, 3};
        // Slot 3 (diagonal, high): the 4 x 4 pattern printing uses.
        HBITMAP out = PxlDitherImage(instance, source, &settings, PxlPredefinedPattern(3));
        ours.push_back(Seconds(start));
        if (out == 0) {
            std::fprintf(stderr, "bench_dither: dithering failed with %08X\n",
                         PxlQueryErrorCode(instance));
            return 1;
        }
        GpiDeleteBitmap(out);
        magick.push_back(Run("convert " + mpc + " -ordered-dither o4x4 null:"));
        magick1.push_back(Run("convert -limit thread 1 " + mpc + " -ordered-dither o4x4 null:"));
        readOnly.push_back(Run("convert " + mpc + " null:"));
    }
    std::printf("dithering %sx%s 24-bit, 4x4 pattern, %d rounds\n", width.c_str(), height.c_str(),
                rounds);
    Report("_PXLDITHERIMAGE (one thread)", ours);
    Report("ImageMagick -ordered-dither o4x4", magick);
    Report("ImageMagick -ordered-dither o4x4, one thread", magick1);
    Report("ImageMagick reading the image alone", readOnly);
    std::printf("  ratio ImageMagick / ours: %.2f (one thread: %.2f)\n",
                Median(magick) / Median(ours), Median(magick1) / Median(ours));
    GpiDeleteBitmap(source);
    PxlTerminate(instance);
    fs::remove_all(work);
    return 0;
}
