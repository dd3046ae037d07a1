// Frames: the top-level widget with menu bar, client and scroll bars, its
// creation from FCF_* flags, the frame controls, the frame procedure (with
// the hooks a program's subclass may take: WM_TRANSLATEACCEL before a key's
// accelerators, WM_MINMAXFRAME before a state change, WM_QUERYTRACKINFO when
// the frame is sized) and the default procedure.
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cmath>

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace winimpl {

// The grid has the menu bar in row 0 across both columns, the client at row 1, column 0, the
// vertical scroll bar to its right and the horizontal one below it. All stretch goes to the
// client's cell, so the bars keep their own thickness.
FrameWidget::FrameWidget() : QWidget(nullptr), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    grid_->setRowStretch(1, 1);
    grid_->setColumnStretch(0, 1);
}

// While a guard lives, changeEvent and resizeEvent take changes of the frame as the program's and
// neither ask for a veto nor snap the size. It is a count, not a flag, so guards may nest.
FrameSizing::FrameSizing(HWND frame) : frame_(frame) {
    if (Window* w = lookup(frame_)) ++w->programSizing;
}

FrameSizing::~FrameSizing() {
    // The frame is looked up afresh, since it may have been destroyed while the guard was held.
    if (Window* w = lookup(frame_)) --w->programSizing;
}

