// Window classes, creation and destruction, relations, words, text,
// presentation parameters, position, size, state, focus and timers.
#include <QApplication>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstring>

#include "platform/graphics/qt_bridge.h"
#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace winimpl {

namespace {

// Keeps the table of window classes and carries out the calls that create, link, change and
// destroy windows. A call usually hops to the GUI thread if needed, turns the handle into its
// record with lookup, local or shared, and then changes the record and its Qt widget together.
// Creation and destruction call window procedures, which may destroy windows themselves, so
// records are looked up again after such calls. The children lists hold handles in stacking order,
// topmost first, and must stay in step with the parent fields. The class table has its own mutex,
// since classes can be registered and looked up from different threads.
struct Classes {
    std::mutex m;
    std::map<std::string, ClassInfo> byName;
};

// Built on first use, which C++ makes thread-safe and which does not depend on the order of static
// initialisation.
Classes& classes() {
    static Classes c;
    return c;
}

// The null test matters: without it a thread that has no queue would match a record whose queue is
// null.
bool ownThread(const Window& w) {
    auto me = currentQueue(false);
    return me != nullptr && w.queue == me;
}

/// A window that the calling thread may destroy, subclass or re-parent: its own.
Window* local(HWND hwnd) {
    Window* w = lookup(hwnd);
    return w != nullptr && ownThread(*w) ? w : nullptr;
}

/// A window whose text, position and state the calling thread may change: any
/// window with a widget (calls on them run on the GUI thread), a window without one its owner's
/// only.
Window* shared(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return nullptr;
    return (w->kind != Kind::Object && isGuiThread()) || ownThread(*w) ? w : nullptr;
}

}  // namespace

// Copies the entry while the lock is held, so the caller can use it after another thread has
// registered the class again. *info stays untouched when the name is unknown.
bool findClass(const std::string& name, ClassInfo* info) {
    std::lock_guard lock(classes().m);
    auto it = classes().byName.find(name);
    if (it == classes().byName.end()) return false;
    *info = it->second;
    return true;
}

void setHandleOfWidget(QObject* widget, HWND hwnd) {
    if (widget != nullptr) widget->setProperty("tessaroHwnd", QVariant::fromValue<uint>(hwnd));
}

// Climbs from the given object to its ancestors, so that an inner widget of a control resolves to
// the control's window. A handle whose window is already gone is passed over and the climb goes
// on.
HWND handleOfWidget(const QObject* o) {
    for (; o != nullptr; o = o->parent()) {
        QVariant v = o->property("tessaroHwnd");
        if (v.isValid()) {
            HWND h = v.toUInt();
            if (lookup(h) != nullptr) return h;
        }
    }
    return 0;
}

// A frame or dialog ends the climb even when it has a parent itself. The limit of 64 steps keeps a
// loop in the parent links from hanging the caller; it then gets 0.
HWND topLevelOf(HWND hwnd) {
    for (int guard = 0; guard < 64; ++guard) {
        Window* w = lookup(hwnd);
        if (w == nullptr) return 0;
        if (w->kind == Kind::Frame || w->kind == Kind::Dialog) return hwnd;
        if (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT || w->parent == 0) return hwnd;
        hwnd = w->parent;
    }
    return 0;
}

// The owner learns the sender's id and the notification code from mp1. The send is synchronous, so
// the owner may have destroyed this window by the time it returns.
void notifyOwner(HWND hwnd, USHORT code, MPARAM mp2) {
    Window* w = lookup(hwnd);
    if (w == nullptr || w->owner == 0) return;
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), mp2);
}

