// Default window procedure of video windows.
#include "platform/video/avio_window.h"

MRESULT WinDefAVioWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SIZE) {
        // The visible cells change with the size: the whole window is repainted.
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
