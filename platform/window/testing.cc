// Test hooks: modal dialogs, message boxes and the font dialog driven from
// code; input delivered through Qt's event path; rendering to images.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <thread>

#include "platform/window/internal.h"
#include "platform/window/testing.h"

// QtGui's entry for test tools: offers a key to the shortcut map as the window
// system does; true when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace winimpl {
namespace {

// Each hook and its user pointer form a pair that is written and read under one lock, so a reader
// cannot get a new function with an old pointer.
struct Hooks {
    std::mutex m;  // set by a test's thread, read by any thread that shows a window
    PFNDLGHOOK dialog = nullptr;
    void* dialogUser = nullptr;
    PFNMSGBOXHOOK box = nullptr;
    void* boxUser = nullptr;
    PFNFONTDLGHOOK font = nullptr;
    void* fontUser = nullptr;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

struct QtKey {
    USHORT vk;
    int key;
};
// Keys that need a lookup one by one. F1 to F24 are missing because WinTestKey computes them, and
// character keys because it derives them from the character.
constexpr QtKey kKeys[] = {
    {VK_BACKSPACE, Qt::Key_Backspace},
    {VK_TAB, Qt::Key_Tab},
    {VK_BACKTAB, Qt::Key_Backtab},
    {VK_NEWLINE, Qt::Key_Return},
    {VK_ENTER, Qt::Key_Enter},
    {VK_PAUSE, Qt::Key_Pause},
    {VK_ESC, Qt::Key_Escape},
    {VK_SPACE, Qt::Key_Space},
    {VK_PAGEUP, Qt::Key_PageUp},
    {VK_PAGEDOWN, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},
    {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},
    {VK_UP, Qt::Key_Up},
    {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},
    {VK_PRINTSCRN, Qt::Key_Print},
    {VK_INSERT, Qt::Key_Insert},
    {VK_DELETE, Qt::Key_Delete},
    {VK_CTRL, Qt::Key_Control},
    {VK_SHIFT, Qt::Key_Shift},
    {VK_ALT, Qt::Key_Alt},
    {VK_ALTGRAF, Qt::Key_AltGr},
    {VK_CAPSLOCK, Qt::Key_CapsLock},
    {VK_NUMLOCK, Qt::Key_NumLock},
    {VK_SCRLLOCK, Qt::Key_ScrollLock},
};

}  // namespace

void runDialogHook(HWND hwndDlg, ULONG idDlg) {
    PFNDLGHOOK hook;
    void* user;
    {
        // The pair is copied and the lock released before the call. The hook can therefore run
        // long, or set another hook, without blocking on this mutex.
        std::lock_guard lock(hooks().m);
        hook = hooks().dialog;
        user = hooks().dialogUser;
    }
    if (hook != nullptr) hook(hwndDlg, idDlg, user);
}

// Returns the function and stores its user pointer as one consistent pair; the caller makes the
// call outside the lock. The result is null when no hook is set, but user itself must point
// somewhere.
PFNMSGBOXHOOK messageBoxHook(void** user) {
    std::lock_guard lock(hooks().m);
    *user = hooks().boxUser;
    return hooks().box;
}

PFNFONTDLGHOOK fontDialogHook(void** user) {
    std::lock_guard lock(hooks().m);
    *user = hooks().fontUser;
    return hooks().font;
}

/// Delivers a press (and, unless repeat, a release) of a key to the focus widget in hwnd's window.
BOOL deliverKey(HWND hwnd, int key, quint32 hostKey, QString text, Qt::KeyboardModifiers mods,
                bool repeat) {
    // The target is chosen in three steps: the application's focus widget if it lies in the same
    // top-level window, else the widget that window remembers as its focus (as when it is not
    // active), else hwnd's own widget.
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    QWidget* target = w->widget;
    if (QWidget* f = QApplication::focusWidget(); f != nullptr && f->window() == target->window())
        target = f;
    else if (QWidget* wf = target->window()->focusWidget())
        target = wf;
    // Offered to the shortcuts first (a menu bar's mnemonics), as a key from the keyboard is.
    if (qt_sendShortcutOverrideEvent(target, 0, key, mods, text, repeat, 1)) return TRUE;
    // Reached only when no shortcut took the key. A key that was taken gets neither press nor
    // release here and still counts as delivered.
    QKeyEvent press(QEvent::KeyPress, key, mods, hostKey, 0, 0, text, repeat);
    QApplication::sendEvent(target, &press);
    if (repeat) return TRUE;
    QKeyEvent release(QEvent::KeyRelease, key, mods, hostKey, 0, 0, text);
    QApplication::sendEvent(target, &release);
    return TRUE;
}

// KC_PREVDOWN is no modifier and is not mapped; the callers test it themselves and pass it to
// deliverKey as repeat.
Qt::KeyboardModifiers modifiersOf(USHORT fs) {
    Qt::KeyboardModifiers mods;
    if (fs & KC_SHIFT) mods |= Qt::ShiftModifier;
    if (fs & KC_CTRL) mods |= Qt::ControlModifier;
    if (fs & KC_ALT) mods |= Qt::AltModifier;
    return mods;
}

}  // namespace winimpl