// Builds the record, gives it a handle, then the widget, then a place in the parent's children,
// and sends WM_CREATE last, so that the procedure already finds a complete window. Returns 0 when
// the class is unknown, the widget cannot be made or the procedure refuses.
HWND createWindow(HWND hwndParent, const char* cls, const char* text, ULONG style, LONG x, LONG y,
                  LONG cx, LONG cy, HWND owner, ULONG id, PVOID ctlData, QWidget* parentWidget,
                  bool placeByCoords) {
    if (cls == nullptr) return 0;
    ClassInfo ci{};
    if (!findClass(cls, &ci)) return 0;
    auto rec = std::make_unique<Window>();
    rec->cls = cls;
    rec->proc = ci.proc;
    rec->classStyle = ci.style;
    // Bytes are rounded up to whole 4-byte words: 10 bytes give 3 slots. At least one slot is
    // there even for 0 bytes, so QWL_USER has room.
    rec->words.assign(std::max<ULONG>(1, (ci.cbWindowData + 3) / 4), 0);
    rec->id = static_cast<USHORT>(id);
    rec->style = style;
    rec->owner = owner;
    rec->text = text != nullptr ? text : "";
    rec->queue = currentQueue(true);
    rec->parent = hwndParent == 0 ? HWND_DESKTOP : hwndParent;
    Window* parentRec = lookup(hwndParent);
    // A leading '#' marks the standard control classes; other names get a ClientWidget that passes
    // its events to the procedure.
    bool isControl = cls[0] == '#';
    if (hwndParent == HWND_OBJECT) {
        rec->kind = Kind::Object;
    } else {
        if (!isGuiThread()) return 0;  // WinCreateWindow hands it to the GUI thread
        if (parentWidget == nullptr && parentRec != nullptr) parentWidget = parentRec->widget;
        rec->kind = isControl ? Kind::Control : Kind::Client;
    }
    // The record moves into the handle table on the next line, which leaves rec empty; raw still
    // reaches it.
    Window* raw = rec.get();
    HWND h = allocate(std::move(rec));
    if (h == 0) return 0;
    if (raw->kind != Kind::Object) {
        QWidget* widget = isControl ? createControlWidget(*raw, parentWidget, ctlData)
                                    : new ClientWidget(parentWidget);
        // No message has been sent and the parent does not list the window yet, so giving back the
        // handle undoes everything.
        if (widget == nullptr) {
            release(h);
            return 0;
        }
        raw->widget = widget;
        setHandleOfWidget(widget, h);
        if (!isControl) raw->paint = std::make_unique<PaintState>();
        if (placeByCoords) {
            widget->setGeometry(toQtRect(*raw, x, y, cx, cy));
            widget->setProperty("tessaroPlaced", true);
        }
        if (style & WS_DISABLED) widget->setEnabled(false);
    }
    // A new window starts on top of its siblings, which is the front of the list.
    if (parentRec != nullptr) parentRec->children.insert(parentRec->children.begin(), h);
    // Filled by position, so the values must follow the order of the members: cy before cx and y
    // before x.
    CREATESTRUCT cs{nullptr, ctlData, id,    HWND_TOP, owner, cy,        cx,
                    y,       x,       style, text,     cls,   hwndParent};
    // Any result but null from WM_CREATE refuses the window. It goes through the full destruction,
    // so the procedure also gets WM_DESTROY.
    if (dispatch(h, WM_CREATE, ctlData, &cs) != nullptr) {
        WinDestroyWindow(h);
        return 0;
    }
    // The procedure may have destroyed its own window during WM_CREATE, so the old pointer cannot
    // be used here.
    raw = lookup(h);
    if (raw == nullptr) return 0;
    if ((style & WS_VISIBLE) && raw->widget) raw->widget->show();
    return h;
}

// A QTimer has to be stopped on the thread it lives on. The posted step captures the timer alone
// and not the record, which may be released before it runs.
static void stopTimers(Window& w) {
    for (auto& entry : w.timers) {
        QTimer* t = entry.second;
        if (isGuiThread()) {
            t->stop();
            t->deleteLater();
        } else {  // an object window's timers, on the GUI thread's timer host
            postToGui([t] {
                t->stop();
                t->deleteLater();
            });
        }
    }
    w.timers.clear();
}

// WM_DESTROY reaches a parent before its children, while the children still exist; the records
// then go in the opposite order, children first. Handles are looked up again after each step that
// runs a procedure.
static void destroyTree(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (w == nullptr || w->destroying) return;
    // Set before the message is sent, so that a procedure calling WinDestroyWindow from WM_DESTROY
    // does not start over.
    w->destroying = true;
    dispatch(hwnd, WM_DESTROY, nullptr, nullptr);
    w = lookup(hwnd);
    if (w == nullptr) return;
    // A copy, because each destroyed child removes itself from w->children during the loop.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) destroyTree(c);
    w = lookup(hwnd);
    if (w == nullptr) return;
    stopTimers(*w);
    // Lets the dialog's own event loop end, since its window is about to disappear.
    if (w->kind == Kind::Dialog && w->dlgLoop != nullptr) {
        w->dismissed = true;
        w->dlgLoop->quit();
    }
    if (w->hdc != 0) GpiDestroyWidgetDC(w->hdc);
    w->hdc = 0;
    HWND parent = w->parent;
    release(hwnd);
    if (Window* p = lookup(parent)) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
}

