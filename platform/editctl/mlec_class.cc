// Window class "MRQ_MLEC": the window's widget hosts an MleView filling it;
// the control's messages go to the view, its notification to the owner.
#include "platform/editctl/mlec_class.h"

#include "platform/window/constants.h"
#include "platform/window/internal.h"
#include "platform/window/window.h"

namespace {

MRESULT mlecProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            winimpl::Window* w = winimpl::lookup(hwnd);
            if (!w || !w->widget) return MRESULT(1);
            USHORT id = w->id;
            auto* view = new MleView(w->widget, id, [hwnd, id](USHORT code, ULONG kind, LONG pos) {
                MLENOTIFY n{kind, pos};
                HWND owner = WinQueryWindow(hwnd, QW_OWNER);
                if (!owner) owner = WinQueryWindow(hwnd, QW_PARENT);
                WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMP(&n));
            });
            view->widget()->setGeometry(0, 0, w->widget->width(), w->widget->height());
            view->widget()->show();
            WinSetWindowPtr(hwnd, QWL_USER, view);
            return MRESULT(0);
        }
        case WM_SIZE:
            if (auto* view = MleFromWindow(hwnd))
                view->widget()->resize(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            return MRESULT(0);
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
