// Frames: the top-level widget with menu bar, client and scroll bars, its
// creation from FCF_* flags, the frame procedure and the default procedure.
#include <QCloseEvent>
#include <QGridLayout>
#include <QMenuBar>
#include <QTimer>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace winimpl {

FrameWidget::FrameWidget() : QWidget(nullptr), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    grid_->setRowStretch(1, 1);
    grid_->setColumnStretch(0, 1);
}

static void toFrame(const QWidget* self, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND h = handleOfWidget(self);
    if (h != 0) dispatch(h, msg, mp1, mp2);
}

void FrameWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    HWND h = handleOfWidget(this);
    Window* w = lookup(h);
    if (w == nullptr) return;
    if (w->sysMenu != 0 && (menuItemAttr(w->sysMenu, SC_CLOSE) & MIA_DISABLED)) return;
    dispatch(h, WM_CLOSE, nullptr, nullptr);
}

void FrameWidget::changeEvent(QEvent* e) {
    HWND h = handleOfWidget(this);
    if (e->type() == QEvent::ActivationChange) {
        toFrame(this, WM_ACTIVATE, MPFROMSHORT(isActiveWindow() ? TRUE : FALSE), MPFROMHWND(h));
    } else if (e->type() == QEvent::WindowStateChange) {
        Window* w = lookup(h);
        if (w != nullptr && (w->frameFlags & FCF_HIDEBUTTON) == FCF_HIDEBUTTON && isMinimized()) {
            // The hide button hides instead of minimising.
            QTimer::singleShot(0, this, [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                hide();
            });
        }
        toFrame(this, WM_MINMAXFRAME, nullptr, nullptr);
    }
    QWidget::changeEvent(e);
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
    toFrame(this, WM_SIZE, MPFROM2SHORT(e->oldSize().width(), e->oldSize().height()),
            MPFROM2SHORT(e->size().width(), e->size().height()));
}

void FrameWidget::moveEvent(QMoveEvent*) {
    toFrame(this, WM_MOVE, nullptr, nullptr);
}

static Qt::WindowFlags windowFlags(ULONG fcf) {
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (fcf & FCF_TITLEBAR) f |= Qt::WindowTitleHint;
    if (fcf & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((fcf & FCF_MINBUTTON) || (fcf & FCF_HIDEBUTTON) == FCF_HIDEBUTTON)
        f |= Qt::WindowMinimizeButtonHint;
    if (fcf & FCF_MAXBUTTON) f |= Qt::WindowMaximizeButtonHint;
    if (!(fcf & (FCF_TITLEBAR | FCF_SIZEBORDER | FCF_DLGBORDER))) f |= Qt::FramelessWindowHint;
    if (fcf & FCF_SYSMODAL) f |= Qt::WindowStaysOnTopHint;
    return f;
}

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return nullptr;
    HWND client = w->client;
    switch (msg) {
        case WM_HELP:
            if (helpRequest(hwnd, SHORT1FROMMP(mp1))) return nullptr;
            return client != 0 ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp2) == CMDSRC_MENU || SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR) {
                // A command of the system menu is a system command.
                USHORT id = SHORT1FROMMP(mp1);
                if (id >= SC_SIZE && id <= SC_HIDE && w->sysMenu != 0 &&
                    menuItemAttr(w->sysMenu, id) >= 0)
                    return frameProc(hwnd, WM_SYSCOMMAND, mp1, mp2);
            }
            [[fallthrough]];
        case WM_CONTROL:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_INITMENU:
        case WM_MENUSELECT:
        case WM_MENUEND:
        case WM_DRAWITEM:
        case WM_ACTIVATE:
        case WM_SAVEAPPLICATION:
        case HM_QUERY_KEYS_HELP:
        case HM_ERROR:
        case HM_HELPSUBITEM_NOT_FOUND:
            if (msg == WM_ACTIVATE && w->helpInstance != 0)
                WinSendMsg(w->helpInstance, HM_SET_ACTIVE_WINDOW, mp1 ? MPFROMHWND(hwnd) : nullptr,
                           MPFROMHWND(hwnd));
            return client != 0 ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
        case WM_CLOSE:
            if (client != 0) return WinSendMsg(client, msg, mp1, mp2);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SYSCOMMAND: {
            QWidget* q = w->widget;
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    if (w->sysMenu == 0 || !(menuItemAttr(w->sysMenu, SC_CLOSE) & MIA_DISABLED))
                        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                    break;
                case SC_MINIMIZE:
                    q->showMinimized();
                    break;
                case SC_MAXIMIZE:
                    q->showMaximized();
                    break;
                case SC_RESTORE:
                    q->showNormal();
                    break;
                case SC_HIDE:
                    q->hide();
                    break;
                default:
                    break;
            }
            return nullptr;
        }
        case WM_QUERYTRACKINFO: {
            auto* ti = static_cast<TRACKINFO*>(mp2);
            if (ti == nullptr) return nullptr;
            SWP swp;
            WinQueryWindowPos(hwnd, &swp);
            ti->cxBorder = ti->cyBorder = 4;
            ti->cxGrid = ti->cyGrid = 1;
            ti->cxKeyboard = ti->cyKeyboard = 8;
            ti->rclTrack = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
            ti->rclBoundary = RECTL{0, 0, screenWidth(), screenHeight()};
            ti->ptlMinTrackSize = POINTL{0, 0};
            ti->ptlMaxTrackSize = POINTL{screenWidth(), screenHeight()};
            ti->fs = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        }
        case WM_TRACKFRAME: {
            TRACKINFO ti{};
            if (!WinSendMsg(hwnd, WM_QUERYTRACKINFO, mp1, &ti)) return nullptr;
            if (!WinTrackRect(HWND_DESKTOP, 0, &ti)) return nullptr;
            WinSetWindowPos(hwnd, 0, ti.rclTrack.xLeft, ti.rclTrack.yBottom,
                            ti.rclTrack.xRight - ti.rclTrack.xLeft,
                            ti.rclTrack.yTop - ti.rclTrack.yBottom, SWP_MOVE | SWP_SIZE);
            return MRFROMLONG(TRUE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

static MRESULT frameClassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameProc(hwnd, msg, mp1, mp2);
}

}  // namespace winimpl