// Removes the records first and the widget last. The QPointer turns null if a procedure deletes
// the widget meanwhile. deleteLater is needed because the call may come from one of the widget's
// own event handlers; child widgets are deleted along with it.
void destroyWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return;
    QPointer<QWidget> widget = w->widget;
    destroyTree(hwnd);
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

}  // namespace winimpl

using namespace winimpl;

// Registering a name again replaces its entry. Windows that exist keep the procedure and style
// they copied at creation; later ones get the new values.
BOOL WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG classStyle, ULONG cbWindowData) {
    if (className == nullptr || className[0] == 0 || proc == nullptr) return FALSE;
    std::lock_guard lock(classes().m);
    classes().byName[className] = ClassInfo{proc, classStyle, cbWindowData};
    return TRUE;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND behind, ULONG id, PVOID ctlData,
                     PVOID presParams) {
    // Widgets may be created on the GUI thread alone. An object window has none, so it is created
    // on the calling thread and belongs to that thread's queue.
    if (hwndParent != HWND_OBJECT && awayFromGui())
        return onGui<HWND>(0, [&] {
            return WinCreateWindow(hwndParent, className, text, style, x, y, cx, cy, hwndOwner,
                                   behind, id, ctlData, presParams);
        });
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && lookup(hwndParent) == nullptr)
        return 0;
    return createWindow(hwndParent, className, text, style, x, y, cx, cy, hwndOwner, id, ctlData,
                        nullptr, true);
}

BOOL WinDestroyWindow(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinDestroyWindow(hwnd); });
    if (local(hwnd) == nullptr) return FALSE;
    destroyWindow(hwnd);
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    return lookup(hwnd) != nullptr ? TRUE : FALSE;
}

// The caller needs the returned procedure to pass on the messages it does not handle itself.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
    if (local(hwnd) == nullptr || proc == nullptr) return nullptr;
    PFNWP old = procOf(hwnd);
    setProc(hwnd, proc);
    return old;
}

// Searches direct children, not deeper ones, from the top of the stack down; among children with
// the same id the topmost is returned.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    if (awayFromGui(hwndParent))
        return onGui<HWND>(0, [&] { return WinWindowFromID(hwndParent, id); });
    Window* p = lookup(hwndParent);
    if (p == nullptr) return 0;
    for (HWND c : p->children) {
        Window* w = lookup(c);
        if (w != nullptr && w->id == id) return c;
    }
    return 0;
}

// Siblings are found through the parent's children list, so QW_NEXT means one lower in the stack
// and QW_PREV one higher. At either end, or when the parent has no record, the answer is 0.
HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    if (awayFromGui(hwnd)) return onGui<HWND>(0, [&] { return WinQueryWindow(hwnd, cmd); });
    Window* w = lookup(hwnd);
    if (w == nullptr) return 0;
    switch (cmd) {
        case QW_PARENT:
            return w->parent;
        case QW_OWNER:
        case QW_FRAMEOWNER:
            return w->owner;
        case QW_TOP:
            return w->children.empty() ? 0 : w->children.front();
        case QW_BOTTOM:
            return w->children.empty() ? 0 : w->children.back();
        case QW_NEXT:
        case QW_PREV: {
            Window* p = lookup(w->parent);
            if (p == nullptr) return 0;
            auto it = std::find(p->children.begin(), p->children.end(), hwnd);
            if (it == p->children.end()) return 0;
            if (cmd == QW_NEXT) return std::next(it) == p->children.end() ? 0 : *std::next(it);
            return it == p->children.begin() ? 0 : *std::prev(it);
        }
        default:
            return 0;
    }
}

