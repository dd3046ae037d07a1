// Mark, Copy and Paste: a rectangle of cells marked with the keyboard or the
// pointer goes to the clipboard; clipboard text is typed through the
// emulation, filtered by terminal type.
#include <thread>

#include "platform/kernel/tones.h"
#include "terminal/window/clipboard.h"
#include "terminal/window/paste.h"
#include "terminal/window/tests/window_fixture.h"

using namespace twy;

namespace {

// Each CR LF pair shrinks to one character. ANSI and TTY keep the carriage return, VT100, VT220
// and KORDANC with converter A keep the line feed, and KORDANC with converter B yields "\b"
// instead.
TEST(PasteFilter, EachTerminalTypeDropsItsLineEnd) {
    struct Row {
        USHORT type, converter;
        const char* typed;
    } rows[] = {{TYPE_ANSI, CONVERTER_A, "ab\rcd\r"},    {TYPE_TTY, CONVERTER_A, "ab\rcd\r"},
                {TYPE_VT100, CONVERTER_A, "ab\ncd\n"},   {TYPE_VT220, CONVERTER_A, "ab\ncd\n"},
                {TYPE_KORDANC, CONVERTER_A, "ab\ncd\n"}, {TYPE_KORDANC, CONVERTER_B, "ab\bcd\b"}};
    for (const Row& r : rows)
        EXPECT_EQ(PasteFilter(r.type, r.converter, "ab\r\ncd\r\n"), r.typed) << r.type;
    EXPECT_EQ(PasteFilter(TYPE_ANSI, CONVERTER_A, std::string("\x01\xff\t\x1b", 4)),
              std::string("\x01\xff\t\x1b", 4));
}

class Clipboard : public twytest::Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        ToneRecordingStart();  // also set by TESSARO_TONES=record
        // Recording may already have been on, so the tones gathered so far are dropped; otherwise
        // they would enter a test's alarm count.
        ToneRecordingTake();
    }
    // Makes the port a shell command that writes all it receives to the log file, which the tests
    // then compare as the host's input. The port and the record must be set before UM_APPLYPROFILE
    // is posted, because applying uses them. A failed ASSERT_TRUE leaves just this helper; the
    // calling test goes on.
    void connect(USHORT type, USHORT converter = CONVERTER_A) {
        usePort("exec:cat > " + log_);
        ProfileRecord r = ProfileRecord::Default();
        r.setName("HOST");
        r.setWord(PRO_TYPE, type);
        r.setWord(PRO_CONVERTER, converter);
        t.session->profile().set(r);
        WinPostMsg(t.client, UM_APPLYPROFILE, nullptr, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return t.session->port().portOpen(); }));
        pumpFor(0.6);  // the connect's own wait
    }
    void setClipboard(const std::string& text) { SetClipboardText(t.hab, text); }
    std::string clipboard() { return ClipboardText(t.hab); }
    // Sends what opening the Edit menu would send, so that the Paste item is brought up to date
    // before its state is read.
    bool pasteEnabledOnOpeningEdit() {
        WinSendMsg(t.frame, WM_INITMENU, MPFROMSHORT(IDM_EDIT), nullptr);
        return WinIsMenuItemEnabled(menu(), IDM_PASTE) != FALSE;
    }
    /// Keys typed while a tracking loop runs (from another thread).
    std::thread keysWhileTracking(std::vector<USHORT> keys) {
        // The tracking loop holds the window thread, so the keys must come from another one. It
        // waits up to 500 x 10 ms = 5 s for a tracking rectangle, then sends the keys in either
        // case. The keys are captured by value because the parameter is gone once this returns;
        // the caller must join the thread.
        return std::thread([this, keys] {
            RECTL r;
            for (int i = 0; i < 500 && !WinTestQueryTrackRect(&r); ++i) DosSleep(10);
            for (USHORT vk : keys) WinTestKey(t.client, vk, 0, 0);
        });
    }
    static int alarms(const std::vector<Tone>& tones, ULONG hz) {
        int n = 0;
        for (const Tone& x : tones) n += x.frequency == hz;
        return n;
    }
};

TEST_F(Clipboard, PastingInVt100TypesTheLettersAndALineFeed) {
    connect(TYPE_VT100);
    setClipboard("ab\r\n");
    EXPECT_TRUE(pasteEnabledOnOpeningEdit());
    command(IDM_PASTE);
    ASSERT_TRUE(pumpUntil([&] { return hostLog() == "ab\n"; })) << hostLog();
    // Shift+Insert pastes too, without opening the menu first.
    setClipboard("c\r\n");
    // With the menu item disabled, the text can arrive only if the key's path does not depend on
    // the item's state.
    WinEnableMenuItem(menu(), IDM_PASTE, FALSE);
    WinTestKey(t.client, VK_INSERT, 0, KC_SHIFT);
    ASSERT_TRUE(pumpUntil([&] { return hostLog() == "ab\nc\n"; })) << hostLog();
}

TEST_F(Clipboard, KordancTypeBPastesTheConvertersNewLine) {
    connect(TYPE_KORDANC, CONVERTER_B);
    setClipboard("x\r\ny\r\n");
    command(IDM_PASTE);
    ASSERT_TRUE(pumpUntil([&] { return hostLog() == "x\by\b"; })) << hostLog();
}

