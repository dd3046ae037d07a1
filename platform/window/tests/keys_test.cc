// The key table: host key codes become WM_CHAR with the platform's scan
// codes, virtual keys and characters, for every key the emulations' key
// tables name.
#include <vector>

#include "platform/window/tests/harness.h"

namespace {

// One WM_CHAR as KeyClient took it apart: the flags are the low half of mp1, the scan code its top
// byte, and the character and virtual key the low and high halves of mp2.
struct Char {
    USHORT fs;
    UCHAR scan;
    UCHAR ch;
    USHORT vk;
};
// Filled by KeyClient and shared by the tests here. Each case clears it before sending its key, so
// index 0 is that key's press and, where a release follows, index 1 is the release.
std::vector<Char> gChars;

MRESULT EXPENTRY KeyClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        // The cast keeps the low byte of the character's half of mp2, which is enough for the
        // one-byte characters the tables expect.
        gChars.push_back({SHORT1FROMMP(mp1), CHAR4FROMMP(mp1),
                          static_cast<UCHAR>(SHORT1FROMMP(mp2)), SHORT2FROMMP(mp2)});
        // TRUE reports the key as handled, and WinDefWindowProc is not called for it, so recording
        // a key sets off no default processing.
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A shown frame whose client records keys, made anew for each test. An ASSERT that fails returns
// from the test body, and the destructor still destroys the frame then.
struct KeyFrame {
    HWND frame = 0;
    HWND client = 0;
    KeyFrame() {
        // The class has to exist before WinCreateStdWindow names it for the client.
        WinRegisterClass(TestAnchor(), "KeyClient", KeyClient, 0, 4);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "KeyClient", "Keys", 0, 0, 1, &client);
        WinSetWindowPos(frame, 0, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        // Focus is set once the frame is shown, and pending events are worked off before the
        // constructor ends, so a test starts with its window settled.
        WinSetFocus(HWND_DESKTOP, client);
        WinTestProcessEvents();
    }
    ~KeyFrame() { WinDestroyWindow(frame); }
};

constexpr ULONG kXkb = 8;  // the host's key codes: Linux input codes + 8

// Sends each row's key to the client and compares the recorded press with the row. Rows are
// independent, but a failed ASSERT ends the whole table while a failed EXPECT lets the following
// rows run.
TEST(ScanCodes, HostKeysGiveThePlatformsScanCodesVirtualKeysAndCharacters) {
    KeyFrame f;
    struct Row {
        ULONG input;  // Linux input code of the key
        USHORT fs;    // shift keys held
        UCHAR scan;
        USHORT vk;
        UCHAR ch;
        USHORT flags;  // flags that must be set besides KC_SCANCODE
    } rows[] = {
        // The emulations' virtual keys.
        {14, 0, SCAN_BACKSPACE, VK_BACKSPACE, 8, KC_VIRTUALKEY | KC_CHAR},
        {15, 0, SCAN_TAB, VK_TAB, '\t', KC_VIRTUALKEY | KC_CHAR},
        {15, KC_SHIFT, SCAN_TAB, VK_BACKTAB, '\t', KC_VIRTUALKEY | KC_SHIFT},
        {28, 0, SCAN_NEWLINE, VK_NEWLINE, '\r', KC_VIRTUALKEY | KC_CHAR},
        {28, KC_CTRL, SCAN_NEWLINE, VK_NEWLINE, '\r', KC_VIRTUALKEY | KC_CTRL},
        {96, 0, SCAN_ENTER, VK_ENTER, '\r', KC_VIRTUALKEY | KC_CHAR},
        {119, 0, SCAN_PAUSE, VK_PAUSE, 0, KC_VIRTUALKEY},
        {102, 0, SCAN_HOME, VK_HOME, 0, KC_VIRTUALKEY},
        {102, KC_ALT, SCAN_HOME, VK_HOME, 0, KC_VIRTUALKEY | KC_ALT},
        {107, 0, SCAN_END, VK_END, 0, KC_VIRTUALKEY},
        {105, 0, SCAN_LEFT, VK_LEFT, 0, KC_VIRTUALKEY},
        {103, 0, SCAN_UP, VK_UP, 0, KC_VIRTUALKEY},
        {106, 0, SCAN_RIGHT, VK_RIGHT, 0, KC_VIRTUALKEY},
        {108, 0, SCAN_DOWN, VK_DOWN, 0, KC_VIRTUALKEY},
        {1, 0, SCAN_ESC, VK_ESC, 27, KC_VIRTUALKEY | KC_CHAR},
        {57, 0, SCAN_SPACE, VK_SPACE, ' ', KC_VIRTUALKEY | KC_CHAR},
        {110, 0, SCAN_INSERT, VK_INSERT, 0, KC_VIRTUALKEY},
        {110, KC_ALT, SCAN_INSERT, VK_INSERT, 0, KC_VIRTUALKEY | KC_ALT},
        {111, 0, SCAN_DELETE, VK_DELETE, 0, KC_VIRTUALKEY},
        {99, 0, SCAN_PRINTSCRN, VK_PRINTSCRN, 0, KC_VIRTUALKEY},
        {59, 0, SCAN_F1, VK_F1, 0, KC_VIRTUALKEY},
        {59, KC_SHIFT, SCAN_F1, VK_F1, 0, KC_VIRTUALKEY | KC_SHIFT},
        {59, KC_CTRL, SCAN_F1, VK_F1, 0, KC_VIRTUALKEY | KC_CTRL},
        {60, KC_SHIFT, SCAN_F1 + 1, VK_F2, 0, KC_VIRTUALKEY | KC_SHIFT},
        {60, KC_CTRL, SCAN_F1 + 1, VK_F2, 0, KC_VIRTUALKEY | KC_CTRL},
        {63, KC_ALT, SCAN_F1 + 4, VK_F5, 0, KC_VIRTUALKEY | KC_ALT},
        {68, 0, SCAN_F10, VK_F10, 0, KC_VIRTUALKEY},
        {87, 0, SCAN_F11, VK_F11, 0, KC_VIRTUALKEY},
        {88, 0, SCAN_F12, VK_F12, 0, KC_VIRTUALKEY},
        // The Control keys: the right one has a code of its own.
        {97, KC_CTRL, SCAN_RIGHTCTRL, VK_CTRL, 0, KC_VIRTUALKEY | KC_CTRL},
        {29, KC_CTRL, SCAN_CTRL, VK_CTRL, 0, KC_VIRTUALKEY | KC_CTRL},
        {97, 0, SCAN_RIGHTCTRL, VK_CTRL, 0, KC_CTRL},  // its own press counts it held
        // Characters, and Control with a letter.
        {30, 0, SCAN_A, 0, 'a', KC_CHAR},
        {30, KC_SHIFT, SCAN_A, 0, 'A', KC_CHAR | KC_SHIFT},
        {44, KC_CTRL, SCAN_Z, 0, 'z', KC_CHAR | KC_CTRL},
        {2, 0, SCAN_1, 0, '1', KC_CHAR},
        // The keypad with NumLock off: its own codes, the cursor keys' virtual keys.
        {71, 0, SCAN_PAD7, VK_HOME, 0, KC_VIRTUALKEY},
        {82, 0, SCAN_PAD0, VK_INSERT, 0, KC_VIRTUALKEY},
        {98, 0, SCAN_PADSLASH, 0, '/', KC_CHAR},
    };
    for (const Row& r : rows) {
        gChars.clear();
        // The table holds Linux input codes, so the offset is added here: the A key, 30, is sent
        // as 38.
        ASSERT_TRUE(WinTestHostKey(f.client, r.input + kXkb, r.fs)) << r.input;
        // No message loop runs between the call and this check, so both messages must have reached
        // KeyClient by the time WinTestHostKey returns. The count also guards the reads of
        // gChars[0] and gChars[1] below.
        ASSERT_EQ(gChars.size(), 2u) << "press and release of " << r.input;
        const Char& c = gChars[0];
        EXPECT_TRUE(c.fs & KC_SCANCODE) << r.input;
        EXPECT_EQ(c.scan, r.scan) << r.input;
        EXPECT_EQ(c.vk, r.vk) << r.input;
        EXPECT_EQ(c.ch, r.ch) << r.input;
        // Only the named bits are compared, so other flags may be set too. The row for code 97
        // with no shift keys, for example, demands KC_CTRL alone and leaves KC_VIRTUALKEY
        // unchecked.
        EXPECT_EQ(c.fs & r.flags, r.flags) << r.input;
        EXPECT_FALSE(c.fs & KC_KEYUP);
        EXPECT_TRUE(gChars[1].fs & KC_KEYUP);
        EXPECT_EQ(gChars[1].scan, r.scan) << "the release carries the scan code too";
    }
}

// Walks F1 to F24 in two ranges, because the first twelve have scan codes and the rest must come
// without KC_SCANCODE. It ends with a code that must be refused.
TEST(ScanCodes, FunctionKeysCarryTheirVirtualKeysAndBeyondTwelveNoScanCode) {
    KeyFrame f;
    // A list instead of a sum, since the codes are not consecutive: F10 is 68 and F11 is 87.
    const ULONG inputs[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};  // F1 to F12
    for (ULONG n = 1; n <= 12; ++n) {
        gChars.clear();
        ASSERT_TRUE(WinTestHostKey(f.client, inputs[n - 1] + kXkb, 0));
        ASSERT_FALSE(gChars.empty());
        EXPECT_EQ(gChars[0].vk, VK_F1 + n - 1) << "F" << n;
        // F1 to F10 have consecutive scan codes, so F10 expects SCAN_F1 + 9. F11 and F12 stand
        // apart and need constants of their own.
        EXPECT_EQ(gChars[0].scan, n <= 10   ? SCAN_F1 + n - 1
                                  : n == 11 ? SCAN_F11
                                            : SCAN_F12)
            << "F" << n;
    }
    for (ULONG n = 13; n <= 24; ++n) {
        gChars.clear();
        // These codes are consecutive: F13 is 183 and F24 is 183 + 11 = 194, sent as 191 and 202
        // once kXkb is added.
        ASSERT_TRUE(WinTestHostKey(f.client, 183 + (n - 13) + kXkb, 0));
        ASSERT_FALSE(gChars.empty());
        EXPECT_EQ(gChars[0].vk, VK_F1 + n - 1) << "F" << n;
        EXPECT_FALSE(gChars[0].fs & KC_SCANCODE) << "F" << n;
    }
    EXPECT_FALSE(WinTestHostKey(f.client, 250 + kXkb, 0)) << "a code the table lacks";
}

// WinTestKey is given a virtual key or a character but no host code, so the scan code has to be
// derived from those. VK_HOME, which the keypad's 7 also gives, must yield SCAN_HOME and not
// SCAN_PAD7.
TEST(ScanCodes, SimulatedKeysCarryTheMainKeysScanCode) {
    KeyFrame f;
    struct Row {
        USHORT vk;
        UCHAR ch;
        UCHAR scan;
    } rows[] = {{VK_HOME, 0, SCAN_HOME},   {VK_DELETE, 0, SCAN_DELETE},
                {VK_ENTER, 0, SCAN_ENTER}, {VK_NEWLINE, 0, SCAN_NEWLINE},
                {VK_F9, 0, SCAN_F1 + 8},   {0, 'q', SCAN_Q}};
    for (const Row& r : rows) {
        gChars.clear();
        WinTestKey(f.client, r.vk, r.ch, 0);
        ASSERT_FALSE(gChars.empty());
        // The character is printed as a number because it is 0 in the rows that name a virtual
        // key.
        EXPECT_EQ(gChars[0].scan, r.scan) << r.vk << " " << int(r.ch);
    }
}

}  // namespace