// Takes the handle out of the old parent's list and puts it on top of the new one's, then moves
// the widget the same way. A new parent without a record makes the widget a top-level one.
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinSetParent(hwnd, hwndNewParent, fRedraw); });
    Window* w = local(hwnd);
    if (w == nullptr) return FALSE;
    if (Window* old = lookup(w->parent)) {
        auto& v = old->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    w->parent = hwndNewParent;
    Window* np = lookup(hwndNewParent);
    if (np != nullptr) np->children.insert(np->children.begin(), hwnd);
    if (w->widget) {
        // Qt hides a widget when its parent changes, so a visible one has to be shown again.
        bool visible = w->widget->isVisible();
        w->widget->setParent(np != nullptr ? np->widget.data() : nullptr);
        if (visible) w->widget->show();
    }
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinSetOwner(hwnd, hwndNewOwner); });
    Window* w = local(hwnd);
    if (w == nullptr) return FALSE;
    // An owner of 0 is allowed; notifyOwner then sends nothing.
    w->owner = hwndNewOwner;
    return TRUE;
}

BOOL WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR buffer) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    return copyOut(w->cls, cchMax, buffer) > 0 ? TRUE : FALSE;
}

// --- Window words ------------------------------------------------------------------------

static std::uintptr_t* wordSlot(Window* w, LONG index) {
    // Indexes count bytes in steps of 4, but a slot is as wide as a pointer, so a pointer fits
    // where programs reckon with 4 bytes. Index 8 is slot 2. Named indexes such as QWL_STYLE must
    // be handled before this call.
    if (w == nullptr || index < 0) return nullptr;
    std::size_t slot = static_cast<std::size_t>(index) / 4;
    if (slot >= w->words.size()) return nullptr;
    return &w->words[slot];
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
    // The style alone needs the GUI thread, where other calls change it; window words are written
    // on the calling thread.
    if (index == QWL_STYLE && awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinSetWindowULong(hwnd, index, value); });
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    if (index == QWL_STYLE) {
        // Changes the record and not the widget: setting WS_VISIBLE here does not show the window.
        w->style = value;
        return TRUE;
    }
    std::uintptr_t* s = wordSlot(w, index);
    if (s == nullptr) return FALSE;
    *s = value;
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    if (index == QWL_STYLE && awayFromGui(hwnd))
        return onGui<ULONG>(0, [&] { return WinQueryWindowULong(hwnd, index); });
    Window* w = lookup(hwnd);
    if (w == nullptr) return 0;
    if (index == QWL_STYLE) {
        // The four state bits are dropped from the stored style and taken from the widget instead,
        // because the user can minimise or maximise a window without the record being updated.
        ULONG style = w->style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZED | WS_MAXIMIZED);
        if (w->widget && isGuiThread()) {
            if (w->widget->isVisible()) style |= WS_VISIBLE;
            if (!w->widget->isEnabled()) style |= WS_DISABLED;
            if (w->widget->isMinimized()) style |= WS_MINIMIZED;
            if (w->widget->isMaximized()) style |= WS_MAXIMIZED;
        }
        return style;
    }
    if (index == QWL_HMQ) return w->queue ? w->queue->hmq : 0;
    std::uintptr_t* s = wordSlot(w, index);
    // A slot that holds a pointer is cut to the width of ULONG; WinQueryWindowPtr returns it
    // whole.
    return s != nullptr ? static_cast<ULONG>(*s) : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    if (index == QWS_ID) {
        w->id = value;
        return TRUE;
    }
    std::uintptr_t* s = wordSlot(w, index);
    if (s == nullptr) return FALSE;
    // Index 6 is slot 1 with a shift of 16, its upper half; index 4 is the lower half of the same
    // slot. The mask keeps the other half as it was.
    int shift = (index % 4) >= 2 ? 16 : 0;
    *s = (*s & ~(static_cast<std::uintptr_t>(0xFFFF) << shift)) |
         (static_cast<std::uintptr_t>(value) << shift);
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return 0;
    if (index == QWS_ID) return w->id;
    std::uintptr_t* s = wordSlot(w, index);
    if (s == nullptr) return 0;
    return static_cast<USHORT>(*s >> ((index % 4) >= 2 ? 16 : 0));
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return FALSE;
    // Replaces the procedure without returning the old one; WinSubclassWindow does that, and also
    // refuses a null procedure and windows of other threads.
    if (index == QWP_PFNWP) {
        setProc(hwnd, reinterpret_cast<PFNWP>(p));
        return TRUE;
    }
    std::uintptr_t* s = wordSlot(w, index);
    if (s == nullptr) return FALSE;
    *s = reinterpret_cast<std::uintptr_t>(p);
    return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window* w = lookup(hwnd);
    if (w == nullptr) return nullptr;
    if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(procOf(hwnd));
    std::uintptr_t* s = wordSlot(w, index);
    return s != nullptr ? reinterpret_cast<PVOID>(*s) : nullptr;
}