namespace {

void toFrame(const QWidget* self, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND h = handleOfWidget(self);
    // Events that reach the widget before its handle is set, or after it is gone, are dropped.
    if (h != 0) dispatch(h, msg, mp1, mp2);
}

QSize decoration(const QWidget& q) {
    // What the window manager adds around the widget: an outer size of 408 x 334 around 400 x 300
    // gives 8 x 34.
    return q.frameGeometry().size() - q.size();
}

/// The position record WM_MINMAXFRAME carries: where the frame goes in state.
SWP stateRecord(HWND hwnd, const QWidget& q, ULONG state) {
    SWP swp{};
    swp.hwnd = hwnd;
    swp.fl = state | SWP_MOVE | SWP_SIZE;
    if (state == SWP_MAXIMIZE) {
        QScreen* s = q.screen() != nullptr ? q.screen() : QGuiApplication::primaryScreen();
        QRect a =
            s != nullptr ? s->availableGeometry() : QRect(0, 0, screenWidth(), screenHeight());
        swp.x = a.x();
        // Qt measures y down from the top, the record measures up from the bottom to the lower
        // edge. On a screen 1080 high, an area at y 0 with height 1040 gives 1080 - 0 - 1040 = 40.
        swp.y = screenHeight() - a.y() - a.height();
        swp.cx = a.width();
        swp.cy = a.height();
        return swp;
    }
    QRect g = q.frameGeometry();
    // The current geometry of a minimised or maximised frame is not where it will return to.
    // normalGeometry() has that place, but without decoration, so the inset and the decoration are
    // put back: (104, 130) with an inset of (4, 30) becomes an outer corner of (100, 100).
    if (state == SWP_RESTORE && (q.isMinimized() || q.isMaximized()) &&
        q.normalGeometry().isValid()) {
        QRect n = q.normalGeometry();
        QPoint inset = q.geometry().topLeft() - g.topLeft();
        g = QRect(n.topLeft() - inset, n.size() + decoration(q));
    }
    swp.x = g.x();
    swp.y = screenHeight() - g.y() - g.height();
    // A minimised frame keeps its position in the record but is given no size.
    swp.cx = state == SWP_MINIMIZE ? 0 : g.width();
    swp.cy = state == SWP_MINIMIZE ? 0 : g.height();
    return swp;
}

ULONG stateOf(Qt::WindowStates s) {
    // Minimised is tested first because Qt can set both bits; a maximised window that is then
    // minimised counts as minimised.
    return (s & Qt::WindowMinimized)   ? SWP_MINIMIZE
           : (s & Qt::WindowMaximized) ? SWP_MAXIMIZE
                                       : SWP_RESTORE;
}

bool queryTrack(HWND frame, ULONG fs, TRACKINFO* ti) {
    *ti = TRACKINFO{};
    // A null reply means that nobody filled the record, and the callers then apply neither grid
    // nor limits.
    return dispatch(frame, WM_QUERYTRACKINFO, MPFROMLONG(fs), ti) != nullptr;
}

bool gridOn(const TRACKINFO& ti) {
    // A step of 1 x 1, which is what frameProc answers by default, counts as no grid even with
    // TF_GRID set.
    return (ti.fs & TF_GRID) && (ti.cxGrid > 1 || ti.cyGrid > 1);
}

/// The size the user's new frame size becomes: whole grid steps from the old
/// size, within the track limits (all sizes of the widget, without decoration).
QSize snapToTrack(HWND frame, const QWidget& q, QSize from, QSize to) {
    TRACKINFO ti;
    if (!queryTrack(frame, TF_RIGHT | TF_BOTTOM, &ti)) return to;
    QSize deco = decoration(q);
    // Track limits are outer sizes, so the decoration d is added for the sums and taken off at the
    // end. With old 400, now 413, d 8 and grid 10: f is 421, o is 408, 13 / 10 rounds to 1 step, f
    // becomes 418 and the result is 410.
    auto axis = [&](int old, int now, LONG grid, LONG lo, LONG hi, int d) {
        LONG f = now + d;
        if (gridOn(ti) && grid > 1) {
            LONG o = old + d, steps = std::lround(double(f - o) / double(grid));
            f = o + steps * grid;
        }
        // The limits come after the grid, so a limited size may lie off it; if the two contradict
        // each other the upper one wins. Zero means no limit.
        if (lo > 0 && f < lo) f = lo;
        if (hi > 0 && f > hi) f = hi;
        return static_cast<int>(std::max<LONG>(1, f - d));
    };
    return QSize(axis(from.width(), to.width(), ti.cxGrid, ti.ptlMinTrackSize.x,
                      ti.ptlMaxTrackSize.x, deco.width()),
                 axis(from.height(), to.height(), ti.cyGrid, ti.ptlMinTrackSize.y,
                      ti.ptlMaxTrackSize.y, deco.height()));
}

/// Tells the window system the frame's grid and limits, so that the user's
/// sizing follows them as it happens.
void applyTrackHints(HWND frame, QWidget& q) {
    Window* w = lookup(frame);
    if (w == nullptr || !(w->frameFlags & FCF_SIZEBORDER)) return;
    TRACKINFO ti;
    if (!queryTrack(frame, TF_RIGHT | TF_BOTTOM, &ti)) return;
    bool grid = gridOn(ti);
    bool min = ti.ptlMinTrackSize.x > 0 || ti.ptlMinTrackSize.y > 0;
    // An upper limit counts when both sides are given and at least one is below the screen's size,
    // so frameProc's default answer, the whole screen, sets none.
    bool max = ti.ptlMaxTrackSize.x > 0 && ti.ptlMaxTrackSize.y > 0 &&
               (ti.ptlMaxTrackSize.x < screenWidth() || ti.ptlMaxTrackSize.y < screenHeight());
    // With nothing asked for and nothing set before there is no work. An increment or maximum left
    // by an earlier call has to go on to be cleared below.
    if (!grid && !min && !max && q.sizeIncrement().isEmpty() &&
        q.maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        return;
    FrameSizing sizing(frame);  // new limits may resize the frame
    QSize deco = decoration(q);
    if (grid) {
        int gx = std::max<LONG>(1, ti.cxGrid), gy = std::max<LONG>(1, ti.cyGrid);
        q.setSizeIncrement(gx, gy);
        // The base is the remainder, so that the present size lies on the grid: width 403 with a
        // step of 10 gives base 3 and the sizes 3, 13 and so on up to 403.
        q.setBaseSize(q.width() % gx, q.height() % gy);
    } else {
        q.setSizeIncrement(0, 0);
        q.setBaseSize(0, 0);
    }
    // The limits never take the program's own size away (it is kept as given);
    // sizes the user makes beyond them are corrected in resizeEvent.
    if (min)
        q.setMinimumSize(
            std::min(q.width(), std::max(0, int(ti.ptlMinTrackSize.x) - deco.width())),
            std::min(q.height(), std::max(0, int(ti.ptlMinTrackSize.y) - deco.height())));
    q.setMaximumSize(
        max ? std::max(q.width(), std::max(1, int(ti.ptlMaxTrackSize.x) - deco.width()))
            : QWIDGETSIZE_MAX,
        max ? std::max(q.height(), std::max(1, int(ti.ptlMaxTrackSize.y) - deco.height()))
            : QWIDGETSIZE_MAX);
}

}  // namespace

void FrameWidget::closeEvent(QCloseEvent* e) {
    // Qt must not close the widget itself; whether the frame goes is up to whoever handles
    // WM_CLOSE.
    e->ignore();
    HWND h = handleOfWidget(this);
    Window* w = lookup(h);
    if (w == nullptr) return;
    // A Close item disabled in the system menu also disables the window manager's close button.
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
                // The minimised bit is taken off before hiding, so that the next show brings the
                // frame up open. Both steps wait for the event loop, outside this state change.
                setWindowState(windowState() & ~Qt::WindowMinimized);
                hide();
            });
        } else if (w != nullptr && w->programSizing == 0) {
            // The window system changed the state (its buttons): the frame may undo it.
            Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
            ULONG state = stateOf(windowState());
            // Changes that stateOf does not tell apart, such as to full screen from normal, are
            // not reported.
            if (state != stateOf(old)) {
                SWP swp = stateRecord(h, *this, state);
                // A non-null reply is a veto. The frame is looked up again because the handler may
                // have destroyed it.
                if (dispatch(h, WM_MINMAXFRAME, &swp, nullptr) != nullptr && lookup(h) != nullptr) {
                    // With the guard held, going back to the old state does not send
                    // WM_MINMAXFRAME a second time.
                    FrameSizing sizing(h);
                    setWindowState(old);
                }
            }
        }
    }
    QWidget::changeEvent(e);
}

