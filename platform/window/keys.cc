// Translation of Qt key events to the fields of WM_CHAR: KC_* flags, the
// character in the code page, the VK_* virtual key and the scan code.
// Dead keys give KC_DEADKEY; the character that follows a dead key gives
// KC_COMPOSITE when it combined, KC_INVALIDCOMP when it did not. Scan codes
// come from the host's key code (X11 and Wayland both report the XKB code,
// the Linux input code + 8) through one table into the platform's numbering.
#include <QApplication>
#include <QKeyEvent>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

/// One key: its Linux input code, the platform's scan code (0: none) and the
/// Qt key it gives on a US layout with NumLock off.
struct KeyRow {
    quint32 input;
    UCHAR scan;
    int qt;
    bool pad = false;  // a keypad key that repeats a key of its own
};

// Searches run from the top in both directions, so order matters where a Qt key occurs twice:
// Qt::Key_Shift stands at inputs 42 and 54, and hostKeyOfQtKey answers with the first, 42 + 8 =
// 50. A keypad row that shares its Qt key with a main key needs pad set; otherwise it could win by
// coming first, as Home's does (71 before 102).
constexpr KeyRow kKeyTable[] = {
    {1, SCAN_ESC, Qt::Key_Escape},
    {2, SCAN_1, Qt::Key_1},
    {3, SCAN_1 + 1, Qt::Key_2},
    {4, SCAN_1 + 2, Qt::Key_3},
    {5, SCAN_1 + 3, Qt::Key_4},
    {6, SCAN_1 + 4, Qt::Key_5},
    {7, SCAN_1 + 5, Qt::Key_6},
    {8, SCAN_1 + 6, Qt::Key_7},
    {9, SCAN_1 + 7, Qt::Key_8},
    {10, SCAN_1 + 8, Qt::Key_9},
    {11, SCAN_0, Qt::Key_0},
    {12, SCAN_MINUS, Qt::Key_Minus},
    {13, SCAN_EQUAL, Qt::Key_Equal},
    {14, SCAN_BACKSPACE, Qt::Key_Backspace},
    {15, SCAN_TAB, Qt::Key_Tab},
    {16, SCAN_Q, Qt::Key_Q},
    {17, SCAN_W, Qt::Key_W},
    {18, SCAN_E, Qt::Key_E},
    {19, SCAN_R, Qt::Key_R},
    {20, SCAN_T, Qt::Key_T},
    {21, SCAN_Y, Qt::Key_Y},
    {22, SCAN_U, Qt::Key_U},
    {23, SCAN_I, Qt::Key_I},
    {24, SCAN_O, Qt::Key_O},
    {25, SCAN_P, Qt::Key_P},
    {26, SCAN_BRACKETLEFT, Qt::Key_BracketLeft},
    {27, SCAN_BRACKETRIGHT, Qt::Key_BracketRight},
    {28, SCAN_NEWLINE, Qt::Key_Return},
    {29, SCAN_CTRL, Qt::Key_Control},
    {30, SCAN_A, Qt::Key_A},
    {31, SCAN_S, Qt::Key_S},
    {32, SCAN_D, Qt::Key_D},
    {33, SCAN_F, Qt::Key_F},
    {34, SCAN_G, Qt::Key_G},
    {35, SCAN_H, Qt::Key_H},
    {36, SCAN_J, Qt::Key_J},
    {37, SCAN_K, Qt::Key_K},
    {38, SCAN_L, Qt::Key_L},
    {39, SCAN_SEMICOLON, Qt::Key_Semicolon},
    {40, SCAN_QUOTE, Qt::Key_Apostrophe},
    {41, SCAN_GRAVE, Qt::Key_QuoteLeft},
    {42, SCAN_SHIFT, Qt::Key_Shift},
    {43, SCAN_BACKSLASH, Qt::Key_Backslash},
    {44, SCAN_Z, Qt::Key_Z},
    {45, SCAN_X, Qt::Key_X},
    {46, SCAN_C, Qt::Key_C},
    {47, SCAN_V, Qt::Key_V},
    {48, SCAN_B, Qt::Key_B},
    {49, SCAN_N, Qt::Key_N},
    {50, SCAN_M, Qt::Key_M},
    {51, SCAN_COMMA, Qt::Key_Comma},
    {52, SCAN_PERIOD, Qt::Key_Period},
    {53, SCAN_SLASH, Qt::Key_Slash},
    {54, SCAN_RIGHTSHIFT, Qt::Key_Shift},
    {55, SCAN_PADASTERISK, Qt::Key_Asterisk, true},
    {56, SCAN_ALT, Qt::Key_Alt},
    {57, SCAN_SPACE, Qt::Key_Space},
    {58, SCAN_CAPSLOCK, Qt::Key_CapsLock},
    {59, SCAN_F1, Qt::Key_F1},
    {60, SCAN_F1 + 1, Qt::Key_F2},
    {61, SCAN_F1 + 2, Qt::Key_F3},
    {62, SCAN_F1 + 3, Qt::Key_F4},
    {63, SCAN_F1 + 4, Qt::Key_F5},
    {64, SCAN_F1 + 5, Qt::Key_F6},
    {65, SCAN_F1 + 6, Qt::Key_F7},
    {66, SCAN_F1 + 7, Qt::Key_F8},
    {67, SCAN_F1 + 8, Qt::Key_F9},
    {68, SCAN_F10, Qt::Key_F10},
    {69, SCAN_NUMLOCK, Qt::Key_NumLock},
    {70, SCAN_SCRLLOCK, Qt::Key_ScrollLock},
    {71, SCAN_PAD7, Qt::Key_Home, true},
    {72, SCAN_PAD8, Qt::Key_Up, true},
    {73, SCAN_PAD9, Qt::Key_PageUp, true},
    {74, SCAN_PADMINUS, Qt::Key_Minus, true},
    {75, SCAN_PAD4, Qt::Key_Left, true},
    {76, SCAN_PAD5, Qt::Key_Clear, true},
    {77, SCAN_PAD6, Qt::Key_Right, true},
    {78, SCAN_PADPLUS, Qt::Key_Plus, true},
    {79, SCAN_PAD1, Qt::Key_End, true},
    {80, SCAN_PAD2, Qt::Key_Down, true},
    {81, SCAN_PAD3, Qt::Key_PageDown, true},
    {82, SCAN_PAD0, Qt::Key_Insert, true},
    {83, SCAN_PADPERIOD, Qt::Key_Delete, true},
    {86, SCAN_EXTRA, Qt::Key_Less},
    {87, SCAN_F11, Qt::Key_F11},
    {88, SCAN_F12, Qt::Key_F12},
    {96, SCAN_ENTER, Qt::Key_Enter},
    {97, SCAN_RIGHTCTRL, Qt::Key_Control},
    {98, SCAN_PADSLASH, Qt::Key_Slash, true},
    {99, SCAN_PRINTSCRN, Qt::Key_Print},
    {100, SCAN_RIGHTALT, Qt::Key_AltGr},
    {102, SCAN_HOME, Qt::Key_Home},
    {103, SCAN_UP, Qt::Key_Up},
    {104, SCAN_PAGEUP, Qt::Key_PageUp},
    {105, SCAN_LEFT, Qt::Key_Left},
    {106, SCAN_RIGHT, Qt::Key_Right},
    {107, SCAN_END, Qt::Key_End},
    {108, SCAN_DOWN, Qt::Key_Down},
    {109, SCAN_PAGEDOWN, Qt::Key_PageDown},
    {110, SCAN_INSERT, Qt::Key_Insert},
    {111, SCAN_DELETE, Qt::Key_Delete},
    {119, SCAN_PAUSE, Qt::Key_Pause},
    {125, SCAN_LEFTSYSTEM, Qt::Key_Meta},
    {126, SCAN_RIGHTSYSTEM, Qt::Key_Meta},
    {127, SCAN_MENU, Qt::Key_Menu},
    {183, 0, Qt::Key_F13},
    {184, 0, Qt::Key_F14},
    {185, 0, Qt::Key_F15},
    {186, 0, Qt::Key_F16},
    {187, 0, Qt::Key_F17},
    {188, 0, Qt::Key_F18},
    {189, 0, Qt::Key_F19},
    {190, 0, Qt::Key_F20},
    {191, 0, Qt::Key_F21},
    {192, 0, Qt::Key_F22},
    {193, 0, Qt::Key_F23},
    {194, 0, Qt::Key_F24},
};

