// Metafile bytes played into a small memory space: refused or drawn, never a crash.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

#include "fuzz/font_leaks.h"
#include "platform/graphics/gpi.h"

// Loads the input into an empty metafile, made by closing a metafile context in which nothing was
// drawn, and plays it onto a 32 by 32 bitmap of 8 bits per pixel. The handles are made and
// released on each run, while the application lives on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    // Qt keeps referring to argc and argv, hence the statics; the platform variable must be set
    // before the constructor reads it.
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    HDC mdc = DevOpenDC(0, OD_METAFILE, "*", 0, nullptr, NULLHANDLE);
    HMF hmf = DevCloseDC(mdc);
    GpiSetMetaFileBits(hmf, 0, static_cast<LONG>(size), data);
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL sz{32, 32};
    HPS hps = GpiCreatePS(0, hdc, &sz, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16;
    h.cx = h.cy = 32;
    h.cPlanes = 1;
    h.cBitCount = 8;
    HBITMAP hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
    GpiSetBitmap(hps, hbm);
    const LONG options[10] = {};
    GpiPlayMetaFile(hps, hmf, 10, options, nullptr, 0, nullptr);
    // A bitmap still selected into a presentation space cannot be deleted, so it is taken out
    // first.
    GpiSetBitmap(hps, NULLHANDLE);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    GpiDeleteMetaFile(hmf);
    return 0;
}
