// Translation of Qt key events to the fields of WM_CHAR: KC_* flags, the
// character in the code page, the VK_* virtual key and the scan code.
// Dead keys give KC_DEADKEY; the character that follows a dead key gives
// KC_COMPOSITE when it combined, KC_INVALIDCOMP when it did not.
#include <QApplication>
#include <QKeyEvent>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

struct VkRow {
    int qt;
    USHORT vk;
};

constexpr VkRow kVirtualKeys[] = {
    {Qt::Key_Backspace, VK_BACKSPACE},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_BACKTAB},
    {Qt::Key_Return, VK_NEWLINE},
    {Qt::Key_Enter, VK_ENTER},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CTRL},
    {Qt::Key_Alt, VK_ALT},
    {Qt::Key_AltGr, VK_ALTGRAF},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPSLOCK},
    {Qt::Key_Escape, VK_ESC},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PAGEUP},
    {Qt::Key_PageDown, VK_PAGEDOWN},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_PRINTSCRN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_ScrollLock, VK_SCRLLOCK},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_SysReq, VK_SYSRQ},
    {Qt::Key_Cancel, VK_BREAK},
};

bool gAfterDeadKey = false;

bool isDeadKey(int key) {
    return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
}

}  // namespace

USHORT keyboardFlags() {
    Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
    USHORT fs = 0;
    if (m & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (m & Qt::ControlModifier) fs |= KC_CTRL;
    if (m & Qt::AltModifier) fs |= KC_ALT;
    return fs;
}

KeyInfo translateKey(const QKeyEvent& e, bool up) {
    KeyInfo k;
    int key = e.key();
    Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier) k.fs |= KC_SHIFT;
    if (m & Qt::ControlModifier) k.fs |= KC_CTRL;
    if (m & Qt::AltModifier) k.fs |= KC_ALT;
    if (up) k.fs |= KC_KEYUP;
    if (e.isAutoRepeat()) k.fs |= KC_PREVDOWN;
    k.repeat = static_cast<UCHAR>(std::max(1, e.count()));
    quint32 native = e.nativeScanCode();
    if (native > 8 && native < 264) {  // X keycodes are scan codes + 8
        k.scan = static_cast<UCHAR>(native - 8);
        k.fs |= KC_SCANCODE;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        k.vk = static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    for (const VkRow& r : kVirtualKeys)
        if (r.qt == key) k.vk = r.vk;
    if (key == Qt::Key_Tab && (m & Qt::ShiftModifier)) k.vk = VK_BACKTAB;
    if (k.vk != 0) k.fs |= KC_VIRTUALKEY;

    if (isDeadKey(key)) {
        k.fs |= KC_DEADKEY;
        if (!up) gAfterDeadKey = true;
        QString t = e.text();
        if (!t.isEmpty()) {
            k.ch = static_cast<UCHAR>(fromQt(t.left(1))[0]);
            k.fs |= KC_CHAR;
        }
        return k;
    }
    QString text = e.text();
    bool control = !text.isEmpty() && text[0].unicode() < 0x20 && key != Qt::Key_Return &&
                   key != Qt::Key_Enter && key != Qt::Key_Tab && key != Qt::Key_Backspace &&
                   key != Qt::Key_Escape;
    if (!text.isEmpty() && !control) {
        std::string b = fromQt(text.left(1));
        k.ch = static_cast<UCHAR>(b[0]);
        k.fs |= KC_CHAR;
        if (gAfterDeadKey && !up) {
            k.fs |= text.size() == 1 && text[0].decompositionTag() != QChar::NoDecomposition
                        ? KC_COMPOSITE
                        : KC_INVALIDCOMP;
            gAfterDeadKey = false;
        }
        if (b[0] == '?' && text[0] != QLatin1Char('?')) k.fs |= KC_INVALIDCHAR;
    } else if (key >= 0x20 && key < 0x7F) {
        // Ctrl and Alt combinations: the key's own character.
        k.ch = static_cast<UCHAR>(key >= 'A' && key <= 'Z' && !(m & Qt::ShiftModifier) ? key + 32
                                                                                       : key);
        k.fs |= KC_CHAR;
    }
    if (k.vk == VK_NEWLINE || k.vk == VK_ENTER) {
        k.ch = '\r';
        k.fs |= KC_CHAR;
    }
    return k;
}

}  // namespace winimpl
