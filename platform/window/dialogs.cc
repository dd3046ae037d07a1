// Dialogs from templates: creation with automatic layout, the modal loop,
// dismissal, the default dialog procedure and the dialog item helpers.
// A dialog of a thread other than the GUI thread runs its modal loop on that
// thread (its procedure's messages, timers and sends) and is modal to its
// owner only, since the GUI thread's windows go on working meanwhile.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

// Qt's own ways of closing a dialog become messages here, so the dialog procedure decides whether
// it ends.
class DialogWidget : public QDialog {
  public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent) {}

    // The base version is not called, since it would hide the dialog before the procedure had its
    // say. WinDefDlgProc answers this command by dismissing with DID_CANCEL.
    void reject() override {  // Esc
        HWND h = handleOfWidget(this);
        if (h != 0)
            dispatch(h, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Ignored first, so Qt leaves the widget open; whatever answers WM_CLOSE ends the dialog.
        e->ignore();
        HWND h = handleOfWidget(this);
        if (h != 0) dispatch(h, WM_CLOSE, nullptr, nullptr);
    }
};

bool isPushButton(const DLGITEMDEF& item) {
    if (std::string(item.className) != WC_BUTTON) return false;
    // BS_DEFAULT (0x0400) lies outside the mask 0x000F, so a default push button still counts,
    // while BS_AUTOCHECKBOX (2) does not.
    ULONG kind = item.style & BS_PRIMARYSTYLES;
    return kind == BS_PUSHBUTTON;
}

// Creates the items in template order and lays them out in rows. Push buttons go to the buttons
// layout if there is one; group boxes recurse with nullptr, so their push buttons stay in the
// group's own rows.
void buildItems(HWND dlg, QWidget* container, QVBoxLayout* rows,
                const std::vector<DLGITEMDEF>& items, QHBoxLayout* buttons) {
    QHBoxLayout* row = nullptr;
    for (const DLGITEMDEF& item : items) {
        ULONG style = item.style | WS_VISIBLE;
        HWND h = createWindow(dlg, item.className, item.text.c_str(), style, 0, 0, 0, 0, dlg,
                              item.id, nullptr, container, false);
        Window* w = lookup(h);
        // An item that could not be created is skipped and the rest of the dialog is still built.
        if (w == nullptr || !w->widget) continue;
        QWidget* q = w->widget;
        if (item.cx > 0) q->setMinimumWidth(item.cx);
        if (item.cy > 0) q->setMinimumHeight(item.cy);
        if (auto* group = dynamic_cast<QGroupBox*>(q)) {
            auto* inner = new QVBoxLayout(group);
            buildItems(dlg, group, inner, item.children, nullptr);
        }
        if (buttons != nullptr && isPushButton(item)) {
            buttons->addWidget(q);
            continue;
        }
        // The first item opens a row even when flagged DLGITEM_SAMEROW. A push button moved to the
        // button row leaves row untouched, so a flagged item after it joins the row before it.
        if (!(item.layout & DLGITEM_SAMEROW) || row == nullptr) {
            row = new QHBoxLayout;
            rows->addLayout(row);
        }
        // Only unflagged items stretch: in a row of one unflagged and one flagged item, the first
        // takes the spare width.
        row->addWidget(q, item.layout & DLGITEM_SAMEROW ? 0 : 1);
    }
}

HWND firstFocusable(HWND dlg) {
    Window* d = lookup(dlg);
    if (d == nullptr) return 0;
    // Walking backwards gives creation order, so the template's first item that accepts focus
    // wins.
    for (auto it = d->children.rbegin(); it != d->children.rend();
         ++it) {  // children are newest first
        Window* c = lookup(*it);
        if (c != nullptr && c->widget && c->widget->focusPolicy() != Qt::NoFocus) return *it;
    }
    return 0;
}

}  // namespace
}  // namespace winimpl

using namespace winimpl;