// --- Text --------------------------------------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinSetWindowText(hwnd, text); });
    Window* w = shared(hwnd);
    if (w == nullptr) return FALSE;
    std::string t = text != nullptr ? text : "";
    // A control may keep its text in its widget. When controlSetText declines, the text goes into
    // the record, as for other windows.
    if (w->kind == Kind::Control && controlSetText(*w, t)) return TRUE;
    w->text = t;
    if ((w->kind == Kind::Frame || w->kind == Kind::Dialog) && w->widget)
        w->widget->setWindowTitle(toQt(t));
    return TRUE;
}

// The reading side of WinSetWindowText: the control is asked first, because the user may have
// edited its text, and the record answers otherwise.
static std::string windowText(Window& w) {
    std::string t;
    if (w.kind == Kind::Control && controlQueryText(w, &t)) return t;
    return w.text;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchMax, PCHAR buffer) {
    if (awayFromGui(hwnd))
        return onGui<LONG>(0, [&] { return WinQueryWindowText(hwnd, cchMax, buffer); });
    Window* w = shared(hwnd);
    if (w == nullptr) {
        // The caller gets an empty string on failure, so a buffer used without checking the result
        // does not show old contents.
        if (buffer != nullptr && cchMax > 0) buffer[0] = 0;
        return 0;
    }
    return copyOut(windowText(*w), cchMax, buffer);
}

// Gives the full length without the NUL, so a buffer for WinQueryWindowText needs one character
// more.
LONG WinQueryWindowTextLength(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui<LONG>(0, [&] { return WinQueryWindowTextLength(hwnd); });
    Window* w = shared(hwnd);
    return w != nullptr ? static_cast<LONG>(windowText(*w).size()) : 0;
}

// --- Presentation parameters
// -----------------------------------------------------------------------

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, PVOID value) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinSetPresParam(hwnd, id, cb, value); });
    Window* w = shared(hwnd);
    // A null value is accepted with cb 0, which stores an empty parameter.
    if (w == nullptr || (cb > 0 && value == nullptr)) return FALSE;
    auto* b = static_cast<const BYTE*>(value);
    w->presParams[id] = std::vector<BYTE>(b, b + cb);
    if (w->kind == Kind::Control) applyPresParams(*w);
    if (w->widget) w->widget->update();
    // Sent after the value is stored and applied, so the procedure can already query the new one.
    WinSendMsg(hwnd, 0x002F /* WM_PRESPARAMCHANGED */, MPFROMLONG(id), nullptr);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pidFound, ULONG cbMax, PVOID value,
                        ULONG fs) {
    if (awayFromGui(hwnd))
        return onGui<ULONG>(
            0, [&] { return WinQueryPresParam(hwnd, id1, id2, pidFound, cbMax, value, fs); });
    // Both ids are tried on one window before its parent is asked, so a window's own id2 wins over
    // an inherited id1. QPF_NOINHERIT stops after the first window.
    for (HWND h = hwnd; h != 0;) {
        Window* w = lookup(h);
        if (w == nullptr) break;
        for (ULONG id : {id1, id2}) {
            if (id == 0) continue;
            auto it = w->presParams.find(id);
            if (it == w->presParams.end()) continue;
            // A longer value is cut: 12 stored bytes with cbMax 8 return 8. A stored empty value
            // also returns 0, and then *pidFound alone tells that it was found.
            ULONG n = std::min<ULONG>(cbMax, static_cast<ULONG>(it->second.size()));
            if (value != nullptr) std::memcpy(value, it->second.data(), n);
            if (pidFound != nullptr) *pidFound = id;
            return n;
        }
        if (fs & QPF_NOINHERIT) break;
        h = (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) ? 0 : w->parent;
    }
    return 0;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinRemovePresParam(hwnd, id); });
    Window* w = shared(hwnd);
    if (w == nullptr) return FALSE;
    // Removing a parameter that is not set also succeeds.
    w->presParams.erase(id);
    if (w->widget) w->widget->update();
    return TRUE;
}

// --- Position, size, state
// -------------------------------------------------------------------------