constexpr quint32 kXkbOffset = 8;  // XKB key codes are the input codes + 8

// Linear search by input code; nullptr means the table has no such key. Key code 38, for instance,
// is input 30, the A row.
const KeyRow* rowOfHostKey(quint32 keycode) {
    // The subtraction below is unsigned, so a code under 8 would wrap round to a huge number
    // rather than go negative.
    if (keycode < kXkbOffset) return nullptr;
    for (const KeyRow& r : kKeyTable)
        if (r.input == keycode - kXkbOffset) return &r;
    return nullptr;
}

struct VkRow {
    int qt;
    USHORT vk;
};

// F1 to F24 are not listed because translateKey computes them. A key found in neither place leaves
// vk at 0, which also leaves KC_VIRTUALKEY off.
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

// Carries state from one translateKey call to the next: a dead key's press sets it, and the next
// press whose text is used as the character clears it. Presses without text, such as Shift, leave
// it set, so a dead key followed by a shifted letter still counts as a pair.
bool gAfterDeadKey = false;

// Relies on Qt numbering its dead keys as one block; both ends are included.
bool isDeadKey(int key) {
    return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
}

}  // namespace

// 0 covers two cases: a code without a row, and a row such as F13 (key code 191) that has no scan
// code.
UCHAR scanOfHostKey(quint32 keycode) {
    const KeyRow* r = rowOfHostKey(keycode);
    return r != nullptr ? r->scan : 0;
}

// The result names the key by its place on a US layout, whatever layout is active, since only the
// key code goes in.
int qtKeyOfHostKey(quint32 keycode) {
    const KeyRow* r = rowOfHostKey(keycode);
    return r != nullptr ? r->qt : 0;
}