// A window manager decorates a frame after it is shown: the program's outer
// rect is kept (settlePlacement) before the frame hears of the change.
void FrameWidget::resizeEvent(QResizeEvent* e) {
    HWND h = handleOfWidget(this);
    settlePlacement(h);
    Window* w = lookup(h);
    // A frame's first sizing has no valid old size, and a maximised one has its size from the
    // window system; neither is snapped.
    if (w != nullptr && w->programSizing == 0 && (w->frameFlags & FCF_SIZEBORDER) &&
        e->oldSize().isValid() && windowState() == Qt::WindowNoState) {
        // Sized by the user through the window system: whole grid steps, within the limits.
        QSize want = snapToTrack(h, *this, e->oldSize(), e->size());
        // The correction waits until this event is done instead of resizing from within it. Its
        // guard keeps the corrected size from being snapped again.
        if (want != e->size())
            QTimer::singleShot(0, this, [this, h, want] {
                FrameSizing sizing(h);
                resize(want);
            });
    }
    // mp1 has the old size and mp2 the new one, both of the widget without its decoration.
    toFrame(this, WM_SIZE, MPFROM2SHORT(e->oldSize().width(), e->oldSize().height()),
            MPFROM2SHORT(e->size().width(), e->size().height()));
    // The WM_SIZE handler may have destroyed the frame, hence the second lookup.
    if (lookup(h) != nullptr) applyTrackHints(h, *this);
}

void FrameWidget::programResize(QSize size, bool sizable) {
    if (!sizable) {
        // This sets minimum and maximum alike, so the window system offers the user no sizing.
        setFixedSize(size);
        return;
    }
    // The limits are asked again after the change (the frame's controls may have
    // changed meanwhile); 1 x 1, not 0 x 0: a minimum of its own keeps the
    // layout's off it. The grid counts from the new size.
    setMinimumSize(1, 1);
    // resize() is clamped to the limits in force, so the old maximum has to be lifted before it.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QSize inc = sizeIncrement(); inc.width() > 0 && inc.height() > 0)
        setBaseSize(size.width() % inc.width(), size.height() % inc.height());
    resize(size);
}

void FrameWidget::paintEvent(QPaintEvent* e) {
    // The window manager may decorate the frame without moving or sizing it;
    // the first paint comes after that.
    HWND h = handleOfWidget(this);
    // placedDeco is the decoration that the last placement reckoned with; a different one now
    // means that the outer rect is off. The lambda keeps the handle, not the record, as the frame
    // may be gone when it runs.
    if (Window* w = lookup(h); w != nullptr && w->placed && decoration(*this) != w->placedDeco)
        QTimer::singleShot(0, this, [h] { settlePlacement(h); });
    QWidget::paintEvent(e);
}