TEST_F(Clipboard, AnEmptyClipboardDisablesPasteAndSoundsTheAlarm) {
    setClipboard("");
    EXPECT_FALSE(pasteEnabledOnOpeningEdit());
    // The command is given although the item is disabled: it must answer with exactly one 880 Hz
    // tone.
    command(IDM_PASTE);
    EXPECT_EQ(alarms(ToneRecordingTake(), 880), 1);
}

TEST_F(Clipboard, AHugeBinaryPasteArrivesWholeAndInOrder) {
    connect(TYPE_TTY);
    std::string chunk;
    // Leaves out 0, which ends clipboard text, and the line feed, which the TTY filter drops. The
    // other 254 values must reach the host unchanged.
    for (int c = 1; c < 256; ++c)
        if (c != '\n') chunk.push_back(static_cast<char>(c));
    // Whole chunks are added until 12000 is reached: 48 x 254 = 12192 bytes, so the two pastes
    // send 24384.
    std::string text;
    while (text.size() < 12000) text += chunk;
    setClipboard(text);
    ASSERT_EQ(clipboard(), text) << "the clipboard keeps every byte";
    command(IDM_PASTE);
    command(IDM_PASTE);  // a second paste follows the first
    // Waiting for "at least" lets surplus bytes end the wait too; the exact comparison below then
    // catches them.
    ASSERT_TRUE(pumpUntil([&] { return hostLog().size() >= 2 * text.size(); }, 60))
        << hostLog().size();
    EXPECT_TRUE(hostLog() == text + text);
    EXPECT_LE(t.pasteMarks.load(), 5);
}

TEST_F(Clipboard, MarkWithTheKeyboardCopiesTheRectangle) {
    VioWrtCharStr("row two ABCDEFGH", 16, 2, 0, t.hvps);
    VioWrtCharStr("row three abcdefgh", 18, 3, 0, t.hvps);
    VioSetCurPos(2, 4, t.hvps);
    EXPECT_FALSE(WinIsMenuItemEnabled(menu(), IDM_COPY));
    // Started before the command, which does not return until Enter ends the tracking. The mark
    // begins at the cursor, row 2, column 4; four steps right and one down make it columns 4 to 8
    // of rows 2 and 3.
    std::thread keys =
        keysWhileTracking({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_NEWLINE});
    command(IDM_MARK);  // tracks until Enter
    keys.join();
    EXPECT_TRUE(t.markActive);
    EXPECT_TRUE(WinIsMenuItemChecked(menu(), IDM_MARK));
    EXPECT_TRUE(WinIsMenuItemEnabled(menu(), IDM_COPY));
    pumpFor(0.05);
    EXPECT_TRUE(WinTestRenderToFile(t.frame, (dir_ + "/mark.png").c_str()));
    // Window coordinates count from the bottom, so the top pel line of row 2 is the height less 2
    // x 16 and 1 more, with cells 16 high.
    EXPECT_EQ(WinTestQueryPel(t.client, 4 * t.cellWidth, pos().cy - 2 * t.cellHeight - 1), 0xFFFFFF)
        << "the outline's upper left corner";
    WinTestKey(t.client, VK_INSERT, 0, KC_CTRL);  // Ctrl+Insert copies
    pumpFor(0.05);
    // Columns 4 to 8 give "two A" and "three"; the last row gets its CR LF as well.
    EXPECT_EQ(clipboard(), "two A\r\nthree\r\n");
    EXPECT_FALSE(t.markActive);
    EXPECT_FALSE(WinIsMenuItemChecked(menu(), IDM_MARK));
    EXPECT_FALSE(WinIsMenuItemEnabled(menu(), IDM_COPY));
}

TEST_F(Clipboard, MarkWithThePointerStartsAtItsCellAndEscapeCancels) {
    // Row 5 holds character 0 (the cleared screen): it copies as spaces.
    VioWrtCharStr("pointer", 7, 4, 10, t.hvps);
    // Two pels into column 10 and on the third pel line from the top of row 4, so the point lies
    // inside the cell and not on its edge.
    const LONG x = 10 * t.cellWidth + 2, y = pos().cy - 4 * t.cellHeight - 3;  // cell 4, 10
    std::thread keys = keysWhileTracking({VK_RIGHT, VK_DOWN, VK_NEWLINE});
    // Tracking runs inside this call until Enter arrives, so the button is released only
    // afterwards.
    WinTestMouse(t.client, WM_BUTTON1DOWN, x, y);
    keys.join();
    WinTestMouse(t.client, WM_BUTTON1UP, x, y);
    ASSERT_TRUE(t.markActive);
    command(IDM_COPY);
    EXPECT_EQ(clipboard(), "po\r\n  \r\n");

    // Escape comes after the rectangle has already grown by a column, and still no mark may
    // remain.
    std::thread cancel = keysWhileTracking({VK_RIGHT, VK_ESC});
    WinTestMouse(t.client, WM_BUTTON1DOWN, x, y);
    cancel.join();
    WinTestMouse(t.client, WM_BUTTON1UP, x, y);
    EXPECT_FALSE(t.markActive);
    EXPECT_FALSE(WinIsMenuItemChecked(menu(), IDM_MARK));
    EXPECT_FALSE(WinIsMenuItemEnabled(menu(), IDM_COPY));
}

}  // namespace
