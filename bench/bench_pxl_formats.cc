// The format handler library on large images, against other programs on
// the same files in the same run:
//   GIF: _PXLLOADIMAGE of a 256-colour GIF (recognition, decoding, a 24-bit
//        bitmap) against giflib's DGifSlurp, alone and with the colours put
//        into 24-bit rows as ours are;
//   BMP: _PXLLOADIMAGE of a 24-bit Windows bitmap against ImageMagick's
//        convert reading it, and _PXLSAVEIMAGE (2.0 and 1.1 at 24 bits)
//        against convert writing one from its memory-mapped cache file (the
//        time of reading that file alone is printed beside it).
// The images are ImageMagick's plasma fractal, seeded.
//   bench_pxl_formats [ROUNDS [WIDTH HEIGHT]]     defaults 5, 4000, 3000
//   bench_pxl_formats --gif FILE [ROUNDS]          the GIF part alone, on a file of yours
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/dither_patterns.h"
#include "platform/profile/profile.h"
#include "platform/window/window.h"

// Takes its own time and returns it. With toRgb 0 it stops at the colour indices; with 1 it also
// fills 24-bit rows.
extern "C" double giflib_decode_seconds(const char* path, int toRgb);

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Median;
using bench::Run;
using bench::Seconds;

// 52 columns fit the longest label printed below, so the figures line up.
void Report(const char* what, const std::vector<double>& v) {
    bench::Report(what, v, 52);
}