void FrameWidget::moveEvent(QMoveEvent*) {
    settlePlacement(handleOfWidget(this));
    toFrame(this, WM_MOVE, nullptr, nullptr);
}

void FrameWidget::showEvent(QShowEvent*) {
    HWND h = handleOfWidget(this);
    if (h != 0) applyTrackHints(h, *this);
}

// Asks the frame first, then changes the widget. The result is false without a widget, on a veto,
// or when the handler destroyed the frame, and true also when the frame was in its normal state
// already.
bool changeFrameState(HWND hwnd, ULONG state) {
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return false;
    // The dispatch below runs the program's procedure, which may delete the widget; a QPointer
    // then turns null where a plain pointer would dangle. The record is fetched again for the same
    // reason.
    QPointer<QWidget> q = w->widget;
    SWP swp = stateRecord(hwnd, *q, state);
    if (dispatch(hwnd, WM_MINMAXFRAME, &swp, nullptr) != nullptr) return false;  // vetoed
    w = lookup(hwnd);
    if (w == nullptr || !q) return false;
    // The guard stops changeEvent from asking WM_MINMAXFRAME again for the change made here.
    FrameSizing sizing(hwnd);
    if (state == SWP_MINIMIZE) {
        if ((w->frameFlags & FCF_HIDEBUTTON) == FCF_HIDEBUTTON)
            q->hide();
        else
            q->showMinimized();
    } else if (state == SWP_MAXIMIZE) {
        q->showMaximized();
    } else if (q->isMinimized() || q->isMaximized()) {
        // A frame that is neither minimised nor maximised is left alone, so restoring it does not
        // show it if it is hidden.
        q->showNormal();
    }
    return true;
}

QObject* timerHost() {
    // Created by the first call and owned by that caller's thread, so the first call has to come
    // from the GUI thread.
    static QObject* host = new QObject;  // GUI thread; lives until exit
    return host;
}

// May be called again for the same frame: a control is made just where its slot holds no live
// window, so a later call adds what is still lacking.
void addFrameControls(HWND frame, ULONG fcf, HMODULE_W hmod, ULONG idResources) {
    Window* w = lookup(frame);
    auto* fw = w != nullptr ? dynamic_cast<FrameWidget*>(w->widget.data()) : nullptr;
    if (fw == nullptr) return;
    if ((fcf & FCF_SYSMENU) && lookup(w->sysMenu) == nullptr) w->sysMenu = buildSystemMenu(frame);
    if ((fcf & FCF_MENU) && lookup(w->menuBar) == nullptr) {
        std::vector<MENUITEMDEF> items;
        // When no template is found the frame simply goes without a menu bar.
        if (findMenuTemplate(hmod, idResources, &items)) {
            HWND bar = buildMenu(frame, items, true, FID_MENU);
            // Creating a window can run program code, so the record is fetched again after each
            // creation and the work stops if the frame has gone.
            w = lookup(frame);
            if (w == nullptr) return;
            w->menuBar = bar;
            if (Window* m = lookup(bar); m != nullptr && m->menu && m->menu->bar)
                fw->grid()->addWidget(m->menu->bar, 0, 0, 1, 2);
        }
    }
    if ((fcf & FCF_ACCELTABLE) && w->accel == 0) w->accel = WinLoadAccelTable(0, hmod, idResources);
    // The last two values are the grid cell: the vertical bar sits beside the client, the
    // horizontal one below it.
    struct Bar {
        ULONG flag;
        USHORT id;
        ULONG style;
        int row, col;
    } bars[] = {{FCF_VERTSCROLL, FID_VERTSCROLL, SBS_VERT, 1, 1},
                {FCF_HORZSCROLL, FID_HORZSCROLL, SBS_HORZ, 2, 0}};
    for (const Bar& b : bars) {
        w = lookup(frame);
        if (w == nullptr) return;
        HWND& slot = b.flag == FCF_VERTSCROLL ? w->vscroll : w->hscroll;
        if (!(fcf & b.flag) || lookup(slot) != nullptr) continue;
        HWND bar = createWindow(frame, WC_SCROLLBAR, "", b.style | WS_VISIBLE, 0, 0, 0, 0, frame,
                                b.id, nullptr, fw, false);
        // slot refers into the record as it was before createWindow, so the bar is stored through
        // a fresh lookup instead.
        w = lookup(frame);
        if (w == nullptr) return;
        (b.flag == FCF_VERTSCROLL ? w->vscroll : w->hscroll) = bar;
        if (Window* s = lookup(bar)) fw->grid()->addWidget(s->widget, b.row, b.col);
    }
    // Added to the flags the record has, so that those of an earlier call are kept.
    if (Window* f = lookup(frame)) f->frameFlags |= fcf;
}