// The command's id becomes the dialog's result, so by default a button's id is what WinDlgBox
// returns.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND:
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            // Sent on as a command, so a dialog procedure that handles DID_CANCEL itself covers
            // closing the window as well.
            WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return nullptr;
        case WM_HELP: {
            USHORT id = SHORT1FROMMP(mp1);
            onGui(false, [&] { return helpRequest(hwnd, id); });
            return nullptr;
        }
        case WM_INITDLG:
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Builds the dialog and runs WM_INITDLG, but no modal loop. Returns 0 when the template is not
// found, no handle can be allocated, or the dialog was destroyed during WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP dlgProc, HMODULE_W hmod, ULONG idDlg,
                PVOID createParams) {
    if (awayFromGui())
        return onGui<HWND>(0, [&] {
            return WinLoadDlg(hwndParent, hwndOwner, dlgProc, hmod, idDlg, createParams);
        });
    DLGDEF def;
    if (!isGuiThread() || !findDialogTemplate(hmod, idDlg, &def)) return 0;
    Window* ownerRec = lookup(hwndOwner);
    QWidget* ownerWidget =
        ownerRec != nullptr && ownerRec->widget ? ownerRec->widget->window() : nullptr;
    auto rec = std::make_unique<Window>();
    rec->kind = Kind::Dialog;
    rec->cls = WC_FRAME;
    rec->proc = dlgProc != nullptr ? dlgProc : WinDefDlgProc;
    rec->words.assign(1, 0);
    rec->id = static_cast<USHORT>(idDlg);
    rec->dlgId = idDlg;
    rec->dlgModule = hmod;
    rec->style = def.flStyle;
    rec->owner = hwndOwner;
    rec->parent = HWND_DESKTOP;
    rec->text = def.title;
    rec->queue = currentQueue(true);
    auto* dw = new DialogWidget(ownerWidget);
    dw->setWindowTitle(toQt(def.title));
    rec->widget = dw;
    // The record is moved away here, so its fields must be filled before this; dw is kept apart
    // for the steps below.
    HWND dlg = allocate(std::move(rec));
    if (dlg == 0) {
        delete dw;
        return 0;
    }
    // DialogWidget finds its handle through this link; until it is set, Esc and close send
    // nothing.
    setHandleOfWidget(dw, dlg);
    auto* rows = new QVBoxLayout(dw);
    auto* buttons = new QHBoxLayout;
    // The stretch on either side centres the push buttons, so the second one has to follow
    // buildItems. Adding the layout last puts them below all other rows.
    buttons->addStretch(1);
    buildItems(dlg, dw, rows, def.items, buttons);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    // Sized before centring, because WinCentreWindow computes the position from the current size.
    dw->adjustSize();
    WinCentreWindow(dlg);
    HWND focus = firstFocusable(dlg);
    // A null answer to WM_INITDLG means the procedure set no focus of its own, so the proposed
    // control gets it. The control is looked up again, since the procedure may have destroyed it.
    if (dispatch(dlg, WM_INITDLG, MPFROMHWND(focus), createParams) == nullptr && focus != 0)
        if (Window* f = lookup(focus)) f->widget->setFocus(Qt::OtherFocusReason);
    // A dialog dismissed during WM_INITDLG must not appear, even if its template says WS_VISIBLE.
    if (Window* d = lookup(dlg); d != nullptr && (def.flStyle & WS_VISIBLE) && !d->dismissed)
        dw->show();
    return lookup(dlg) != nullptr ? dlg : 0;
}

/// WinProcessDlg on a thread other than the GUI thread.
static ULONG processOnWorker(HWND hwndDlg) {
    ULONG id = 0;
    // The answer when no loop is run: DID_ERROR for a handle that is no dialog, the stored result
    // for one already dismissed.
    ULONG early = DID_ERROR;
    bool run = onGui(false, [&] {
        Window* w = lookup(hwndDlg);
        if (w == nullptr || w->kind != Kind::Dialog || !w->widget) return false;
        early = w->dlgResult;
        if (w->dismissed) return false;
        QWidget* q = w->widget;
        // Without a parent widget it stays non-modal, unlike in WinProcessDlg: application
        // modality would block the GUI thread's windows.
        q->setWindowModality(q->parentWidget() != nullptr ? Qt::WindowModal : Qt::NonModal);
        q->show();
        q->raise();
        q->activateWindow();
        id = w->dlgId;
        return true;
    });
    if (!run) return early;
    runDialogHook(hwndDlg, id);
    // WinDismissDlg sets the flag tested here and then nudges the queue, so that the waiting loop
    // notices.
    runModalLoop([hwndDlg] {
        Window* w = lookup(hwndDlg);  // the owner alone destroys it: the record stays
        return w == nullptr || w->dismissed;
    });
    return onGui<ULONG>(DID_ERROR, [&]() -> ULONG {
        Window* w = lookup(hwndDlg);
        if (w == nullptr) return DID_ERROR;
        if (w->widget) {
            w->widget->hide();
            w->widget->setWindowModality(Qt::NonModal);
        }
        return w->dlgResult;
    });
}

