// One offscreen QGuiApplication for the whole test binary (text needs fonts).
#pragma once

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/graphics/gpi.h"

inline QGuiApplication* testApp() {
    static int argc = 1;
    static char name[] = "graphics_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance()
                                      ? static_cast<QGuiApplication*>(QGuiApplication::instance())
                                      : new QGuiApplication(argc, argv);
    return app;
}

// A memory space with a new bitmap of the given size and bit count selected.
struct MemorySpace {
    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;
    MemorySpace(ULONG cx, ULONG cy, USHORT bits) {
        testApp();
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 h{};
        h.cbFix = 16;
        h.cx = cx;
        h.cy = cy;
        h.cPlanes = 1;
        h.cBitCount = bits;
        hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
    }
    ~MemorySpace() {
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
    LONG pel(LONG x, LONG y) {
        POINTL p{x, y};
        return GpiQueryPel(hps, &p);
    }
};