// The smallest code a row can give is 1 + 8 = 9, so 0 is free to mean no key. Skipping pad rows
// makes Qt::Key_Home give 102 + 8 = 110 and not the keypad's 79.
quint32 hostKeyOfQtKey(int qtKey) {
    for (const KeyRow& r : kKeyTable)
        if (r.qt == qtKey && !r.pad) return r.input + kXkbOffset;
    return 0;
}

// Takes the modifiers from Qt's application state, so it needs no key event; translateKey reads
// them from its event instead.
USHORT keyboardFlags() {
    Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
    USHORT fs = 0;
    if (m & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (m & Qt::ControlModifier) fs |= KC_CTRL;
    if (m & Qt::AltModifier) fs |= KC_ALT;
    return fs;
}

// Works in dependent steps: modifiers, scan code, virtual key, then character. KC_SCANCODE,
// KC_VIRTUALKEY and KC_CHAR say which fields hold something, and translateAccel tests them before
// comparing. A press may change gAfterDeadKey, so translating one has a side effect.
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
    // A row with scan code 0 is treated like a missing row, so KC_SCANCODE never accompanies an
    // empty scan field.
    if (const KeyRow* r = rowOfHostKey(e.nativeScanCode()); r != nullptr && r->scan != 0) {
        k.scan = r->scan;
        k.fs |= KC_SCANCODE;
    }
    // A shift key's own press counts itself held (its release no longer).
    USHORT self = key == Qt::Key_Shift     ? KC_SHIFT
                  : key == Qt::Key_Control ? KC_CTRL
                  : key == Qt::Key_Alt     ? KC_ALT
                                           : 0;
    // Pressing Control alone thus gives KC_CTRL even if the event's modifiers lack it, and its
    // release drops the bit even if they still have it. For other keys self is 0 and fs stays as
    // it was.
    k.fs = static_cast<USHORT>(up ? (k.fs & ~self) : (k.fs | self));
    // Counts up from VK_F1, so F5 becomes VK_F1 + 4; this needs the VK_F codes to be consecutive,
    // as Qt's are.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        k.vk = static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    for (const VkRow& r : kVirtualKeys)
        if (r.qt == key) k.vk = r.vk;
    // Must follow the table loop, which has just set VK_TAB for this key. When Qt reports
    // Qt::Key_Backtab instead, the table alone gives the same result.
    if (key == Qt::Key_Tab && (m & Qt::ShiftModifier)) k.vk = VK_BACKTAB;
    if (k.vk != 0) k.fs |= KC_VIRTUALKEY;

    if (isDeadKey(key)) {
        k.fs |= KC_DEADKEY;
        // The release must not set this: in fast typing it can come after the next character's
        // press, which has already used up the flag.
        if (!up) gAfterDeadKey = true;
        QString t = e.text();
        if (!t.isEmpty()) {
            k.ch = static_cast<UCHAR>(fromQt(t.left(1))[0]);
            k.fs |= KC_CHAR;
        }
        // Leaves before the character step, which would take the dead key's own text for the
        // character that follows it and clear gAfterDeadKey at once.
        return k;
    }
    QString text = e.text();
    // Ctrl+A arrives with the text 0x01. That counts as control, so the branch further down uses
    // the key itself: 65, plus 32 without Shift, gives 'a'. The excluded keys have genuine control
    // characters as their text and keep them.
    bool control = !text.isEmpty() && text[0].unicode() < 0x20 && key != Qt::Key_Return &&
                   key != Qt::Key_Enter && key != Qt::Key_Tab && key != Qt::Key_Backspace &&
                   key != Qt::Key_Escape;
    if (!text.isEmpty() && !control) {
        std::string b = fromQt(text.left(1));
        k.ch = static_cast<UCHAR>(b[0]);
        k.fs |= KC_CHAR;
        // A combined character such as é has a Unicode decomposition and gives KC_COMPOSITE; a
        // plain x has none and gives KC_INVALIDCOMP.
        if (gAfterDeadKey && !up) {
            k.fs |= text.size() == 1 && text[0].decompositionTag() != QChar::NoDecomposition
                        ? KC_COMPOSITE
                        : KC_INVALIDCOMP;
            gAfterDeadKey = false;
        }
        // A '?' that was not typed as one is taken as the code page's substitute for a character
        // it lacks. KC_CHAR stays set beside KC_INVALIDCHAR.
        if (b[0] == '?' && text[0] != QLatin1Char('?')) k.fs |= KC_INVALIDCHAR;
    } else if (key >= 0x20 && key < 0x7F) {
        // Ctrl and Alt combinations: the key's own character.
        k.ch = static_cast<UCHAR>(key >= 'A' && key <= 'Z' && !(m & Qt::ShiftModifier) ? key + 32
                                                                                       : key);
        k.fs |= KC_CHAR;
    }
    // Forces a carriage return for both keys, whatever text the event carried, on press and
    // release alike.
    if (k.vk == VK_NEWLINE || k.vk == VK_ENTER) {
        k.ch = '\r';
        k.fs |= KC_CHAR;
    }
    return k;
}

}  // namespace winimpl