// Returns the result given to WinDismissDlg. The dialog is only hidden, so the caller still has to
// destroy it; dismissed is not reset here, and a second call would return the same result at once.
ULONG WinProcessDlg(HWND hwndDlg) {
    if (awayFromGui(hwndDlg)) return processOnWorker(hwndDlg);
    Window* w = lookup(hwndDlg);
    if (w == nullptr || w->kind != Kind::Dialog || !w->widget) return DID_ERROR;
    if (w->dismissed) return w->dlgResult;
    QWidget* q = w->widget;
    // Modal to its owner's frame, as the platform's dialogs are; the program's
    // other frames go on taking input. Without an owner, modal to all.
    q->setWindowModality(q->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    q->show();
    q->raise();
    q->activateWindow();
    QEventLoop loop;
    // Lets WinDismissDlg end the loop. The loop lives on this stack frame, so the pointer is
    // cleared below once exec returns.
    w->dlgLoop = &loop;
    ULONG id = w->dlgId;
    // Runs the hook from inside the loop: a quit made before exec would be lost, and the dialog
    // would stay open.
    QTimer::singleShot(0, &loop, [hwndDlg, id] { runDialogHook(hwndDlg, id); });
    loop.exec();
    // Messages handled in the loop may have destroyed the dialog, so the old record pointer cannot
    // be reused.
    w = lookup(hwndDlg);
    if (w == nullptr) return DID_ERROR;
    w->dlgLoop = nullptr;
    if (w->widget) {
        w->widget->hide();
        w->widget->setWindowModality(Qt::NonModal);
    }
    return w->dlgResult;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP dlgProc, HMODULE_W hmod, ULONG idDlg,
                PVOID createParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, dlgProc, hmod, idDlg, createParams);
    if (dlg == 0) return DID_ERROR;
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

// Records the result and ends whichever modal loop is running. It also works before WinProcessDlg,
// which then returns the result without showing the dialog. Nothing is destroyed here.
BOOL WinDismissDlg(HWND hwndDlg, ULONG result) {
    if (awayFromGui(hwndDlg)) return onGui(FALSE, [&] { return WinDismissDlg(hwndDlg, result); });
    Window* w = lookup(hwndDlg);
    if (w == nullptr || w->kind != Kind::Dialog) return FALSE;
    w->dlgResult = result;
    w->dismissed = true;
    if (w->widget) w->widget->hide();
    if (w->dlgLoop != nullptr) w->dlgLoop->quit();
    nudge(*w->queue);  // a modal loop on the owner's thread ends
    return TRUE;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, PCSZ text) {
    return WinSetWindowText(WinWindowFromID(hwndDlg, id), text);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG cchBufferMax, PSZ buffer) {
    HWND item = WinWindowFromID(hwndDlg, id);
    if (item == 0) {
        // A missing item reads as empty text, so the caller's buffer holds a valid string either
        // way.
        if (buffer != nullptr && cchBufferMax > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(item, cchBufferMax, buffer));
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG id, USHORT value, BOOL fSigned) {
    // The value 65535 is written as "-1" when signed and as "65535" otherwise.
    std::string s = fSigned ? std::to_string(static_cast<SHORT>(value)) : std::to_string(value);
    return WinSetDlgItemText(hwndDlg, id, s.c_str());
}

// Leaves *result untouched on failure. Unsigned values share the SHORT: 40000 is stored as -25536,
// and the caller casts it back to USHORT.
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG id, SHORT* result, BOOL fSigned) {
    char buf[64];
    if (WinQueryDlgItemText(hwndDlg, id, sizeof buf, buf) == 0 || result == nullptr) return FALSE;
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    // Trailing blanks are accepted but nothing else: "12 " gives 12, "12a" is refused.
    if (end == buf || (end != nullptr && *end != 0)) return FALSE;
    // Checked on the long, before the cast could wrap: 40000 is refused as signed but accepted as
    // unsigned.
    if (fSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)) return FALSE;
    *result = static_cast<SHORT>(v);
    return TRUE;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, id);
    // A missing item gives nullptr, which looks the same as a control answering zero.
    return item != 0 ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable) {
    return WinEnableWindow(WinWindowFromID(hwndDlg, id), fEnable);
}

BOOL WinCentreWindow(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinCentreWindow(hwnd); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // Given a child's handle, this moves the whole top-level window around it.
    QWidget* q = w->widget->window();
    QRect area(0, 0, screenWidth(), screenHeight());
    // An owner that is hidden does not count; the window is then centred on the screen. On 1920 by
    // 1080 the centre is (959, 539), so a 400 by 300 window goes to (759, 389).
    if (Window* o = lookup(w->owner); o != nullptr && o->widget && o->widget->window()->isVisible())
        area = o->widget->window()->frameGeometry();
    QSize s = q->frameGeometry().size();
    q->move(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2);
    return TRUE;
}

// Converts in place between dialog units and pels: a unit is a quarter of the average character
// width across and an eighth of the font height down.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL points, ULONG count, BOOL fCalcWindowCoords) {
    if (awayFromGui())
        return onGui(FALSE,
                     [&] { return WinMapDlgPoints(hwndDlg, points, count, fCalcWindowCoords); });
    if (points == nullptr || !isGuiThread()) return FALSE;
    QFontMetrics m(QApplication::font());
    // At least 1, as both are divisors in the reverse direction.
    LONG cx = std::max(1, m.averageCharWidth()), cy = std::max(1, m.height());
    for (ULONG i = 0; i < count; ++i) {
        if (fCalcWindowCoords) {
            // With cx = 8, 10 units become 20 pels. Division truncates, so a round trip can lose
            // one: with cx = 7, 10 becomes 17 and returns as 9.
            points[i].x = points[i].x * cx / 4;
            points[i].y = points[i].y * cy / 8;
        } else {
            points[i].x = points[i].x * 4 / cx;
            points[i].y = points[i].y * 8 / cy;
        }
    }
    return TRUE;
}
