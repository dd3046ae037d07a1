// Print Screen, host print and capture from the window: to a print-to-file
// printer and the clipboard, with their alarms and tones.
#include <filesystem>

#include "platform/kernel/tones.h"
#include "terminal/window/clipboard.h"
#include "terminal/window/tests/window_fixture.h"

using namespace twy;

namespace {

// Prints and captures from the terminal window and checks the bytes that reach the printer file or
// the clipboard. SetUp points the printer port at a file in the test's directory and starts
// recording tones. A test then gives a menu command, a key or host output, and compares the file,
// the screen text and the number of tones of one frequency. Taking the recorded tones also empties
// the record, so each count covers only what came since the last take.
class Print : public twytest::Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        out_ = dir_ + "/printer.prn";
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "File;");
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "File",
                              "LPT1;ZEBNULL;LPT1Q;");
        // The port's entry is a file path, which turns printing on LPT1 into writing that file.
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "LPT1", out_.c_str());
        ToneRecordingStart();  // also set by TESSARO_TONES=record
        // Discards tones recorded earlier, so the first count starts at 0.
        ToneRecordingTake();
    }
    void connect(const std::string& host, USHORT type) {
        usePort("exec:" + host);
        useProfile(type);
        ASSERT_TRUE(pumpUntil([&] { return t.session->port().portOpen(); }));
    }
    static int tones(const std::vector<Tone>& all, ULONG hz) {
        int n = 0;
        for (const Tone& x : all) n += x.frequency == hz;
        return n;
    }
    std::string out_;
};

TEST_F(Print, PrintScreenOfAnEmptyScreenPrints25LinesOf80Spaces) {
    std::string expected;
    for (int i = 0; i < 25; ++i) expected += std::string(80, ' ') + "\r\n";
    command(IDM_PRINTSCREEN);
    // 25 lines of 80 characters with carriage return and line feed: 25 * 82 = 2050.
    EXPECT_EQ(twytest::Slurp(out_).size(), 2050u);
    EXPECT_EQ(twytest::Slurp(out_), expected);
    EXPECT_EQ(tones(ToneRecordingTake(), 440), 1) << "the note alarm";

    // The Print Screen key prints what the screen shows now (the port's file
    // takes each job after the last).
    VioWrtCharStr("key", 3, 0, 0, t.hvps);
    WinTestKey(t.client, VK_PRINTSCRN, 0, 0);
    // The second job has the same 2050 bytes and follows the first, so its text starts at offset
    // 2050.
    ASSERT_TRUE(pumpUntil([&] { return twytest::Slurp(out_).size() == 4100; }));
    EXPECT_EQ(twytest::Slurp(out_).substr(2050, 5), "key  ");
    EXPECT_EQ(tones(ToneRecordingTake(), 440), 1);
}

TEST_F(Print, TwoHostPrintsMakeOneDocumentUntilCloseHostPrint) {
    connect(twytest::TestFile("print_host.sh"), TYPE_KORDANC);
    ASSERT_TRUE(pumpUntil([&] { return ScreenText(t).find("done") != std::string::npos; }));
    // The screen texts before and after the first print data join without a gap.
    EXPECT_NE(ScreenText(t).find("screen onemore screen"), std::string::npos)
        << "the print data are not shown";
    EXPECT_TRUE(t.hostPrinter.open());
    EXPECT_FALSE(std::filesystem::exists(out_)) << "the document stays open";
    command(IDM_CLOSEPRINT);
    EXPECT_EQ(twytest::Slurp(out_), "page one\fpage two");
    EXPECT_FALSE(t.hostPrinter.open());
    pumpFor(0.1);
    EXPECT_EQ(tones(ToneRecordingTake(), 880), 1) << "the form feed's warning alarm";
}

TEST_F(Print, CaptureWrapsWithItsToneAndTheClipboardHoldsWhatCameAfter) {
    // Switched on before the host is connected, so its output is captured from the first byte.
    command(IDM_CAPTURE);
    EXPECT_TRUE(WinIsMenuItemChecked(menu(), IDM_CAPTURE));
    connect(twytest::TestFile("capture_host.sh"), TYPE_TTY);
    ASSERT_TRUE(pumpUntil([&] { return ScreenText(t).find("IL") != std::string::npos; }, 30))
        << ScreenText(t).substr(1800);
    EXPECT_EQ(tones(ToneRecordingTake(), 3000), 1);
    command(IDM_CAPTURE);
    EXPECT_FALSE(WinIsMenuItemChecked(menu(), IDM_CAPTURE));
    // Only the text after the wrap is left; what filled the buffer before it is gone.
    EXPECT_EQ(ClipboardText(t.hab), "TAIL\r\n");
}

}  // namespace
