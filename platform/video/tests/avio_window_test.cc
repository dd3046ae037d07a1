// A video window under the message loop: a registered class whose procedure
// shows an associated video space and leaves the rest to the video layer's
// default window procedure.
#include <gtest/gtest.h>

#include <string>

#include "platform/video/avio_window.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"

namespace {

constexpr ULONG UM_STOP = WM_USER + 1;
constexpr SHORT kRows = 8, kCols = 24;

HVPS gVps = 0;
HPS gPs = 0;  // the program's own space on the window's device context, or 0
bool gOwnPs = false;
int gPaints = 0;

MRESULT EXPENTRY VideoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            HDC hdc = WinOpenWindowDC(hwnd);
            if (gOwnPs) {
                SIZEL none{0, 0};
                gPs = GpiCreatePS(0, hdc, &none, PU_PELS | GPIA_ASSOC);
            }
            if (VioCreatePS(&gVps, kRows, kCols, 0, 1, 0) != 0) return MRFROMLONG(1);
            VioSetDeviceCellSize(20, 10, gVps);  // from the smallest cell to a larger one
            return VioAssociate(hdc, gVps) == 0 ? nullptr : MRFROMLONG(1);
        }
        case WM_PAINT: {
            ++gPaints;
            HPS hps = WinBeginPaint(hwnd, gPs, nullptr);
            VioShowPS(kRows, kCols, 0, gVps);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_DESTROY:
            VioAssociate(NULLHANDLE, gVps);
            VioDestroyPS(gVps);
            if (gPs) GpiDestroyPS(gPs);
            gVps = 0;
            gPs = 0;
            return nullptr;
        case UM_STOP:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefAVioWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Runs the message loop until what is queued now has been dispatched.
void Pump(HAB hab, HWND hwnd) {
    WinTestProcessEvents();
    WinPostMsg(hwnd, UM_STOP, nullptr, nullptr);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinTestProcessEvents();
}

class VideoWindow : public ::testing::TestWithParam<bool> {};

TEST_P(VideoWindow, ShowsTheSpaceUnderTheMessageLoop) {
    gOwnPs = GetParam();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "VideoClient", VideoProc, CS_SIZEREDRAW, 4));
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "VideoClient", "Video", 0, 0, 0, &client);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(gVps, 0);
    SHORT ch = 0, cw = 0;
    ASSERT_EQ(VioGetDeviceCellSize(&ch, &cw, gVps), 0);
    WinSetWindowPos(frame, 0, 40, 60, kCols * cw + 40, kRows * ch + 60,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW);
    Pump(hab, client);

    // Blue background, a yellow double-line box with white text, dark red blocks.
    const std::string text =
        "\x1b[44m\x1b[2J\x1b[1;33m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
        "\xBA\x1b[37mVell\x1b[33m  \xBA\r\n"
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
        "\x1b[0;31m\xDB\xDB";
    ASSERT_EQ(VioWrtTTY(text.data(), USHORT(text.size()), gVps), 0);
    gPaints = 0;
    Pump(hab, client);
    EXPECT_GE(gPaints, 1) << "the writes repainted the window";
    EXPECT_LE(gPaints, 2) << "painting asks for no further painting";

    const std::string png =
        std::string(TESSARO_BIN_DIR) + "/video_window" + (gOwnPs ? "_own_ps" : "") + ".png";
    ASSERT_TRUE(WinTestRenderToFile(client, png.c_str()));
    RECTL r{};
    WinQueryWindowRect(client, &r);
    // A pel of the cell in row, col (rows from the top), dy pels below its top.
    auto pel = [&](int row, int col, int dy) {
        return WinTestQueryPel(client, col * cw + cw / 2, r.yTop - 1 - (row * ch + dy));
    };
    struct Cell {
        int row, col;
        LONG rgb;
        const char* what;
    } cells[] = {
        {1, 5, 0x000080, "blue behind the text"}, {3, 0, 0x800000, "dark red full block"},
        {3, 1, 0x800000, "second block"},         {5, 10, 0x000080, "cleared cells blue"},
        {3, 2, 0x000080, "above the cursor"},
    };
    for (const Cell& c : cells) EXPECT_EQ(pel(c.row, c.col, ch / 2), c.rgb) << c.what;
    EXPECT_EQ(pel(3, 2, ch - 1), 0xCCCCCC) << "the cursor on the cell's last scan line";
    // The double horizontal line crosses its cell in yellow.
    int yellow = 0;
    for (int y = 0; y < ch; ++y) yellow += pel(0, 3, y) == 0xFFFF00;
    EXPECT_GE(yellow, 2);

    // Shown from outside a paint: the window repaints.
    gPaints = 0;
    EXPECT_EQ(VioShowPS(kRows, kCols, 0, gVps), 0);
    Pump(hab, client);
    EXPECT_GE(gPaints, 1);

    // A size change repaints (WinDefAVioWindowProc) and the cells stay.
    gPaints = 0;
    WinSetWindowPos(frame, 0, 0, 0, kCols * cw + 80, kRows * ch + 80, SWP_SIZE);
    Pump(hab, client);
    EXPECT_GE(gPaints, 1);
    WinQueryWindowRect(client, &r);
    EXPECT_EQ(pel(3, 0, ch / 2), 0x800000);

    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
}

INSTANTIATE_TEST_SUITE_P(PaintSpace, VideoWindow, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ProgramsOwn" : "Cached"; });

}  // namespace