namespace winimpl {

namespace {

// Gives a top-level the outer rect (decoration included, as far as it is
// known now); returns the decoration reckoned with.
QSize placeTopLevel(HWND hwnd, Window& w, const QRect& outer) {
    // Qt's resize takes the size without decoration, so that is taken off first: an outer 400 by
    // 300 with 8 by 30 of decoration leaves 392 by 270. move() on a top-level widget places the
    // outer corner, so the position needs no such correction.
    QWidget* q = w.widget;
    QSize deco = q->frameGeometry().size() - q->size();
    QSize size(std::max(0, outer.width() - deco.width()),
               std::max(0, outer.height() - deco.height()));
    if (auto* fw = w.kind == Kind::Frame ? dynamic_cast<FrameWidget*>(q) : nullptr) {
        FrameSizing sizing(hwnd);  // the program's own size: not snapped to the track grid
        fw->programResize(size, (w.frameFlags & FCF_SIZEBORDER) != 0);
    } else {
        q->resize(size);
    }
    q->move(outer.topLeft());
    return deco;
}

}  // namespace

// The decoration is often unknown until the window system has shown the window, so the first
// placement can come out too big. Once the decoration differs from the one reckoned with, the
// requested outer rectangle is applied a second time.
void settlePlacement(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->placed || !w->widget) return;
    QWidget* q = w->widget;
    if (q->isMinimized() || q->isMaximized()) return;
    if (q->frameGeometry().size() - q->size() == w->placedDeco) return;
    // Cleared before the second placement, so that resize or move events it causes cannot come
    // back in here and repeat it.
    w->placed = false;  // once: later moves and sizes are the user's or the program's
    w->placedDeco = placeTopLevel(hwnd, *w, w->placedRect);
}

}  // namespace winimpl