using namespace winimpl;

void WinSetDialogHook(PFNDLGHOOK hook, void* user) {
    // A null hook switches the hook off, as runDialogHook then calls nothing.
    std::lock_guard lock(hooks().m);
    hooks().dialog = hook;
    hooks().dialogUser = user;
}

void WinSetMessageBoxHook(PFNMSGBOXHOOK hook, void* user) {
    std::lock_guard lock(hooks().m);
    hooks().box = hook;
    hooks().boxUser = user;
}

void WinSetFontDlgHook(PFNFONTDLGHOOK hook, void* user) {
    std::lock_guard lock(hooks().m);
    hooks().font = hook;
    hooks().fontUser = user;
}

BOOL WinTestKey(HWND hwnd, USHORT vk, UCHAR ch, USHORT fs) {
    // Qt widgets may be used only on the GUI thread, so a call from elsewhere is repeated there
    // through onGui.
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTestKey(hwnd, vk, ch, fs); });
    int key = 0;
    // Both numberings run on without gaps from F1 to F24, so the distance carries over: VK_F1 + 4
    // becomes Qt::Key_F5.
    if (vk >= VK_F1 && vk <= VK_F24) key = Qt::Key_F1 + (vk - VK_F1);
    for (const QtKey& k : kKeys)
        if (k.vk == vk) key = k.key;
    QString text;
    if (ch != 0) {
        char c = static_cast<char>(ch);
        text = toQt(&c, 1);
        // Qt names a letter key by its capital, so 'a' gives 0x41, Qt::Key_A. A key already found
        // from vk takes precedence over the character.
        if (key == 0) key = text[0].toUpper().unicode();
    }
    Qt::KeyboardModifiers mods = modifiersOf(fs);
    // With Control or Alt held the key carries no character. Enter and Space get their text after
    // this step and so keep it under every modifier.
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) text.clear();
    if (vk == VK_NEWLINE || vk == VK_ENTER) text = QStringLiteral("\r");
    if (vk == VK_SPACE) text = QStringLiteral(" ");
    return deliverKey(hwnd, key, hostKeyOfQtKey(key), text, mods, (fs & KC_PREVDOWN) != 0);
}

BOOL WinTestHostKey(HWND hwnd, ULONG keycode, USHORT fs) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTestHostKey(hwnd, keycode, fs); });
    int key = qtKeyOfHostKey(keycode);
    // 0 is the mark for a code the key table does not have; nothing is delivered then.
    if (key == 0) return FALSE;
    Qt::KeyboardModifiers mods = modifiersOf(fs);
    // Qt's key values for printable ASCII are the characters themselves, with letters as capitals.
    // Without KC_SHIFT a letter is moved to lower case by adding 32: Qt::Key_A, 65, gives 97, 'a'.
    QString text;
    if (key >= 0x20 && key < 0x7F && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        text = QChar(key >= 'A' && key <= 'Z' && !(fs & KC_SHIFT) ? key + 32 : key);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
    if (key == Qt::Key_Tab) text = QStringLiteral("\t");
    if (key == Qt::Key_Escape) text = QString(QChar(27));
    if (key == Qt::Key_Backspace) text = QString(QChar(8));
    // Compares the host code, not the Qt key, with that of keypad Enter, and marks the event as
    // coming from the keypad.
    if (keycode == hostKeyOfQtKey(Qt::Key_Enter)) mods |= Qt::KeypadModifier;
    return deliverKey(hwnd, key, keycode, text, mods, (fs & KC_PREVDOWN) != 0);
}

BOOL WinTestMouse(HWND hwnd, ULONG msg, LONG x, LONG y) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTestMouse(hwnd, msg, x, y); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return FALSE;
    QWidget* q = w->widget;
    // The event needs a position in the widget's own Qt coordinates; the global one is derived
    // from it below.
    QPointF local(toQtPel(q, x, y));
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg) {
        case WM_BUTTON1DOWN:
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
            break;
        case WM_BUTTON1UP:
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
            break;
        case WM_BUTTON1DBLCLK:
            type = QEvent::MouseButtonDblClick;
            button = Qt::LeftButton;
            break;
        case WM_BUTTON2DOWN:
            type = QEvent::MouseButtonPress;
            button = Qt::RightButton;
            break;
        case WM_BUTTON2UP:
            type = QEvent::MouseButtonRelease;
            button = Qt::RightButton;
            break;
        case WM_BUTTON2DBLCLK:
            type = QEvent::MouseButtonDblClick;
            button = Qt::RightButton;
            break;
        case WM_MOUSEMOVE:
            break;
        default:
            return FALSE;
    }
    // Qt's buttons are the state after the event: a press includes its own button, a release
    // leaves none. A move has no button either, so it does not look like a drag.
    Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, q->mapToGlobal(local), button, buttons, Qt::NoModifier);
    // Sent straight to hwnd's widget; no child under the point is looked for.
    QApplication::sendEvent(q, &e);
    return TRUE;
}

