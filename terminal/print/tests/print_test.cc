// Printer definitions, screen print and host print to a print-to-file
// printer, and the capture buffer's wrap-around.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"
#include "terminal/print/capture.h"
#include "terminal/print/host_print.h"
#include "terminal/print/printer.h"
#include "terminal/print/screen_print.h"
#include "terminal/session/tests/session_support.h"

using namespace twy;

namespace {

// Reads the file in binary, so CR LF and form feeds compare byte for byte. A file that cannot be
// opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows cover a driver without a device, a device name with spaces, a queue cut at a dot, a
// device that keeps its comma and second dot, a driver cut at a comma, 40 device characters cut to
// 32, and an empty definition, which gives empty strings instead of the defaults.
TEST(PrinterDefinition, QueueDriverAndDeviceComeFromTheirFields) {
    struct Row {
        const char* definition;
        const char* queue;
        const char* driver;
        const char* device;
    } rows[] = {
        {"LPT1;ZEBNULL;LPT1Q;", "LPT1Q", "ZEBNULL", ""},
        {"CUPS;CUPS.HP LaserJet 4;laser,other;", "laser", "CUPS", "HP LaserJet 4"},
        {"LPT2;PSCRIPT.Printer A,PSCRIPT.B;Q2.x;", "Q2", "PSCRIPT", "Printer A,PSCRIPT.B"},
        {"LPT1;IBMNULL,OTHER;Q;", "Q", "IBMNULL", ""},
        {"LPT1;D.0123456789012345678901234567890123456789;Q;", "Q", "D",
         "01234567890123456789012345678901"},
        {"", "", "", ""},
    };
    for (const Row& r : rows) {
        const PrinterOpen p = ParsePrinterDefinition(r.definition);
        EXPECT_EQ(p.logAddress, r.queue) << r.definition;
        EXPECT_EQ(p.driver, r.driver) << r.definition;
        EXPECT_EQ(p.device, r.device) << r.definition;
    }
}

class Printing : public twytest::Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        out_ = dir_ + "/printer.prn";
    }
    /// The default printer on LPT1, whose device is a file (each job appended).
    void useFilePrinter(const std::string& device) {
        // The name is stored with its semicolon, which DefaultPrinter() removes before it looks up
        // "File".
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "File;");
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "File",
                              "LPT1;ZEBNULL;LPT1Q;");
        // The printer's port is LPT1, and this entry points that port to the given path.
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "LPT1", device.c_str());
    }
    std::string out_;
};

// Checks the fallback first, while no printer is defined, then both profile lookups: "Laser;" must
// lead to the entry "Laser", and the driver field "CUPS.Laser 9" must yield the device "Laser 9".
TEST_F(Printing, TheDefaultPrinterIsNamedByTheSpooler) {
    EXPECT_EQ(DefaultPrinter().logAddress, "LPT1Q") << "none defined: the defaults";
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "Laser;");
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "Laser",
                          "CUPS;CUPS.Laser 9;laserq;");
    const PrinterOpen p = DefaultPrinter();
    EXPECT_EQ(p.logAddress, "laserq");
    EXPECT_EQ(p.device, "Laser 9");
}

// The screen holds 2000 zero characters, each printed as a space: 25 rows of 80 + 2 bytes make
// 2050.
TEST_F(Printing, AnEmptyScreenPrints25LinesOf80Spaces) {
    useFilePrinter(out_);
    ASSERT_TRUE(PrintScreen(std::string(2000, '\0')));
    std::string line = std::string(80, ' ') + "\r\n";
    std::string expected;
    for (int i = 0; i < 25; ++i) expected += line;
    const std::string printed = slurp(out_);
    EXPECT_EQ(printed.size(), 2050u);
    EXPECT_EQ(printed, expected);
    // The first 84 bytes are row 0 with its CR LF and two characters of row 1, which shows that
    // the line end is inserted between characters 79 and 80 without losing one.
    EXPECT_EQ(ScreenPrintText(std::string("ab") + std::string(1998, 'x')).substr(0, 84),
              "ab" + std::string(78, 'x') + "\r\nxx");
}

TEST_F(Printing, HostPrintRequestsFormOneDocumentUntilClosed) {
    useFilePrinter(out_);
    HostPrinter host;
    host.start();
    host.data("first request\f", true);
    host.start();  // a second request before the close continues the document
    host.data("second ", false);
    host.data("request", true);
    EXPECT_TRUE(host.open());
    // The file must not exist yet, so the second start() cannot have ended the first document.
    EXPECT_FALSE(std::filesystem::exists(out_)) << "nothing is printed before the close";
    host.close();
    EXPECT_FALSE(host.open());
    EXPECT_EQ(slurp(out_), "first request\fsecond request");
    // Each job is appended to the file, so a second document sent by this call would show in the
    // next comparison.
    host.close();  // closing again does nothing
    EXPECT_EQ(slurp(out_), "first request\fsecond request");
}

// The port leads into a directory that does not exist. PrintScreen() must report the failure, the
// host printer's calls must run through without a result to check, and the missing directories
// must not be created.
TEST_F(Printing, WithoutAPrinterNothingPrintsAndNothingFails) {
    useFilePrinter(dir_ + "/no/such/dir/out.prn");
    EXPECT_FALSE(PrintScreen(std::string(2000, 'x')));
    HostPrinter host;
    host.start();
    host.data("dropped", true);
    host.close();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

TEST(Capture, WrapsPast65527BytesWithATone) {
    // Takes away the tones recorded earlier, so that the checks below see those of this test.
    ToneRecordingTake();  // TESSARO_TONES=record
    Capture c;
    EXPECT_TRUE(c.stop().empty()) << "not started";
    c.start();
    EXPECT_TRUE(c.on());
    std::string first(8, 'a');
    std::size_t sent = 0;
    // 8,190 calls bring the offset to 65,520, the last multiple of 8 within the limit. The next 8
    // characters make 65,528 and cause the wrap.
    while (sent + 8 <= Capture::kWrapAfter) {
        c.copy(first.data(), 8);
        sent += 8;
    }
    EXPECT_TRUE(ToneRecordingTake().empty()) << sent;
    c.copy("bbbbbbbb", 8);  // 65,528 + 7 > 65,527: back to the start
    const std::vector<Tone> tones = ToneRecordingTake();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency, 3000u);
    EXPECT_EQ(tones[0].duration, 300u);
    // Lands at offset 0, so stop() returns these five characters and none of those before the
    // wrap.
    c.copy("after", 5);
    EXPECT_EQ(c.stop(), "after");
    EXPECT_FALSE(c.on());
    // stop() freed the buffer, so this copy is dropped and the next capture begins empty.
    c.copy("ignored", 7);
    c.start();
    c.copy("new", 3);
    EXPECT_EQ(c.stop(), "new");
}

}  // namespace