// Works in a fixed order: minimise, maximise or restore, then geometry, stacking, visibility and
// activation. Flags that are absent leave their part unchanged.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    if (awayFromGui(hwnd))
        return onGui(FALSE,
                     [&] { return WinSetWindowPos(hwnd, hwndInsertBehind, x, y, cx, cy, fl); });
    Window* w = shared(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // Changing the frame's state can run program code that destroys the window, so the widget is
    // held by a pointer that turns null and the record is looked up again afterwards.
    QPointer<QWidget> q = w->widget;
    if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) {
        ULONG state = (fl & SWP_MINIMIZE)   ? SWP_MINIMIZE
                      : (fl & SWP_MAXIMIZE) ? SWP_MAXIMIZE
                                            : SWP_RESTORE;
        if (w->kind == Kind::Frame) {
            changeFrameState(hwnd, state);  // the frame may veto it
            w = shared(hwnd);
            if (w == nullptr || !q) return FALSE;
        } else if (state == SWP_MINIMIZE) {
            q->showMinimized();
        } else if (state == SWP_MAXIMIZE) {
            // showNormal would also show a hidden window, so it is called just when there is a
            // state to leave.
            q->showMaximized();
        } else if (q->isMinimized() || q->isMaximized()) {
            q->showNormal();
        }
    }
    if (fl & (SWP_SIZE | SWP_MOVE)) {
        LONG ox, oy, ocx, ocy;
        platformRect(*w, &ox, &oy, &ocx, &ocy);
        if (!(fl & SWP_MOVE)) {  // a pure size change keeps the lower-left corner
            x = ox;
            y = oy;
        }
        // A pure move keeps the size; Qt needs both, so the half the caller left out comes from
        // the current rectangle.
        if (!(fl & SWP_SIZE)) {
            cx = ocx;
            cy = ocy;
        }
        if (cx < 0) cx = 0;
        if (cy < 0) cy = 0;
        if (q->isWindow()) {
            // Converts the lower-left corner to Qt's upper-left one: on a screen 1080 high, y 100
            // and cy 300 give top 680. The rectangle is remembered for settlePlacement.
            w->placedRect = QRect(x, screenHeight() - y - cy, cx, cy);
            w->placedDeco = placeTopLevel(hwnd, *w, w->placedRect);
            w->placed = true;
        } else {
            if (w->kind == Kind::Control) adjustControlSize(*w, &y, &cy);
            q->setGeometry(toQtRect(*w, x, y, cx, cy));
            q->setProperty("tessaroPlaced", true);
        }
    }
    if (fl & SWP_ZORDER) {
        if (hwndInsertBehind == HWND_BOTTOM)
            q->lower();
        else
            q->raise();
        // Widget order and list order must change together, because WinQueryWindow and
        // WinWindowFromID read the list. HWND_BOTTOM puts the window last; any other value puts it
        // on top.
        if (Window* p = lookup(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
            if (hwndInsertBehind == HWND_BOTTOM)
                v.push_back(hwnd);
            else
                v.insert(v.begin(), hwnd);
        }
    }
    if (fl & SWP_SHOW) q->show();
    // Comes after SWP_SHOW, so SWP_HIDE wins when both are given.
    if (fl & SWP_HIDE) q->hide();
    if (fl & SWP_ACTIVATE) {
        QWidget* top = q->window();
        top->raise();
        top->activateWindow();
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinQueryWindowPos(hwnd, pswp); });
    Window* w = shared(hwnd);
    if (w == nullptr || pswp == nullptr) return FALSE;
    *pswp = SWP{};
    pswp->hwnd = hwnd;
    // A window without a widget has no place on the screen; the call succeeds with zeros.
    if (!w->widget) return TRUE;
    QWidget* q = w->widget;
    platformRect(*w, &pswp->x, &pswp->y, &pswp->cx, &pswp->cy);
    pswp->fl = q->isVisible() ? SWP_SHOW : SWP_HIDE;
    if (q->isMinimized()) pswp->fl |= SWP_MINIMIZE;
    if (q->isMaximized()) pswp->fl |= SWP_MAXIMIZE;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinQueryWindowRect(hwnd, prcl); });
    Window* w = shared(hwnd);
    if (w == nullptr || prcl == nullptr) return FALSE;
    // A top-level window is measured with its decoration, matching the outer size that
    // WinSetWindowPos takes; a child is measured by its widget.
    QSize s = w->widget
                  ? (w->widget->isWindow() ? w->widget->frameGeometry().size() : w->widget->size())
                  : QSize();
    *prcl = RECTL{0, 0, s.width(), s.height()};
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinShowWindow(hwnd, fShow); });
    Window* w = shared(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    w->widget->setVisible(fShow != FALSE);
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinIsWindowVisible(hwnd); });
    Window* w = shared(hwnd);
    // Qt reports a widget as visible when its ancestors are shown too, so a shown child of a
    // hidden frame gives FALSE.
    return w != nullptr && w->widget && w->widget->isVisible() ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinEnableWindow(hwnd, fEnable); });
    Window* w = shared(hwnd);
    if (w == nullptr) return FALSE;
    if (w->widget) w->widget->setEnabled(fEnable != FALSE);
    // The style bit is kept as well, since WinIsWindowEnabled has nothing else to go by for a
    // window without a widget.
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinEnableWindowUpdate(hwnd, fEnable); });
    Window* w = shared(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // An on/off state and not a count: one TRUE ends any number of earlier FALSE calls.
    w->widget->setUpdatesEnabled(fEnable != FALSE);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinIsWindowEnabled(hwnd); });
    Window* w = shared(hwnd);
    if (w == nullptr) return FALSE;
    return w->widget ? (w->widget->isEnabled() ? TRUE : FALSE)
                     : ((w->style & WS_DISABLED) ? FALSE : TRUE);
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    if (awayFromGui(hwnd))
        return onGui(FALSE, [&] { return WinSetActiveWindow(HWND_DESKTOP, hwnd); });
    Window* w = shared(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // hwnd may be a child; the top-level window around it is what gets raised and activated.
    QWidget* top = w->widget->window();
    top->raise();
    top->activateWindow();
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
    if (awayFromGui()) return onGui<HWND>(0, [] { return WinQueryActiveWindow(HWND_DESKTOP); });
    QWidget* a = QApplication::activeWindow();
    // 0 when no window of this program is active, for example while the user works in another one.
    return a != nullptr ? handleOfWidget(a) : 0;
}

