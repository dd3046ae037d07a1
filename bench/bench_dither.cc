// Ordered dithering of a 4000 x 3000 24-bit bitmap with a 4 x 4 pattern
// against ImageMagick's -ordered-dither o4x4 on the same image, in one run.
// The image is ImageMagick's plasma fractal (seeded, so every run dithers
// the same picture), handed to ImageMagick as its memory-mapped cache file
// so that its timing is the operation and not the decoding; the time of
// reading that file alone is printed beside it. ImageMagick runs with its
// default threads and with one thread; ours runs on one.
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

#include "imaging/library/dither.h"
#include "imaging/shared/dither_patterns.h"
#include "platform/graphics/bitmap.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Run(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_dither: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* what, const std::vector<double>& v) {
    std::printf("  %-44s median %7.3f s  (min %.3f, max %.3f)\n", what, Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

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
    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = w;
    header.cy = h;
    header.cPlanes = 1;
    header.cBitCount = 24;
    BITMAPINFO2 info{};
    info.cbFix = 16;
    info.cx = w;
    info.cy = h;
    info.cPlanes = 1;
    info.cBitCount = 24;
    return GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, bits.data(), &info);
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

    HBITMAP source = LoadPpm(ppm);
    if (source == 0) {
        std::fprintf(stderr, "bench_dither: cannot read %s\n", ppm.c_str());
        return 1;
    }
    // Slot 3 (diagonal, high): the 4 x 4 pattern printing uses.
    std::vector<USHORT> pattern(17);
    const auto& bytes = DefaultDitherPatterns();
    const std::size_t slot3 = 3 * (17 + 37 + 65);
    for (std::size_t i = 0; i < 17; ++i)
        pattern[i] = static_cast<USHORT>(bytes[2 * (slot3 + i)] | bytes[2 * (slot3 + i) + 1] << 8);

    std::vector<double> ours, magick, magick1, readOnly;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        USHORT error = 0;
        HBITMAP out = DitherBitmap(1, source, PXLDITHER{0x10000, 3}, pattern.data(), &error);
        ours.push_back(Seconds(start));
        if (out == 0) {
            std::fprintf(stderr, "bench_dither: dithering failed with %04X\n", error);
            return 1;
        }
        GpiDeleteBitmap(out);
        magick.push_back(Run("convert " + mpc + " -ordered-dither o4x4 null:"));
        magick1.push_back(Run("convert -limit thread 1 " + mpc + " -ordered-dither o4x4 null:"));
        readOnly.push_back(Run("convert " + mpc + " null:"));
    }
    std::printf("dithering %sx%s 24-bit, 4x4 pattern, %d rounds\n", width.c_str(), height.c_str(),
                rounds);
    Report("ours (one thread)", ours);
    Report("ImageMagick -ordered-dither o4x4", magick);
    Report("ImageMagick -ordered-dither o4x4, one thread", magick1);
    Report("ImageMagick reading the image alone", readOnly);
    std::printf("  ratio ImageMagick / ours: %.2f (one thread: %.2f)\n",
                Median(magick) / Median(ours), Median(magick1) / Median(ours));
    GpiDeleteBitmap(source);
    fs::remove_all(work);
    return 0;
}
