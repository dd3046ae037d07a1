// Window class "MRQ_MLEC": the window hosts an MleView's widget; the
// control's messages go to the view, its notification to the owner.
#include "platform/editctl/mlec_class.h"

#include "platform/window/constants.h"
#include "platform/window/qt_host.h"
#include "platform/window/window.h"

namespace {

// Ties one MleView to each window of its class through the QWL_USER pointer. WM_CREATE stores the
// pointer once the widget is hosted, WM_DESTROY deletes the view and clears it, and control
// messages in between go to the view. MleFromWindow checks the class name before it reads the
// pointer, so other windows yield null.
MRESULT mlecProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
            auto* view = new MleView(nullptr, id, [hwnd, id](USHORT code, ULONG kind, LONG pos) {
                // Lives on the stack, so the receiver must copy what it needs before WinSendMsg
                // returns.
                MLENOTIFY n{kind, pos};
                HWND owner = WinQueryWindow(hwnd, QW_OWNER);
                if (!owner) owner = WinQueryWindow(hwnd, QW_PARENT);
                WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMP(&n));
            });
            if (!WinHostQtWidget(hwnd, view->widget())) {
                delete view;
                // A nonzero result from WM_CREATE makes the window's creation fail.
                return MRESULT(1);
            }
            WinSetWindowPtr(hwnd, QWL_USER, view);
            return MRESULT(0);
        }
        case WM_DESTROY:
            delete MleFromWindow(hwnd);
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            return MRESULT(0);
    }
    if (msg >= MRQM_SETWORDBREAK && msg <= MRQM_REFRESH)
        if (auto* view = MleFromWindow(hwnd))
            return MRESULT(view->message(msg, std::uintptr_t(mp1), std::uintptr_t(mp2)));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

MleView* MleFromWindow(HWND hwnd) {
    char cls[16] = {};
    if (!WinQueryClassName(hwnd, sizeof cls, cls) || std::string(cls) != WC_MRQ_MLEC)
        return nullptr;
    return static_cast<MleView*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

BOOL MrqRegisterClass(HAB hab) {
    return WinRegisterClass(hab, WC_MRQ_MLEC, mlecProc, 0, 4);
}
