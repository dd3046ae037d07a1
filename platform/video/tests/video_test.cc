/*
 * Tests the character-cell video calls through their public functions: the teletype write with its
 * control characters and escape sequences, direct cell writes, scrolling, cell sizes, and drawing
 * into an image and a widget. Screen owns one space per test and wraps the calls that write text
 * and read back characters, attributes and the cursor. Text goes in through tty(), and the results
 * are read from the cell buffer or from rendered pixels. The QApplication from app() has to exist
 * before fonts or widgets are used, so the Screen constructor asks for it first. The bell handler
 * and the application are shared by the whole process, while the cells belong to a single Screen.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <string>

#include "platform/graphics/qt_bridge.h"
#include "platform/video/vio_qt.h"
#include "platform/window/win.h"

namespace {

// Creates the application on the first call and returns the same object afterwards, because Qt
// allows just one per process. QApplication keeps references to argc and argv, so both must live
// as long as it does; hence they are static. The object is not deleted here.
QApplication* app() {
    static int argc = 1;
    static char name[] = "video_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// Owns one video space for the length of a test: the constructor creates it and the destructor
// destroys it. VioCreatePS accepts only format 0 with attribute count 1, which is what is passed
// here.
struct Screen {
    HVPS hvps = 0;
    Screen(SHORT rows = 25, SHORT cols = 80) {
        app();
        // EXPECT is used since the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(VioCreatePS(&hvps, rows, cols, 0, 1, 0), 0);
    }
    ~Screen() { VioDestroyPS(hvps); }
    // ASSERT needs a void function, and a failure leaves only this helper, not the calling test.
    void tty(const std::string& s) {
        ASSERT_EQ(VioWrtTTY(s.data(), static_cast<USHORT>(s.size()), hvps), 0);
    }
    // Reads n characters without attributes; n must not exceed the 256 bytes of buf. The default
    // of 10 covers a full row on the 10-column screens used below.
    std::string row(USHORT r, USHORT from = 0, USHORT n = 10) {
        char buf[256];
        USHORT len = n;
        VioReadCharStr(buf, &len, r, from, hvps);
        return std::string(buf, len);
    }
    // A cell is two bytes, character then attribute, so a two-byte read yields exactly one cell
    // and the attribute is at index 1.
    BYTE attr(USHORT r, USHORT c) {
        char cell[2];
        USHORT len = 2;
        VioReadCellStr(cell, &len, r, c, hvps);
        return static_cast<BYTE>(cell[1]);
    }
    std::pair<USHORT, USHORT> cursor() {
        USHORT r = 0, c = 0;
        VioGetCurPos(&r, &c, hvps);
        return {r, c};
    }
};

TEST(Teletype, ControlCharacters) {
    // The expected rows are the first ten columns. In the backspace case the first two \b do
    // nothing at column 0, "ab" moves to column 2, two more \b return to 0, and X replaces the a,
    // leaving the cursor at column 1.
    struct Case {
        const char* name;
        std::string input;
        std::string row0, row1;
        USHORT curRow, curCol;
    } cases[] = {
        {"plain", "abc", "abc       ", "          ", 0, 3},
        {"cr overwrites", "abc\rX", "Xbc       ", "          ", 0, 1},
        {"lf keeps column", "ab\ncd", "ab        ", "  cd      ", 1, 4},
        {"backspace stops at column 0", "\b\bab\b\bX", "Xb        ", "          ", 0, 1},
        {"tab to next stop", "a\tb", "a       b ", "          ", 0, 9},
        {"bell writes nothing", "a\ab", "ab        ", "          ", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.tty(c.input);
        EXPECT_EQ(s.row(0), c.row0);
        EXPECT_EQ(s.row(1), c.row1);
        EXPECT_EQ(s.cursor(), std::make_pair(c.curRow, c.curCol));
    }
}

// Lives at namespace scope because the handler is a plain function pointer: a lambda converts to
// one only if it captures nothing.
int bells = 0;
TEST(Teletype, BellCallsTheHandler) {
    Screen s;
    bells = 0;
    VioSetBellHandler([] { ++bells; });
    s.tty("\a\a");
    EXPECT_EQ(bells, 2);
    // The handler is global to the video code, so it is removed here or later tests that write \a
    // would still count into bells.
    VioSetBellHandler(nullptr);
}

TEST(Teletype, ScrollsAtTheLastRowAndWrapsLongLines) {
    Screen s(3, 10);
    // Three rows hold "one", "two" and "three"; the third line feed happens on the last row and
    // scrolls "one" out before "four" is written.
    s.tty("one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(s.row(0), "two       ");
    EXPECT_EQ(s.row(1), "three     ");
    EXPECT_EQ(s.row(2), "four      ");
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(2), USHORT(4)));
    // Two scrolls happen here: one for \n, and one when the digit 9 fills the last column and the
    // cursor wraps. That second scroll lifts the digits to row 1 and leaves row 2 for "AB".
    s.tty("\r\n0123456789AB");
    EXPECT_EQ(s.row(1), "0123456789");
    EXPECT_EQ(s.row(2), "AB        ");
}

TEST(Teletype, AnsiSequences) {
    Screen s;
    // 32 sets foreground 2, 40 sets background 0 and 1 adds the bright bit 8, giving 0x0A. The
    // erase then fills with that attribute and homes the cursor.
    s.tty("\x1b[32;40;1m\x1b[2J");
    EXPECT_EQ(s.attr(24, 79), 0x0A) << "cleared in bright green on black";
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(0), USHORT(0)));
    // 0 resets to 0x07, 31 makes it 0x04 and 44 adds background 1, giving 0x14. Reversing swaps
    // the two colour fields to 0x41.
    s.tty("G\x1b[0;31;44mR\x1b[7mV\x1b[0mN");
    EXPECT_EQ(s.attr(0, 0), 0x0A);
    EXPECT_EQ(s.attr(0, 1), 0x14) << "red on blue";
    EXPECT_EQ(s.attr(0, 2), 0x41) << "reversed";
    EXPECT_EQ(s.attr(0, 3), 0x07);
    s.tty("\x1b[5;10H");
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(4), USHORT(9)));
    // From row 4, column 9: up 2 gives row 2, right 3 gives column 12. That position is saved
    // before the cursor goes home, and is restored by the next write.
    s.tty("\x1b[2A\x1b[3C\x1b[s\x1b[H");
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(0), USHORT(0)));
    s.tty("\x1b[u");
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(2), USHORT(12)));
    s.tty("\x1b[99;99H");
    EXPECT_EQ(s.cursor(), std::make_pair(USHORT(2), USHORT(12))) << "outside: the cursor stays";
    s.tty("\x1b[1;1HABCDEF\x1b[1;3H\x1b[K");
    EXPECT_EQ(s.row(0), "AB        ");
}

TEST(Teletype, EraseModes) {
    struct Case {
        const char* seq;
        std::string row0, row1;
    } cases[] = {
        {"\x1b[K", "AB        ", "GHIJ      "},  {"\x1b[1K", "   DEF    ", "GHIJ      "},
        {"\x1b[2K", "          ", "GHIJ      "}, {"\x1b[J", "AB        ", "          "},
        {"\x1b[1J", "   DEF    ", "GHIJ      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seq);
        Screen s(2, 10);
        // Leaves the cursor on C, at row 0, column 2. Mode 1 includes the cursor cell, so it
        // blanks three cells and keeps "DEF".
        s.tty("ABCDEF\r\nGHIJ\x1b[1;3H");
        s.tty(c.seq);
        EXPECT_EQ(s.row(0), c.row0);
        EXPECT_EQ(s.row(1), c.row1);
    }
}

TEST(Teletype, SequenceSplitAcrossWritesAndAnsiOff) {
    Screen s;
    // The parser state is kept in the space between calls, so three writes form the single
    // sequence ESC[33m. ANSI colour 3 becomes PC colour 6.
    s.tty("\x1b");
    s.tty("[3");
    s.tty("3mY");
    EXPECT_EQ(s.attr(0, 0), 0x06);
    EXPECT_EQ(s.row(0, 0, 1), "Y");
    ASSERT_EQ(VioSetAnsi(ANSI_OFF, s.hvps), 0);
    s.tty("\x1b[2J");
    EXPECT_EQ(s.row(0, 0, 5), "Y\x1b[2J") << "shown as characters";
    EXPECT_EQ(s.attr(0, 1), 0x07) << "ANSI off keeps attributes";
}

TEST(Video, CellsScrollAndBuffer) {
    Screen s(5, 10);
    const BYTE attr = 0x1F;
    // Row 1, column 8 is cell 18 of a 10-column space, so two characters fit in row 1 and three
    // run on into row 2.
    ASSERT_EQ(VioWrtCharStrAtt("hello", 5, 1, 8, &attr, s.hvps), 0);
    EXPECT_EQ(s.row(1, 8, 2), "he");
    EXPECT_EQ(s.row(2, 0, 3), "llo") << "wraps to the next row";
    EXPECT_EQ(s.attr(2, 2), 0x1F);
    const BYTE cell[2] = {'#', 0x70};
    ASSERT_EQ(VioWrtNCell(cell, 3, 4, 0, s.hvps), 0);
    EXPECT_EQ(s.row(4, 0, 4), "### ");
    const BYTE blank[2] = {' ', 0x07};
    // Rows 2 to 4 move to 1 to 3, and row 4 is filled with the blank cell.
    ASSERT_EQ(VioScrollUp(1, 0, 4, 9, 1, blank, s.hvps), 0);
    EXPECT_EQ(s.row(1, 0, 3), "llo");
    EXPECT_EQ(s.row(3, 0, 3), "###");
    EXPECT_EQ(s.row(4, 0, 3), "   ");
    // The oversized bottom, right and line count are cut to the space, so this blanks it entirely.
    ASSERT_EQ(VioScrollDn(0, 0, 65535, 65535, 65535, blank, s.hvps), 0);
    EXPECT_EQ(s.row(3, 0, 3), "   ") << "all blanked";
    PVOID buf = nullptr;
    USHORT len = 0;
    ASSERT_EQ(VioGetBuf(&buf, &len, s.hvps), 0);
    EXPECT_EQ(len, 100);
    // Cell 12 is row 1, column 2, at two bytes a cell. The pointer refers to the live buffer, so
    // the read below sees the change at once.
    static_cast<BYTE*>(buf)[2 * 12] = 'Z';
    EXPECT_EQ(s.row(1, 2, 1), "Z");
    EXPECT_EQ(VioSetCurPos(5, 0, s.hvps), ERROR_VIO_ROW);
    EXPECT_EQ(VioSetCurPos(0, 10, s.hvps), ERROR_VIO_COL);
}

TEST(Video, CellSizesComeFromTheFixedFont) {
    Screen s;
    SHORT h = 0, w = 0;
    // No font cell is this small, so the nearest size is picked; the 100 by 100 request below must
    // pick a larger one.
    ASSERT_EQ(VioSetDeviceCellSize(1, 1, s.hvps), 0);
    ASSERT_EQ(VioGetDeviceCellSize(&h, &w, s.hvps), 0);
    EXPECT_GT(h, w);
    SHORT h2 = 0, w2 = 0;
    ASSERT_EQ(VioSetDeviceCellSize(100, 100, s.hvps), 0);
    VioGetDeviceCellSize(&h2, &w2, s.hvps);
    EXPECT_GT(h2, h);
}

TEST(Video, RendersBoxDrawingCharacters) {
    Screen s;
    VioSetDeviceCellSize(16, 8, s.hvps);
    s.tty("\x1b[1;37;44m\x1b[2J");
    const std::string top = "\xC9" + std::string(20, '\xCD') + "\xBB";
    const std::string mid = "\xBA Tessaro \xB3\xC4\xC5 \xB0\xB1\xB2\xDB   \xBA";
    const std::string bottom = "\xC8" + std::string(20, '\xCD') + "\xBC";
    const BYTE yellow = 0x1E, red = 0x4F;
    VioWrtCharStrAtt(top.data(), static_cast<USHORT>(top.size()), 2, 5, &yellow, s.hvps);
    VioWrtCharStrAtt(mid.data(), static_cast<USHORT>(mid.size()), 3, 5, &yellow, s.hvps);
    VioWrtCharStrAtt(bottom.data(), static_cast<USHORT>(bottom.size()), 4, 5, &yellow, s.hvps);
    VioWrtCharStrAtt("\x01\x03 caf\x82 \xE1\xE3", 10, 6, 5, &red, s.hvps);
    // Puts the cursor on row 8, away from the box in rows 2 to 4 and the text in row 6.
    VioSetCurPos(8, 5, s.hvps);
    const QSize size = VioPixelSize(s.hvps);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    VioPaint(s.hvps, &p, img.rect());
    // The painter must be finished before the image is saved and its pixels are read.
    p.end();
    ASSERT_TRUE(img.save(QStringLiteral(TESSARO_BIN_DIR "/video_box.png")));
    SHORT ch = 0, cw = 0;
    VioGetDeviceCellSize(&ch, &cw, s.hvps);
    // The double horizontal line crosses the middle of its cells in yellow.
    int yellowPels = 0;
    // Scans one pixel column down the middle of column 7 in row 2, which is inside the top border.
    // The two strokes of the line must give at least two yellow pixels; the thresholds leave room
    // for slightly different shades.
    for (int y = 2 * ch; y < 3 * ch; ++y) {
        const QRgb c = img.pixel(7 * cw + cw / 2, y);
        yellowPels += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100;
    }
    EXPECT_GE(yellowPels, 2);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 128)) << "blue background";
}

// A window as the window layer builds it: a device context for the widget, a
// presentation space on it, and in the paint event a painter handed to that space.
class VideoWindow : public QWidget {
  public:
    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HVPS hvps = 0;
    VideoWindow() {
        hdc = GpiCreateWidgetDC(this);
        SIZEL none{0, 0};
        hps = GpiCreatePS(0, hdc, &none, PU_PELS | GPIA_ASSOC);
    }
    ~VideoWindow() override {
        // The presentation space was created on the device context, so it goes first.
        GpiDestroyPS(hps);
        GpiDestroyWidgetDC(hdc);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The painter is valid only during this event, so it is lent to the space and taken back
        // before p goes out of scope.
        GpiSetPainterPS(hps, &p, width(), height());
        GpiErase(hps);
        VioShowPS(25, 80, 0, hvps);
        GpiSetPainterPS(hps, nullptr, width(), height());
    }
};

TEST(Video, AssociatedWindowPaintsInItsPaintEvent) {
    Screen s;
    VideoWindow w;
    w.hvps = s.hvps;
    ASSERT_EQ(VioAssociate(w.hdc, s.hvps), 0);
    const LONG in = 64;
    // out[1] is the number of sizes and the width and height pairs start at out[2]. The second
    // pair is therefore out[4] and out[5], passed below as height, then width.
    LONG out[2 + 2 * 16] = {in};
    LONG count = sizeof out;
    ASSERT_EQ(DevEscape(w.hdc, DEVESC_QUERYVIOCELLSIZES, 0, nullptr, &count,
                        reinterpret_cast<PBYTE>(out)),
              DEV_OK);
    EXPECT_GE(out[1], 3) << "several fixed-pitch cell sizes";
    ASSERT_EQ(VioSetDeviceCellSize(SHORT(out[2 + 2 * 1 + 1]), SHORT(out[2 + 2 * 1]), s.hvps), 0);
    w.resize(VioPixelSize(s.hvps));
    s.tty("\x1b[44m\x1b[2J\x1b[1;33m\xDB\xDB");
    // grab() renders the widget right away, which runs paintEvent without showing the window.
    const QImage img = w.grab().toImage();
    SHORT ch = 0, cw = 0;
    VioGetDeviceCellSize(&ch, &cw, s.hvps);
    EXPECT_EQ(img.pixel(cw / 2, ch / 2), qRgb(255, 255, 0)) << "full block in yellow";
    EXPECT_EQ(img.pixel(5 * cw, 5 * ch), qRgb(0, 0, 128)) << "cleared in blue";
    // Detaches the space while the window's device context still exists; w is destroyed before s.
    EXPECT_EQ(VioAssociate(NULLHANDLE, s.hvps), 0);
}

}  // namespace

namespace {

// A program that made its Qt application first still gets the window layer's controls.
TEST(Video, TheWindowLayerStartsInTheProgramsOwnQtApplication) {
    // Must come before WinInitialize, since the test is about an application that already exists
    // at that point.
    app();
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    HWND entry = WinCreateWindow(HWND_DESKTOP, WC_ENTRYFIELD, "", 0, 0, 0, 80, 20, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    EXPECT_NE(entry, 0u);
    WinDestroyWindow(entry);
}

}  // namespace