static Qt::WindowFlags windowFlags(ULONG fcf) {
    // CustomizeWindowHint switches off Qt's default decorations, so the title and buttons come
    // from the flags tested below.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (fcf & FCF_TITLEBAR) f |= Qt::WindowTitleHint;
    if (fcf & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // The hide button is shown as a minimise button; changeEvent turns the minimising into hiding.
    if ((fcf & FCF_MINBUTTON) || (fcf & FCF_HIDEBUTTON) == FCF_HIDEBUTTON)
        f |= Qt::WindowMinimizeButtonHint;
    if (fcf & FCF_MAXBUTTON) f |= Qt::WindowMaximizeButtonHint;
    // With neither a title bar nor a border asked for, the window manager is told to draw no
    // frame.
    if (!(fcf & (FCF_TITLEBAR | FCF_SIZEBORDER | FCF_DLGBORDER))) f |= Qt::FramelessWindowHint;
    if (fcf & FCF_SYSMODAL) f |= Qt::WindowStaysOnTopHint;
    return f;
}

/// The frame's own translation of a key: its accelerators, then F1 for help.
static bool translateFrameKey(HWND hwnd, QMSG* qmsg) {
    Window* w = lookup(hwnd);
    if (w == nullptr || qmsg == nullptr || qmsg->msg != WM_CHAR) return false;
    USHORT fs = SHORT1FROMMP(qmsg->mp1);
    if (fs & KC_KEYUP) return false;
    // Accelerators come before help, so a program that assigns F1 itself gets its command.
    if (w->accel != 0 && translateAccel(hwnd, w->accel, qmsg)) return true;
    USHORT vk = SHORT2FROMMP(qmsg->mp2);
    if (vk != VK_F1 || (fs & (KC_SHIFT | KC_CTRL | KC_ALT)) != 0) return false;
    // Help is asked for the control that the key was sent to, or for id 0 when it went to the
    // frame itself.
    Window* focus = qmsg->hwnd != hwnd ? lookup(qmsg->hwnd) : nullptr;
    if (!helpRequest(hwnd, focus != nullptr ? focus->id : 0)) return false;
    qmsg->msg = WM_NULL;  // help is showing
    return true;
}

// Sorts the frame's messages: what concerns the program goes on to the client, sizing and state
// changes are done here, and the rest falls to WinDefWindowProc. With no client, forwarded
// messages give null, except WM_CLOSE.
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return nullptr;
    HWND client = w->client;
    switch (msg) {
        case WM_HELP:
            // The frame's own help gets the first chance; the client hears of the request when
            // that shows nothing.
            if (helpRequest(hwnd, SHORT1FROMMP(mp1))) return nullptr;
            return client != 0 ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp2) == CMDSRC_MENU || SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR) {
                // A command of the system menu is a system command.
                USHORT id = SHORT1FROMMP(mp1);
                // Being in the range is not enough: the item must also exist in the system menu.
                // Otherwise the id is the program's own and goes to the client as a command.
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
        case HM_EXT_HELP_UNDEFINED:
            // The help instance learns of the change before the client does, and gets a null
            // window when the frame loses activation.
            if (msg == WM_ACTIVATE && w->helpInstance != 0)
                WinSendMsg(w->helpInstance, HM_SET_ACTIVE_WINDOW, mp1 ? MPFROMHWND(hwnd) : nullptr,
                           MPFROMHWND(hwnd));
            return client != 0 ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
        case WM_CLOSE:
            if (client != 0) return WinSendMsg(client, msg, mp1, mp2);
            // A frame without a client ends up with the default, which posts WM_QUIT.
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_TRANSLATEACCEL:
            return MRFROMLONG(translateFrameKey(hwnd, static_cast<QMSG*>(mp1)));
        case WM_UPDATEFRAME:
            // Lays the children out now instead of when the event loop next gets to it.
            if (w->widget && w->widget->layout() != nullptr) w->widget->layout()->activate();
            return MRFROMLONG(TRUE);
        case WM_SYSCOMMAND: {
            QWidget* q = w->widget;
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    // The same test as in closeEvent, so both ways to close obey the disabled
                    // item. WM_CLOSE is posted, so the system command returns before closing
                    // starts.
                    if (w->sysMenu == 0 || !(menuItemAttr(w->sysMenu, SC_CLOSE) & MIA_DISABLED))
                        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                    break;
                case SC_MINIMIZE:
                    changeFrameState(hwnd, SWP_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    changeFrameState(hwnd, SWP_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    changeFrameState(hwnd, SWP_RESTORE);
                    break;
                case SC_HIDE:
                    q->hide();
                    break;
                case SC_MOVE:
                    WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMLONG(TF_MOVE), nullptr);
                    break;
                case SC_SIZE:
                    // Sizing from the menu moves the right and bottom edges; the opposite corner
                    // stays.
                    WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMLONG(TF_RIGHT | TF_BOTTOM), nullptr);
                    break;
                default:
                    break;
            }
            return nullptr;
        }
        // The default answer, which a subclass may adjust after calling this. As it stands,
        // applyTrackHints finds no grid, no minimum and a maximum equal to the screen, and so sets
        // no hints.
        case WM_QUERYTRACKINFO: {
            auto* ti = static_cast<TRACKINFO*>(mp2);
            if (ti == nullptr) return nullptr;
            SWP swp;
            WinQueryWindowPos(hwnd, &swp);
            ti->cxBorder = ti->cyBorder = 4;
            ti->cxGrid = ti->cyGrid = 1;
            ti->cxKeyboard = ti->cyKeyboard = 8;
            // Left, bottom, right, top, with y counted from the bottom: a frame at (100, 50) sized
            // 400 x 300 gives 100, 50, 500, 350.
            ti->rclTrack = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
            ti->rclBoundary = RECTL{0, 0, screenWidth(), screenHeight()};
            ti->ptlMinTrackSize = POINTL{0, 0};
            ti->ptlMaxTrackSize = POINTL{screenWidth(), screenHeight()};
            // The flags are replaced by the caller's, so a grid takes effect just when a subclass
            // adds TF_GRID afterwards.
            ti->fs = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        }
        case WM_TRACKFRAME: {
            TRACKINFO ti{};
            // Sent rather than taken from the case above, so that a subclass can set its own grid
            // and limits.
            if (!WinSendMsg(hwnd, WM_QUERYTRACKINFO, mp1, &ti)) return nullptr;
            // A zero result leaves the frame where it was.
            if (!WinTrackRect(HWND_DESKTOP, 0, &ti)) return nullptr;
            FrameSizing sizing(hwnd);  // tracked on the frame's own grid and limits
            // Turns the tracked edges back into position and size: 100, 50, 500, 350 becomes (100,
            // 50) and 400 x 300.
            WinSetWindowPos(hwnd, 0, ti.rclTrack.xLeft, ti.rclTrack.yBottom,
                            ti.rclTrack.xRight - ti.rclTrack.xLeft,
                            ti.rclTrack.yTop - ti.rclTrack.yBottom, SWP_MOVE | SWP_SIZE);
            return MRFROMLONG(TRUE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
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
            // mp2 has the pointer that would be used; handing it back keeps it.
            return static_cast<MRESULT>(mp2);
        case WM_QUERYTRACKINFO:
        case WM_TRANSLATEACCEL: {
            Window* w = lookup(hwnd);
            // A frame's subclass may pass these two messages here instead of to the procedure it
            // replaced, and still gets the frame's answer. This cannot loop, as frameProc deals
            // with both itself and does not send them back.
            if (w != nullptr && w->kind == Kind::Frame)
                return guiProc<frameProc>(hwnd, msg, mp1, mp2);
            return nullptr;
        }
        default:
            return nullptr;
    }
}