BOOL WinSetFocus(HWND, HWND hwnd) {
    if (awayFromGui(hwnd)) return onGui(FALSE, [&] { return WinSetFocus(HWND_DESKTOP, hwnd); });
    Window* w = shared(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    // A frame hands the focus to its client, which is where the keys are processed.
    if (w->kind == Kind::Frame && w->client != 0) return WinSetFocus(HWND_DESKTOP, w->client);
    w->widget->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    if (awayFromGui()) return onGui<HWND>(0, [] { return WinQueryFocus(HWND_DESKTOP); });
    QWidget* f = QApplication::focusWidget();
    // The focus may sit on an inner widget of a control; handleOfWidget climbs to the control's
    // handle.
    return f != nullptr ? handleOfWidget(f) : 0;
}

// Goes through screen coordinates, in place. Both windows are checked before the first point
// changes, so an invalid handle leaves the array as it was.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL points, LONG count) {
    if (awayFromGui())
        return onGui(FALSE, [&] { return WinMapWindowPoints(hwndFrom, hwndTo, points, count); });
    if (points == nullptr || count < 0) return FALSE;
    if (hwndFrom != HWND_DESKTOP && shared(hwndFrom) == nullptr) return FALSE;
    if (hwndTo != HWND_DESKTOP && shared(hwndTo) == nullptr) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        POINTL s = hwndFrom == HWND_DESKTOP ? points[i] : toScreen(hwndFrom, points[i]);
        points[i] = hwndTo == HWND_DESKTOP ? s : fromScreen(hwndTo, s);
    }
    return TRUE;
}

BOOL WinQueryTaskSizePos(HAB hab, ULONG reserved, PSWP pswp) {
    if (awayFromGui())
        return onGui(FALSE, [&] { return WinQueryTaskSizePos(hab, reserved, pswp); });
    static int cascade = 0;
    if (pswp == nullptr) return FALSE;
    // Eight positions 24 pixels apart, then back to the first, so new windows do not cover each
    // other exactly. On a 1920 by 1080 screen the first is 1152 by 648 at (16, 400), the second at
    // (40, 376).
    int step = 24 * (cascade++ % 8);
    *pswp = SWP{};
    pswp->cx = screenWidth() * 3 / 5;
    pswp->cy = screenHeight() * 3 / 5;
    pswp->x = 16 + step;
    pswp->y = screenHeight() - 32 - step - pswp->cy;
    pswp->fl = SWP_SIZE | SWP_MOVE;
    return TRUE;
}

// --- Timers
// ----------------------------------------------------------------------------------------

// Timers are Qt timers on the GUI thread. A tick of a GUI-thread window calls
// its procedure; another thread's window gets WM_TIMER in its queue, at most
// one waiting per timer.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeout) {
    if (awayFromGui())
        return onGui<ULONG>(0, [&] { return WinStartTimer(hab, hwnd, id, timeout); });
    Window* w = local(hwnd);
    if (w == nullptr || !isGuiThread()) return 0;
    // A reference into the map: an unknown id gets a null entry that is filled below, a known one
    // reuses its timer.
    QTimer*& t = w->timers[id];
    if (t == nullptr) {
        // As a child of the widget, the timer is deleted with it. A window without a widget uses
        // the common host.
        t = new QTimer(w->widget ? static_cast<QObject*>(w->widget.data()) : timerHost());
        // The tick captures the handle and a share of the queue, not the record, so a tick that
        // comes after the window's destruction touches no freed memory.
        std::shared_ptr<ThreadQueue> owner = w->queue;
        QObject::connect(t, &QTimer::timeout, [hwnd, id, owner] {
            if (owner->pump != nullptr)
                dispatch(hwnd, WM_TIMER, MPFROMSHORT(id), nullptr);
            else
                postTimer(owner, hwnd, id);
        });
    }
    // Starting a running timer restarts it with the new interval. QTimer takes an int, so larger
    // values are capped instead of turning negative.
    t->start(static_cast<int>(std::min<ULONG>(timeout, 0x7FFFFFFF)));
    // 0 means failure, so timer 0 reports 1; it is still stored under 0.
    return id == 0 ? 1 : id;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinStopTimer(hab, hwnd, id); });
    Window* w = local(hwnd);
    if (w == nullptr) return FALSE;
    auto it = w->timers.find(id);
    if (it == w->timers.end()) return FALSE;
    // Stopped first, so that no new tick can be queued before dropTimer runs. deleteLater allows
    // the call from within the timer's own tick.
    it->second->stop();
    it->second->deleteLater();
    w->timers.erase(it);
    dropTimer(w->queue, hwnd, id);
    return TRUE;
}