// Finds a format by its exact short name, taking the first match, or null when the instance has
// none. The handle comes from the instance's own table, so it is looked up on the instance that
// will use it.
HFORMAT Named(HIAB instance, const char* name) {
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        FORMATINFO info{};
        PxlQueryFormatInfo(instance->formats[i], &info);
        if (std::string(info.szShortName) == name) return instance->formats[i];
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const bool gifOnly = argc > 2 && std::string(argv[1]) == "--gif";
    if (gifOnly) {
        // Moves the arguments along so that argv[0] is the GIF and argv[1] the rounds: "--gif
        // a.gif 10" leaves a.gif and 10. The rounds are then read the same way in both forms.
        argv += 2;
        argc -= 2;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    // Both sizes must be given to replace the defaults. They stay strings because they are only
    // put into commands and titles.
    const std::string width = argc > 3 ? argv[2] : "4000";
    const std::string height = argc > 3 ? argv[3] : "3000";
    fs::path work = fs::temp_directory_path() / ("bench_pxl_formats." + std::to_string(getpid()));
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all);
    const std::string ppm = (work / "photo.ppm").string(), bmp = (work / "photo.bmp").string();
    const std::string mpc = (work / "photo.mpc").string();
    const std::string gif =
        gifOnly ? fs::absolute(argv[0]).string() : (work / "photo.gif").string();
    if (!gifOnly) {
        std::printf("making the %sx%s images...\n", width.c_str(), height.c_str());
        // The fixed seed makes ImageMagick draw the same picture on every run. The GIF and the
        // bitmap both come from this one file.
        Run("convert -seed 7 -size " + width + "x" + height + " plasma:fractal -depth 8 " + ppm);
        Run("convert " + ppm + " -colors 256 " + gif);
        Run("convert " + ppm + " -type TrueColor BMP3:" + bmp);
        // The cache file holds decoded pixels that convert maps into memory, so the save measured
        // later does not include decoding a bitmap.
        Run("convert " + bmp + " " + mpc);
    }

    ::setenv("TESSARO_RUNTIME_DIR", (work / "run").c_str(), 1);
    ::setenv("TESSARO_USER_PROFILE", (work / "user.ini").c_str(), 1);
    ::setenv("TESSARO_SYSTEM_PROFILE", (work / "system.ini").c_str(), 1);
    // Without a display Qt would find no screen to connect to; with one, the user's platform is
    // kept.
    if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto& patterns = DefaultDitherPatterns();
    // The private user profile starts empty, so the patterns are stored before the library is
    // initialised.
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", patterns.data(),
                        static_cast<ULONG>(patterns.size()));
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HIAB instance = nullptr;
    if (PxlInitialize(hab, &instance) != PxlOwnError(PXLERR_NONE) ||
        PxlInstallHandler(instance, "PXLFMT16", 1) != PxlOwnError(PXLERR_NONE)) {
        std::fprintf(stderr, "bench_pxl_formats: the imaging library or PXLFMT16 does not start\n");
        return 1;
    }
    PxlTerminate(instance);  // a fresh instance initialises the GIF format's work area
    PxlInitialize(hab, &instance);
    // Looked up on the second instance, which is the one the loop saves with.
    HFORMAT v2 = Named(instance, "Tessaro 2.0 Bitmap"), v11 = Named(instance, "Tessaro 1.1 Bitmap");
    // The options for the 1.1 save, asking for 24 bits; the 2.0 save passes none.
    BYTE bits24[4] = {24, 0, 0, 0};

    std::vector<double> gifOurs, gifLib, gifLibRgb, bmpLoad, bmpSave2, bmpSave11, imLoad, imSave,
        imRead;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        HBITMAP g = PxlLoadImage(instance, nullptr, gif.c_str(), nullptr);
        // The time is taken before the result is checked and the bitmap deleted, so only the load
        // is counted.
        gifOurs.push_back(Seconds(start));
        if (g == 0) {
            std::fprintf(stderr, "bench_pxl_formats: the GIF does not load (%08lX)\n",
                         static_cast<unsigned long>(PxlQueryErrorCode(instance)));
            return 1;
        }
        // Deleted in each round, so large bitmaps do not pile up and disturb later rounds.
        GpiDeleteBitmap(g);
        gifLib.push_back(giflib_decode_seconds(gif.c_str(), 0));
        gifLibRgb.push_back(giflib_decode_seconds(gif.c_str(), 1));
        // Leaves the bitmap vectors empty in the GIF-only form. That is why main returns before
        // reporting them, as a median needs at least one value.
        if (gifOnly) continue;

        start = Clock::now();
        HBITMAP b = PxlLoadImage(instance, nullptr, bmp.c_str(), nullptr);
        bmpLoad.push_back(Seconds(start));
        if (b == 0) {
            std::fprintf(stderr, "bench_pxl_formats: the BMP does not load\n");
            return 1;
        }
        const std::string out2 = (work / "out2.bmp").string(),
                          out11 = (work / "out11.bmp").string();
        // Both saves write the bitmap just loaded, so it is deleted only after the second. Success
        // is checked once both times are taken.
        start = Clock::now();
        const BOOL saved2 = PxlSaveImage(instance, v2, out2.c_str(), nullptr, b);
        bmpSave2.push_back(Seconds(start));
        start = Clock::now();
        const BOOL saved11 = PxlSaveImage(instance, v11, out11.c_str(), bits24, b);
        bmpSave11.push_back(Seconds(start));
        GpiDeleteBitmap(b);
        if (!saved2 || !saved11) {
            std::fprintf(stderr, "bench_pxl_formats: the BMP does not save\n");
            return 1;
        }
        // Removed so that each round creates its files anew instead of overwriting them.
        fs::remove(out2);
        fs::remove(out11);
        // These times cover the shell and the start of convert as well as its work, whereas the
        // library calls above run inside this process. The null: output discards the image.
        imLoad.push_back(Run("convert " + bmp + " null:"));
        imSave.push_back(Run("convert " + mpc + " BMP3:" + (work / "im.bmp").string()));
        fs::remove(work / "im.bmp");
        imRead.push_back(Run("convert " + mpc + " null:"));
    }
    std::printf("GIF %s, %d rounds\n",
                gifOnly ? gif.c_str() : (width + "x" + height + ", 256 colours").c_str(), rounds);
    Report("_PXLLOADIMAGE (24-bit bitmap)", gifOurs);
    Report("giflib DGifSlurp (indices)", gifLib);
    Report("giflib DGifSlurp and 24-bit rows", gifLibRgb);
    // Above 1 means the library here is faster: 0.30 s for giflib against 0.20 s gives 1.50.
    std::printf("  ratio giflib / ours: %.2f (with 24-bit rows: %.2f)\n",
                Median(gifLib) / Median(gifOurs), Median(gifLibRgb) / Median(gifOurs));
    if (gifOnly) {
        PxlTerminate(instance);
        fs::remove_all(work);
        return 0;
    }
    std::printf("BMP, %sx%s, 24 bits, %d rounds\n", width.c_str(), height.c_str(), rounds);
    Report("_PXLLOADIMAGE (Windows 3.0 file)", bmpLoad);
    Report("ImageMagick convert FILE null:", imLoad);
    Report("_PXLSAVEIMAGE 2.0", bmpSave2);
    Report("_PXLSAVEIMAGE 1.1 at 24 bits", bmpSave11);
    Report("ImageMagick convert CACHE.mpc BMP3:FILE", imSave);
    Report("ImageMagick convert CACHE.mpc null: (its read alone)", imRead);
    // The save ratios use convert's whole time, reading the cache file included; the line printed
    // just before shows how much of it is reading.
    std::printf("  ratio ImageMagick / ours: load %.2f, save %.2f (2.0), %.2f (1.1)\n",
                Median(imLoad) / Median(bmpLoad), Median(imSave) / Median(bmpSave2),
                Median(imSave) / Median(bmpSave11));
    // Shut down in the reverse order of the start: first the library, then the message queue.
    PxlTerminate(instance);
    WinDestroyMsgQueue(hmq);
    fs::remove_all(work);
    return 0;
}
