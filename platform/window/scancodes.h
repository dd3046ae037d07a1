// Scan codes of WM_CHAR (the high byte of mp1, with KC_SCANCODE) in the
// platform's keyboard numbering: the keys of the typewriter block, the
// function keys F1 to F12 and the numeric keypad have their keyboard's own
// codes; the keys of the extended keyboard that repeat a keypad key (the
// separate cursor and editing keys, keypad Enter and "/", right Control and
// Alt) and the keys it added (Print Screen, Pause, the system keys) have
// codes of their own from 0x5A up. The function keys F13 to F24 have no scan
// code: their messages carry the virtual key only.
#pragma once

#include "platform/kernel/types.h"

constexpr UCHAR SCAN_ESC = 0x01;
constexpr UCHAR SCAN_1 = 0x02;  ///< SCAN_1 + n - 1 is the digit n (1 to 9); SCAN_0 follows 9
constexpr UCHAR SCAN_0 = 0x0B;
constexpr UCHAR SCAN_MINUS = 0x0C;
constexpr UCHAR SCAN_EQUAL = 0x0D;
constexpr UCHAR SCAN_BACKSPACE = 0x0E;
constexpr UCHAR SCAN_TAB = 0x0F;
constexpr UCHAR SCAN_Q = 0x10;
constexpr UCHAR SCAN_W = 0x11;
constexpr UCHAR SCAN_E = 0x12;
constexpr UCHAR SCAN_R = 0x13;
constexpr UCHAR SCAN_T = 0x14;
constexpr UCHAR SCAN_Y = 0x15;
constexpr UCHAR SCAN_U = 0x16;
constexpr UCHAR SCAN_I = 0x17;
constexpr UCHAR SCAN_O = 0x18;
constexpr UCHAR SCAN_P = 0x19;
constexpr UCHAR SCAN_BRACKETLEFT = 0x1A;
constexpr UCHAR SCAN_BRACKETRIGHT = 0x1B;
constexpr UCHAR SCAN_NEWLINE = 0x1C;  ///< the main Enter key
constexpr UCHAR SCAN_CTRL = 0x1D;     ///< left Control
constexpr UCHAR SCAN_A = 0x1E;
constexpr UCHAR SCAN_S = 0x1F;
constexpr UCHAR SCAN_D = 0x20;
constexpr UCHAR SCAN_F = 0x21;
constexpr UCHAR SCAN_G = 0x22;
constexpr UCHAR SCAN_H = 0x23;
constexpr UCHAR SCAN_J = 0x24;
constexpr UCHAR SCAN_K = 0x25;
constexpr UCHAR SCAN_L = 0x26;
constexpr UCHAR SCAN_SEMICOLON = 0x27;
constexpr UCHAR SCAN_QUOTE = 0x28;
constexpr UCHAR SCAN_GRAVE = 0x29;
constexpr UCHAR SCAN_SHIFT = 0x2A;  ///< left Shift
constexpr UCHAR SCAN_BACKSLASH = 0x2B;
constexpr UCHAR SCAN_Z = 0x2C;
constexpr UCHAR SCAN_X = 0x2D;
constexpr UCHAR SCAN_C = 0x2E;
constexpr UCHAR SCAN_V = 0x2F;
constexpr UCHAR SCAN_B = 0x30;
constexpr UCHAR SCAN_N = 0x31;
constexpr UCHAR SCAN_M = 0x32;
constexpr UCHAR SCAN_COMMA = 0x33;
constexpr UCHAR SCAN_PERIOD = 0x34;
constexpr UCHAR SCAN_SLASH = 0x35;
constexpr UCHAR SCAN_RIGHTSHIFT = 0x36;
constexpr UCHAR SCAN_PADASTERISK = 0x37;
constexpr UCHAR SCAN_ALT = 0x38;  ///< left Alt
constexpr UCHAR SCAN_SPACE = 0x39;
constexpr UCHAR SCAN_CAPSLOCK = 0x3A;
constexpr UCHAR SCAN_F1 = 0x3B;  ///< SCAN_F1 + n - 1 is Fn up to F10
constexpr UCHAR SCAN_F10 = 0x44;
constexpr UCHAR SCAN_NUMLOCK = 0x45;
constexpr UCHAR SCAN_SCRLLOCK = 0x46;
constexpr UCHAR SCAN_PAD7 = 0x47;  ///< keypad 7 and Home
constexpr UCHAR SCAN_PAD8 = 0x48;
constexpr UCHAR SCAN_PAD9 = 0x49;
constexpr UCHAR SCAN_PADMINUS = 0x4A;
constexpr UCHAR SCAN_PAD4 = 0x4B;
constexpr UCHAR SCAN_PAD5 = 0x4C;
constexpr UCHAR SCAN_PAD6 = 0x4D;
constexpr UCHAR SCAN_PADPLUS = 0x4E;
constexpr UCHAR SCAN_PAD1 = 0x4F;
constexpr UCHAR SCAN_PAD2 = 0x50;
constexpr UCHAR SCAN_PAD3 = 0x51;
constexpr UCHAR SCAN_PAD0 = 0x52;
constexpr UCHAR SCAN_PADPERIOD = 0x53;
constexpr UCHAR SCAN_EXTRA = 0x56;  ///< the key beside left Shift on 102-key keyboards
constexpr UCHAR SCAN_F11 = 0x57;
constexpr UCHAR SCAN_F12 = 0x58;
constexpr UCHAR SCAN_ENTER = 0x5A;  ///< keypad Enter
constexpr UCHAR SCAN_RIGHTCTRL = 0x5B;
constexpr UCHAR SCAN_PADSLASH = 0x5C;
constexpr UCHAR SCAN_PRINTSCRN = 0x5D;
constexpr UCHAR SCAN_RIGHTALT = 0x5E;
constexpr UCHAR SCAN_PAUSE = 0x5F;
constexpr UCHAR SCAN_HOME = 0x60;
constexpr UCHAR SCAN_UP = 0x61;
constexpr UCHAR SCAN_PAGEUP = 0x62;
constexpr UCHAR SCAN_LEFT = 0x63;
constexpr UCHAR SCAN_RIGHT = 0x64;
constexpr UCHAR SCAN_END = 0x65;
constexpr UCHAR SCAN_DOWN = 0x66;
constexpr UCHAR SCAN_PAGEDOWN = 0x67;
constexpr UCHAR SCAN_INSERT = 0x68;
constexpr UCHAR SCAN_DELETE = 0x69;
constexpr UCHAR SCAN_MENU = 0x7C;
constexpr UCHAR SCAN_LEFTSYSTEM = 0x7E;   ///< the left system ("Windows") key
constexpr UCHAR SCAN_RIGHTSYSTEM = 0x7F;  ///< the right system key
