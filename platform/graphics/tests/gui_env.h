// Test support for the graphics tests: one offscreen QGuiApplication for the
// whole binary (text needs fonts), bitmap headers and memory spaces.
#pragma once

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <memory>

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

// A 16-byte header of a one-plane bitmap.
inline BITMAPINFOHEADER2 bitmapHeader(ULONG cx, ULONG cy, USHORT bits) {
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16;
    h.cx = cx;
    h.cy = cy;
    h.cPlanes = 1;
    h.cBitCount = bits;
    return h;
}

// A zeroed 16-byte information block for bits at the given count.
inline std::unique_ptr<BITMAPINFO2> bitmapInfo(USHORT bits) {
    auto i = std::make_unique<BITMAPINFO2>();
    *i = BITMAPINFO2{};
    i->cbFix = 16;
    i->cPlanes = 1;
    i->cBitCount = bits;
    return i;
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
        BITMAPINFOHEADER2 h = bitmapHeader(cx, cy, bits);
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