BOOL WinTestWindowSystemChange(HWND hwndFrame, ULONG fl, LONG cx, LONG cy) {
    if (awayFromGui())
        return onGui(FALSE, [&] { return WinTestWindowSystemChange(hwndFrame, fl, cx, cy); });
    Window* w = lookup(hwndFrame);
    if (w == nullptr || w->kind != Kind::Frame || !w->widget) return FALSE;
    QWidget* q = w->widget;
    if (fl & SWP_SIZE) {
        // cx and cy include the decoration but resize() does not. If the frame is 8 pels wider
        // than its widget, a cx of 300 makes the widget 292 wide; the result is kept at 1 or more.
        QSize deco = q->frameGeometry().size() - q->size();
        q->resize(std::max(1, int(cx) - deco.width()), std::max(1, int(cy) - deco.height()));
    }
    // Both bits are cleared first so that minimizing replaces maximizing and the other way round;
    // other states, such as full screen, are kept. This cleared state is also what SWP_RESTORE
    // sets.
    Qt::WindowStates state = q->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (fl & SWP_MINIMIZE) q->setWindowState(state | Qt::WindowMinimized);
    if (fl & SWP_MAXIMIZE) q->setWindowState(state | Qt::WindowMaximized);
    if (fl & SWP_RESTORE) q->setWindowState(state);
    return TRUE;
}

void WinTestProcessEvents() {
    // Handling events can post new ones, so several rounds are run; the fixed number keeps the
    // call from going on forever. Deferred deletions are sent explicitly because processEvents()
    // alone may leave them waiting for an outer event loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

BOOL WinTestPumpUntil(HAB hab, const std::function<bool()>& done, ULONG timeoutMs, BOOL* quit) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so a timeout of 0 still succeeds when it
    // already holds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return FALSE;
        WinTestProcessEvents();
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
            // WM_QUIT is not dispatched, and messages behind it stay in the queue. done() is asked
            // once more, as messages handled just before may have fulfilled it.
            if (q.msg == WM_QUIT) {
                if (quit != nullptr) *quit = TRUE;
                return done() ? TRUE : FALSE;
            }
            WinDispatchMsg(hab, &q);
        }
        // The short sleep keeps the wait from using a whole processor and lets other threads bring
        // the condition about.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return TRUE;
}

BOOL WinTestRenderToFile(HWND hwnd, PCSZ path) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinTestRenderToFile(hwnd, path); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget || path == nullptr) return FALSE;
    // The format is fixed to PNG whatever the path's extension. A file that cannot be written
    // gives FALSE.
    return w->widget->grab().save(QString::fromLocal8Bit(path), "PNG") ? TRUE : FALSE;
}

LONG WinTestQueryPel(HWND hwnd, LONG x, LONG y) {
    if (awayFromGui()) return onGui<LONG>(-1, [&] { return WinTestQueryPel(hwnd, x, y); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget) return -1;
    QImage image = w->widget->grab().toImage();
    // flipRow turns the window's y into a row of the image; the range is checked afterwards
    // because pixel() needs a position inside the image.
    int qy = flipRow(image.height(), y);
    if (x < 0 || qy < 0 || x >= image.width() || qy >= image.height()) return -1;
    // Masking off the alpha byte leaves 0 to 0xFFFFFF, so no colour can be mistaken for the -1 of
    // a failure.
    return static_cast<LONG>(image.pixel(x, qy) & 0xFFFFFF);
}

ULONG WinTestQueryShownPels(HWND hwnd, LONG* pels, ULONG count) {
    if (awayFromGui())
        return onGui<ULONG>(0, [&] { return WinTestQueryShownPels(hwnd, pels, count); });
    Window* w = lookup(hwnd);
    if (w == nullptr || !w->widget || pels == nullptr || !w->widget->isVisible()) return 0;
    QWidget* q = w->widget;
    QWidget* top = q->window();
    QScreen* screen = top->screen();
    if (screen == nullptr) return 0;
    // The grab is made through the top-level window's native id, so the widget's place inside that
    // window is needed to cut out its part.
    QPoint at = q->mapTo(top, QPoint(0, 0));
    QImage image =
        screen->grabWindow(top->winId(), at.x(), at.y(), q->width(), q->height()).toImage();
    ULONG n = 0;
    // Once count pels are stored the inner loop ends at once for each remaining row, so pels is
    // not written past count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() && n < count; ++x)
            pels[n++] = static_cast<LONG>(image.pixel(x, y) & 0xFFFFFF);
    return n;
}
