/*
 * Exercises printing through device contexts, from opening one with its open data to the bytes
 * that reach a file or a port. A job is a sequence of escapes on one context: start the document,
 * send raw data or draw through an associated space, then end or abort it. The tests look at the
 * result after the end escape, because that is when output appears or a missing destination is
 * reported. Files and profiles live in temporary directories, and environment variables point the
 * profile calls there.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/spooler.h"
#include "platform/graphics/tests/gui_env.h"
#include "platform/profile/profile.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for one test. The destructor also runs when a failed ASSERT leaves the
// test early, and removes whatever the job left inside.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/graphics-print-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stores the pointers only, so the strings and driver data must outlive the DevOpenDC call. The
// count passed there says how many leading fields are given: 4 ends with the data type, 7 takes in
// the queue processor parameters.
DEVOPENSTRUC openData(PCSZ address, PCSZ type, const DRIVDATA* drv = nullptr,
                      PCSZ params = nullptr) {
    DEVOPENSTRUC d{};
    d.pszLogAddress = address;
    d.pszDriverName = "CUPS";
    d.pdriv = drv;
    d.pszDataType = type;
    d.pszQueueProcParams = params;
    return d;
}

// The length comes from the string object, so NUL bytes inside the data are sent too. No output
// buffer is offered.
LONG escape(HDC hdc, LONG code, const std::string& data = {}) {
    return DevEscape(hdc, code, static_cast<LONG>(data.size()),
                     reinterpret_cast<const BYTE*>(data.data()), nullptr, nullptr);
}

TEST(Print, RawJobToFilePassesBytesThrough) {
    testApp();
    TempDir dir;
    const std::string out = (dir.path / "raw.prn").string();
    DEVOPENSTRUC dop = openData(out.c_str(), "VX_Q_RAW");
    HDC hdc = DevOpenDC(0, OD_DIRECT, "*", 4, &dop, NULLHANDLE);
    ASSERT_NE(hdc, NULLHANDLE);
    ASSERT_EQ(escape(hdc, DEVESC_STARTDOC, "TALKWYN ScrPrt"), DEV_OK);
    // The explicit length keeps the embedded NUL: 8 letters, CR, LF, NUL and two more bytes make
    // 13, and the literal's own closing NUL is the 14th.
    const std::string data = std::string("line one\r\n\0\x1b\xff", 14);
    ASSERT_EQ(escape(hdc, DEVESC_RAWDATA, data.substr(0, 5)), DEV_OK);
    ASSERT_EQ(escape(hdc, DEVESC_RAWDATA, data.substr(5)), DEV_OK);
    EXPECT_FALSE(fs::exists(out)) << "nothing appears before the end of the document";
    ASSERT_EQ(escape(hdc, DEVESC_ENDDOC), DEV_OK);
    EXPECT_EQ(slurp(out), data);
    // An aborted document leaves the earlier file and no temporary behind.
    ASSERT_EQ(escape(hdc, DEVESC_STARTDOC, "second"), DEV_OK);
    ASSERT_EQ(escape(hdc, DEVESC_RAWDATA, "junk"), DEV_OK);
    ASSERT_EQ(escape(hdc, DEVESC_ABORTDOC), DEV_OK);
    EXPECT_EQ(slurp(out), data);
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    // The one entry is raw.prn.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

TEST(Print, RawJobForAPrinterOnAPortGoesThroughThePort) {
    testApp();
    TempDir dir;
    // Set before the first profile call, so that the definitions below go into the temporary
    // profile.
    setenv("TESSARO_RUNTIME_DIR", (dir.path / "run").c_str(), 1);
    setenv("TESSARO_SYSTEM_PROFILE", (dir.path / "system.ini").c_str(), 1);
    const std::string device = (dir.path / "lpt2.out").string();
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "Port printer",
                                      "LPT2;IBMNULL;OTHER,RAWQ;"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "LPT2", device.c_str()));
    // The address is a queue, the second one in the printer's third field. The job has to get from
    // RAWQ to the printer, from there to its port LPT2, and through the "Ports" entry to the
    // device file.
    DEVOPENSTRUC dop = openData("RAWQ", "VX_Q_RAW");
    HDC hdc = DevOpenDC(0, OD_QUEUED, "*", 4, &dop, NULLHANDLE);
    ASSERT_NE(hdc, NULLHANDLE);
    ASSERT_EQ(escape(hdc, DEVESC_STARTDOC, "My document"), DEV_OK);
    // 8 bytes and the literal's closing NUL make 9; with 8000 more the job is 8009 bytes long.
    const std::string data = std::string("%!PS\r\n\0\x1b", 9) + std::string(8000, 'x');
    ASSERT_EQ(escape(hdc, DEVESC_RAWDATA, data), DEV_OK);
    ASSERT_EQ(escape(hdc, DEVESC_ENDDOC), DEV_OK);
    EXPECT_EQ(slurp(device), data);  // the job has reached the port's device
    DevCloseDC(hdc);
    // The variables belong to the whole process and would otherwise lead later tests to a deleted
    // directory.
    unsetenv("TESSARO_SYSTEM_PROFILE");
    unsetenv("TESSARO_RUNTIME_DIR");
}

TEST(Print, DrawnJobToFileIsAValidPdf) {
    testApp();
    TempDir dir;
    const std::string out = (dir.path / "page.pdf").string();
    DRIVDATA drv{};
    drv.cb = sizeof drv;
    std::snprintf(drv.abGeneralData, sizeof drv.abGeneralData, "media=Letter\nResolution=150dpi\n");
    DEVOPENSTRUC dop = openData(out.c_str(), "VX_Q_STD", &drv, "COP=1");
    HDC hdc = DevOpenDC(0, OD_DIRECT, "*", 7, &dop, NULLHANDLE);
    ASSERT_NE(hdc, NULLHANDLE);
    LONG caps[2] = {};
    // Two values are read from CAPS_HEIGHT on, so the height comes first and the width second.
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HEIGHT, 2, caps));
    EXPECT_EQ(caps[0], 1650);  // 11 in at 150 dpi
    EXPECT_EQ(caps[1], 1275);  // 8.5 in
    // A size of 0 x 0 takes the page size of the device.
    SIZEL none{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &none, PU_PELS | GPIA_ASSOC);
    ASSERT_EQ(escape(hdc, DEVESC_STARTDOC, "drawn"), DEV_OK);
    GpiSetColor(hps, CLR_BLUE);
    POINTL a{100, 100}, b{600, 400};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINEFILL, &b, 0, 0);
    POINTL t{100, 800};
    GpiCharStringAt(hps, &t, 11, "Hello \xC9\xCD\xCD\xBB!");
    MemorySpace m(8, 8, 24);
    GpiErase(m.hps);
    // GpiBitBlt leaves out the upper corner of both rectangles: 8 x 8 pels stretch to 400 x 400.
    POINTL stretch[4] = {{700, 700}, {1100, 1100}, {0, 0}, {8, 8}};
    EXPECT_EQ(GpiBitBlt(hps, m.hps, 4, stretch, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    ASSERT_EQ(escape(hdc, DEVESC_ENDDOC), DEV_OK);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(slurp(out).substr(0, 5), "%PDF-");
    // The nullpage device interprets the pages without writing any, so the exit status alone tells
    // whether the PDF can be read. Without gs on the path the shell returns non-zero and the test
    // fails.
    const std::string cmd =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + out + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "Ghostscript opens the output";
}

TEST(Print, InformationContextAndMonochromeOption) {
    testApp();
    DRIVDATA drv{};
    drv.cb = sizeof drv;
    std::snprintf(drv.abGeneralData, sizeof drv.abGeneralData, "ColorModel=Gray\n");
    DEVOPENSTRUC dop = openData("no-such-queue", "VX_Q_STD", &drv);
    HDC hdc = DevOpenDC(0, OD_INFO, "*", 4, &dop, NULLHANDLE);
    ASSERT_NE(hdc, NULLHANDLE);
    LONG colors = 0;
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_COLORS, 1, &colors));
    // Gray output counts as two colours. The queue does not exist, yet an information context
    // opens and answers; it only refuses to start a document.
    EXPECT_EQ(colors, 2);
    EXPECT_EQ(escape(hdc, DEVESC_STARTDOC, "x"), DEVESC_NOTIMPLEMENTED);
    DevCloseDC(hdc);
}

TEST(Print, QueuedJobWithoutServerFailsCleanly) {
    testApp();
    DEVOPENSTRUC dop = openData("no-such-queue", "VX_Q_RAW");
    HDC hdc = DevOpenDC(0, OD_QUEUED, "*", 4, &dop, NULLHANDLE);
    ASSERT_NE(hdc, NULLHANDLE);
    ASSERT_EQ(escape(hdc, DEVESC_STARTDOC, "x"), DEV_OK);
    ASSERT_EQ(escape(hdc, DEVESC_RAWDATA, "data"), DEV_OK);
    // Opening, starting and sending all succeed for an unknown queue; the error comes when the
    // document ends.
    EXPECT_EQ(escape(hdc, DEVESC_ENDDOC), DEVESC_ERROR) << "no such destination";
    DevCloseDC(hdc);
    // An unknown data type, by contrast, is refused when the context is opened.
    DEVOPENSTRUC bad = openData("x", "VX_Q_BOGUS");
    EXPECT_EQ(DevOpenDC(0, OD_QUEUED, "*", 4, &bad, NULLHANDLE), NULLHANDLE);
}

TEST(Spooler, ExistingPrinterDefinitionsAreKept) {
    TempDir dir;
    setenv("TESSARO_SYSTEM_PROFILE", (dir.path / "system.ini").c_str(), 1);
    setenv("TESSARO_USER_PROFILE", (dir.path / "user.ini").c_str(), 1);
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "Mine",
                                      "LPT1;CUPS.Laser;mine;"));
    EXPECT_EQ(SplInitPrinterDefinitions(), 0u);
    char buf[256] = {};
    PrfQueryProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", "Mine", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "LPT1;CUPS.Laser;mine;");
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", nullptr, &size));
    // A null key asks for the size of the list of key names: 4 letters, their NUL and the closing
    // NUL make 6, so a printer added by the call would raise it.
    EXPECT_EQ(size, 6u) << "only \"Mine\" and the closing NUL";
}

}  // namespace