using namespace winimpl;

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case WM_PAINT: {
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            if (hps != 0) WinEndPaint(hps);
            return nullptr;
        }
        case WM_CONTROLPOINTER:
            return static_cast<MRESULT>(mp2);
        case WM_QUERYTRACKINFO: {
            Window* w = lookup(hwnd);
            if (w != nullptr && w->kind == Kind::Frame) return frameProc(hwnd, msg, mp1, mp2);
            return nullptr;
        }
        default:
            return nullptr;
    }
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreate, PCSZ clientClass,
                        PCSZ title, ULONG flClientStyle, HMODULE_W hmod, ULONG idResources,
                        PHWND phwndClient) {
    if (phwndClient != nullptr) *phwndClient = 0;
    if (!isGuiThread()) return 0;
    (void)hwndParent;
    ULONG fcf = pflCreate != nullptr ? *pflCreate : 0;
    if (flStyle & FS_SHELLPOSITION) fcf |= FCF_SHELLPOSITION;
    if (flStyle & FS_TASKLIST) fcf |= FCF_TASKLIST;
    if (flStyle & FS_ACCELTABLE) fcf |= FCF_ACCELTABLE;

    auto rec = std::make_unique<Window>();
    rec->kind = Kind::Frame;
    rec->cls = WC_FRAME;
    rec->proc = frameClassProc;
    rec->words.assign(1, 0);
    rec->id = static_cast<USHORT>(idResources);
    rec->style = flStyle & ~WS_VISIBLE;
    rec->owner = 0;
    rec->parent = HWND_DESKTOP;
    rec->text = title != nullptr ? title : "";
    rec->queue = currentQueue(true);
    rec->frameFlags = fcf;
    auto* fw = new FrameWidget;
    fw->setWindowFlags(windowFlags(fcf));
    fw->setWindowTitle(toQt(rec->text));
    rec->widget = fw;
    HWND frame = allocate(std::move(rec));
    if (frame == 0) {
        delete fw;
        return 0;
    }
    setHandleOfWidget(fw, frame);
    Window* w = lookup(frame);

    if (fcf & FCF_SYSMENU) w->sysMenu = buildSystemMenu(frame);
    if (fcf & FCF_MENU) {
        std::vector<MENUITEMDEF> items;
        if (findMenuTemplate(hmod, idResources, &items)) {
            w->menuBar = buildMenu(frame, items, true, FID_MENU);
            if (Window* m = lookup(w->menuBar); m != nullptr && m->menu && m->menu->bar)
                fw->grid()->addWidget(m->menu->bar, 0, 0, 1, 2);
        }
    }
    if (fcf & FCF_ACCELTABLE) w->accel = WinLoadAccelTable(0, hmod, idResources);
    if (fcf & FCF_ICON) setFrameIcon(frame, hmod, idResources);
    if (fcf & FCF_VERTSCROLL) {
        w->vscroll = createWindow(frame, WC_SCROLLBAR, "", SBS_VERT | WS_VISIBLE, 0, 0, 0, 0, frame,
                                  FID_VERTSCROLL, nullptr, fw, false);
        if (Window* s = lookup(w->vscroll)) fw->grid()->addWidget(s->widget, 1, 1);
    }
    if (fcf & FCF_HORZSCROLL) {
        w->hscroll = createWindow(frame, WC_SCROLLBAR, "", SBS_HORZ | WS_VISIBLE, 0, 0, 0, 0, frame,
                                  FID_HORZSCROLL, nullptr, fw, false);
        if (Window* s = lookup(w->hscroll)) fw->grid()->addWidget(s->widget, 2, 0);
    }
    if (clientClass != nullptr && clientClass[0] != 0) {
        HWND client = createWindow(frame, clientClass, "", flClientStyle & ~WS_VISIBLE, 0, 0, 0, 0,
                                   frame, FID_CLIENT, nullptr, fw, false);
        w = lookup(frame);
        if (client == 0 || w == nullptr) {
            WinDestroyWindow(frame);
            return 0;
        }
        w->client = client;
        Window* c = lookup(client);
        fw->grid()->addWidget(c->widget, 1, 0);
        c->widget->show();
        if (phwndClient != nullptr) *phwndClient = client;
    }
    if (fcf & FCF_TASKLIST) {
        SWCNTRL sw{};
        sw.hwnd = frame;
        sw.uchVisibility = SWL_VISIBLE;
        sw.fbJump = SWL_JUMPABLE;
        copyOut(w->text, sizeof sw.szSwtitle, sw.szSwtitle);
        WinAddSwitchEntry(&sw);
    }
    if (fcf & FCF_SHELLPOSITION) {
        SWP swp;
        WinQueryTaskSizePos(0, 0, &swp);
        WinSetWindowPos(frame, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
    }
    if (flStyle & WS_VISIBLE) fw->show();
    return frame;
}