BOOL WinCreateFrameControls(HWND hwndFrame, PFRAMECDATA pfcdata, PCSZ) {
    if (pfcdata == nullptr) return FALSE;
    if (awayFromGui(hwndFrame))
        return onGui(FALSE, [&] { return WinCreateFrameControls(hwndFrame, pfcdata, nullptr); });
    Window* w = lookup(hwndFrame);
    // Other kinds of window are refused. TRUE means that the frame was found, not that each
    // control could be made.
    if (w == nullptr || w->kind != Kind::Frame) return FALSE;
    addFrameControls(hwndFrame, pfcdata->flCreateFlags, pfcdata->hmodResources,
                     pfcdata->idResources);
    return TRUE;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreate, PCSZ clientClass,
                        PCSZ title, ULONG flClientStyle, HMODULE_W hmod, ULONG idResources,
                        PHWND phwndClient) {
    if (awayFromGui())
        return onGui<HWND>(0, [&] {
            return WinCreateStdWindow(hwndParent, flStyle, pflCreate, clientClass, title,
                                      flClientStyle, hmod, idResources, phwndClient);
        });
    // Cleared before anything can fail, so that the caller does not read a stale client handle
    // after an error.
    if (phwndClient != nullptr) *phwndClient = 0;
    if (!isGuiThread()) return 0;
    ULONG fcf = pflCreate != nullptr ? *pflCreate : 0;
    if (flStyle & FS_SHELLPOSITION) fcf |= FCF_SHELLPOSITION;
    if (flStyle & FS_TASKLIST) fcf |= FCF_TASKLIST;
    if (flStyle & FS_ACCELTABLE) fcf |= FCF_ACCELTABLE;

    auto rec = std::make_unique<Window>();
    rec->kind = Kind::Frame;
    rec->cls = WC_FRAME;
    rec->proc = guiProc<frameProc>;
    rec->words.assign(1, 0);
    rec->id = static_cast<USHORT>(idResources);
    // The visible bit is held back while the frame is put together; the last step shows it.
    rec->style = flStyle & ~WS_VISIBLE;
    rec->owner = 0;
    rec->parent = HWND_DESKTOP;
    rec->text = title != nullptr ? title : "";
    rec->queue = currentQueue(true);
    // The flags of the controls are left out here; addFrameControls adds them once it has made the
    // controls.
    rec->frameFlags =
        fcf & ~(FCF_SYSMENU | FCF_MENU | FCF_ACCELTABLE | FCF_VERTSCROLL | FCF_HORZSCROLL);
    auto* fw = new FrameWidget;
    fw->setWindowFlags(windowFlags(fcf));
    fw->setWindowTitle(toQt(rec->text));
    rec->widget = fw;
    HWND frame = allocate(std::move(rec));
    if (frame == 0) {
        // The widget has no parent that would delete it, so it is freed by hand when no handle
        // could be had.
        delete fw;
        return 0;
    }
    // From here on the widget's events reach the frame; those before this found no handle and were
    // dropped.
    setHandleOfWidget(fw, frame);
    // Held until the function returns, so that placing and showing the new frame is not taken for
    // sizing by the user.
    FrameSizing sizing(frame);
    addFrameControls(frame, fcf, hmod, idResources);
    Window* w = lookup(frame);
    if (w == nullptr) return 0;
    if (fcf & FCF_ICON) setFrameIcon(frame, hmod, idResources);
    if (clientClass != nullptr && clientClass[0] != 0) {
        // Created without a size or WS_VISIBLE: the grid gives it its size, and it appears
        // together with the frame.
        HWND client = createWindow(frame, clientClass, "", flClientStyle & ~WS_VISIBLE, 0, 0, 0, 0,
                                   frame, FID_CLIENT, nullptr, fw, false);
        w = lookup(frame);
        // A frame whose client cannot be made is of no use, so the whole frame is taken down
        // again.
        if (client == 0 || w == nullptr) {
            WinDestroyWindow(frame);
            return 0;
        }
        // Set after creation, so messages that the frame gets while the client is being created
        // are not forwarded to it.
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
    // Placed before it is shown, so the frame does not appear elsewhere first and then jump.
    if (fcf & FCF_SHELLPOSITION) {
        SWP swp;
        WinQueryTaskSizePos(0, 0, &swp);
        WinSetWindowPos(frame, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
    }
    if (flStyle & WS_VISIBLE) fw->show();
    return frame;
}
