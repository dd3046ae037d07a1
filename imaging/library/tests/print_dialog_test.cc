// The print dialog driven through its window messages: the printer list
// from the profile, the default printer, alignment, printing to a file.
#include <filesystem>
#include <functional>

#include "imaging/library/dialog_ids.h"
#include "imaging/library/page_window.h"
#include "imaging/library/tests/print_env.h"
#include "imaging/shared/segments.h"
#include "imaging/shared/tests/dialog_helpers.h"
#include "platform/window/testing.h"

namespace {

using namespace imaging_test;

// Fixture with two printers in the system profile. A test hands its steps to Run, which has the
// dialog hook call them once the dialog exists; steps that get a dialog must end it themselves
// with the Print or Cancel command.
class PrintDialog : public Library {
  protected:
    void SetUp() override {
        Library::SetUp();
        // The fields are port, drivers, queues, each closed by a semicolon. Where a field lists
        // several, the dialog is expected to take the first: driver PSCRIPT with device Mono
        // Laser, and queue MONOQ without the part behind the period.
        Define("Mono", "FILE;PSCRIPT.Mono Laser,OTHER;MONOQ.X,SECOND;", "Office laser");
        Define("Colour", "LPT3;CUPS;COLOURQ;", "Ink jet");
    }
    void TearDown() override {
        // The hooks outlive a test, and the dialog hook holds a raw pointer to this fixture, which
        // is destroyed after TearDown. Left set, it would be called with a dangling pointer by the
        // next dialog.
        WinSetDialogHook(nullptr, nullptr);
        WinSetMessageBoxHook(nullptr, nullptr);
        Library::TearDown();
    }
    static void Define(const char* name, const char* entry, const char* description) {
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", name, entry);
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER_DESCR", name, description);
    }
    /// Runs the dialog with user acting in it; its result.
    ULONG Run(HIAB instance, PXLPRINTSETTINGS& settings, std::function<void(HWND)> user) {
        user_ = std::move(user);
        // Reset for each run, so that false afterwards means the dialog never came up.
        ran_ = false;
        // The hook is a plain function pointer, so the lambda can capture nothing and gets the
        // fixture through the data argument.
        WinSetDialogHook(
            [](HWND dlg, ULONG, void* self) {
                auto* me = static_cast<PrintDialog*>(self);
                me->ran_ = true;
                // Pending messages are handled first, so that the picture and the user's steps see
                // the dialog after its queued work.
                WinTestProcessEvents();
                if (const char* shots = std::getenv("PXL_DIALOG_SHOTS"))
                    WinTestRenderToFile(dlg, (std::string(shots) + "/print.png").c_str());
                me->user_(dlg);
            },
            this);
        return PxlPrintDialog(instance, HWND_DESKTOP, HWND_DESKTOP, &settings);
    }
    static POINTL Position(HWND dlg) {
        // Starts at -1, -1, so a query that goes unanswered cannot pass for a position the tests
        // expect.
        POINTL at{-1, -1};
        WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_QUERYPOSITION, &at, nullptr);
        return at;
    }

    std::function<void(HWND)> user_;
    bool ran_ = false;
};

TEST_F(PrintDialog, NoPrinterDefinedShowsTheMessageAndReturnsZero) {
    // A null key deletes the whole section, and with it both printers that SetUp defined.
    PrfWriteProfileData(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", nullptr, nullptr, 0);
    HIAB instance = Start();
    // Static because the hook lambda must not capture: a static can be used inside it without a
    // capture.
    static std::string shown;
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ title, ULONG, void*) {
            shown = std::string(text) + "|" + title;
            return MBID_OK;
        },
        nullptr);
    PXLPRINTSETTINGS settings{};
    EXPECT_EQ(Run(instance, settings, [](HWND) {}), 0u);
    EXPECT_FALSE(ran_);
    EXPECT_EQ(shown, "There are no printers defined|No printers");
}

TEST_F(PrintDialog, AnUndefinedDefaultPrinterLeavesNoSelectionUntilOneIsChosen) {
    // The default names a printer that has no definition, so nothing in the list can match it.
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "Gone;");
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(101, 60, 255, 0, 0);
    PXLPRINTSETTINGS settings{};
    settings.bitmap = bitmap;
    settings.usHelpPanel = 7;
    const std::string file = env_.root() + "/chosen.pdf";
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        // The list is in name order, not in order of definition: Mono was defined first but comes
        // second. The selection of item 1 below relies on this.
        EXPECT_EQ(Items(dlg, IDC_PRINT_PRINTERS).at(0), "(Colour) Ink jet");
        EXPECT_EQ(Items(dlg, IDC_PRINT_PRINTERS).at(1), "(Mono) Office laser");
        EXPECT_EQ(Selection(dlg, IDC_PRINT_PRINTERS), LIT_NONE);
        // Centred is preset in both directions, yet the buttons stay disabled until a printer, and
        // so a page, is chosen.
        EXPECT_TRUE(Checked(dlg, IDC_PRINT_HCENTER));
        EXPECT_TRUE(Checked(dlg, IDC_PRINT_VCENTER));
        for (USHORT id : {IDC_PRINT_LEFT, IDC_PRINT_HCENTER, IDC_PRINT_RIGHT, IDC_PRINT_TOP,
                          IDC_PRINT_VCENTER, IDC_PRINT_BOTTOM})
            EXPECT_FALSE(Enabled(dlg, id)) << id;
        EXPECT_FALSE(Enabled(dlg, IDC_HELP)) << "no help instance";
        EXPECT_FALSE(Enabled(dlg, IDC_PRINT_FILENAME));

        WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_SELECTITEM, MPFROMSHORT(1),
                          MPFROMSHORT(TRUE));
        EXPECT_TRUE(Enabled(dlg, IDC_PRINT_LEFT));
        SIZEL page{};
        WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_QUERYPAGESIZE, &page, nullptr);
        EXPECT_GT(page.cx, 2000) << "the printer's page in pels";
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_QUERYBITMAP, 0, 0)),
                  bitmap);

        // Replaces the printer's page size with round numbers, so the positions below do not
        // depend on the driver.
        WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_SETPAGESIZE, MPFROMLONG(1000), MPFROMLONG(800));
        Click(dlg, IDC_PRINT_RIGHT);
        // Positions are the image's lower left corner, so right alignment is page width less image
        // width: 899.
        EXPECT_EQ(Position(dlg).x, 1000 - 101);
        Click(dlg, IDC_PRINT_HCENTER);
        // Half the page less half the image, each halved on its own: 1000 / 2 - 101 / 2 = 500 -
        // 50. Halving the difference instead, 899 / 2, would give 449; the odd width is there to
        // tell the two apart.
        EXPECT_EQ(Position(dlg).x, 450) << "500 - 50";
        Click(dlg, IDC_PRINT_TOP);
        // y counts from the bottom, so the top position is the larger one, 740; centred it is 400
        // - 30 = 370.
        EXPECT_EQ(Position(dlg).y, 800 - 60);
        Click(dlg, IDC_PRINT_VCENTER);
        EXPECT_EQ(Position(dlg).y, 370);

        Click(dlg, IDC_PRINT_TOFILE);
        EXPECT_TRUE(Enabled(dlg, IDC_PRINT_FILENAME));
        WinSetDlgItemText(dlg, IDC_PRINT_FILENAME, "forgotten");
        Click(dlg, IDC_PRINT_TOFILE);  // unchecked: the name goes
        char text[64] = {};
        WinQueryDlgItemText(dlg, IDC_PRINT_FILENAME, sizeof text, text);
        EXPECT_STREQ(text, "");
        // Ticked again after the name was cleared, so the file name that comes back can only be
        // the one set next.
        Click(dlg, IDC_PRINT_TOFILE);
        WinSetDlgItemText(dlg, IDC_PRINT_FILENAME, file.c_str());
        Command(dlg, IDC_PRINT_PRINT);
    });
    EXPECT_TRUE(ran_);
    ASSERT_EQ(result, 1u);
    const PXLPRINTER& p = settings.printer;
    EXPECT_STREQ(p.szPrinterName, "Mono");
    EXPECT_STREQ(p.szQueueName, "MONOQ");
    EXPECT_STREQ(p.szDriverName, "PSCRIPT");
    EXPECT_STREQ(p.szDeviceName, "Mono Laser");
    EXPECT_STREQ(p.szPortName, "FILE");
    EXPECT_EQ(std::string(p.szFileName), file);
    // The placement includes its far edges: 450 + 101 - 1 = 550 across and 370 + 60 - 1 = 429 up.
    EXPECT_EQ(settings.placement.xLeft, 450);
    EXPECT_EQ(settings.placement.xRight, 550);
    EXPECT_EQ(settings.placement.yBottom, 370);
    EXPECT_EQ(settings.placement.yTop, 429);
    ASSERT_NE(p.pJobProperties, nullptr) << "the caller's own copy";

    // What the dialog chose prints to the file.
    ASSERT_TRUE(PxlPrintImage(instance, bitmap, &settings.placement, &settings.printer));
    EXPECT_TRUE(RenderPdf(file, 20).ok);
    // The job properties belong to the caller after the dialog returns. They are freed only now
    // because the print above still reads them through settings.printer.
    PxlFreeSegment(settings.printer.pJobProperties);
    GpiDeleteBitmap(bitmap);
}

TEST_F(PrintDialog, TheDefaultPrinterIsSelectedAndCancelReturnsZero) {
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "Colour;");
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(40, 30, 0, 0, 255);
    PXLPRINTSETTINGS settings{};
    settings.bitmap = bitmap;
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        // Colour is item 0 in the sorted list. With a valid default the page already holds the
        // bitmap and the buttons are enabled, without any selection message.
        EXPECT_EQ(Selection(dlg, IDC_PRINT_PRINTERS), 0);
        EXPECT_TRUE(Enabled(dlg, IDC_PRINT_LEFT));
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_QUERYBITMAP, 0, 0)),
                  bitmap);
        SIZEL size{};
        WinSendDlgItemMsg(dlg, IDC_PRINT_PAGE, PGM_QUERYSIZE, &size, nullptr);
        EXPECT_EQ(size.cx, 40);
        EXPECT_EQ(size.cy, 30);
        Command(dlg, IDC_CANCEL);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(settings.printer.szPrinterName[0], 0) << "Cancel leaves the settings alone";
    // The shift binds tighter than the mask, so this tests a flag in the upper 16 bits of the
    // status.
    EXPECT_EQ(PxlQueryStatus(instance) >> 16 & PXLF_PAGECLASS, PXLF_PAGECLASS);
    GpiDeleteBitmap(bitmap);
}

// Keys for the page window's tracking, sent from inside the tracking loop.
constexpr ULONG UM_TRACKKEYS = WM_USER + 10;
// A global because KeysProc is a bare window procedure and the message carries no parameters. It
// must be set before UM_TRACKKEYS is posted.
HWND gTracked = NULLHANDLE;
MRESULT EXPENTRY KeysProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != UM_TRACKKEYS) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Three steps right and two up, matching the 3 and 2 in the expected position. The newline
    // must come last, since it ends the tracking.
    for (USHORT vk : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP, VK_UP, VK_NEWLINE})
        WinTestKey(gTracked, vk, 0, 0);
    return nullptr;
}

TEST_F(PrintDialog, DraggingTheImageMovesItOnThePage) {
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", "Colour;");
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(300, 200, 0, 0, 255);
    PXLPRINTSETTINGS settings{};
    settings.bitmap = bitmap;
    WinRegisterClass(hab_, "PxlTestKeys", KeysProc, 0, 0);
    // An object window is never shown; this one exists only to receive the posted message while
    // the mouse is being tracked.
    HWND keys = WinCreateWindow(HWND_OBJECT, "PxlTestKeys", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                1, nullptr, nullptr);
    ASSERT_NE(keys, NULLHANDLE);
    POINTL before{}, after{}, expected{};
    SIZEL size{};
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        gTracked = WinWindowFromID(dlg, IDC_PRINT_PAGE);
        // A square page lets one scale, side / 1000, serve both directions in the sums below.
        WinSendMsg(gTracked, PGM_SETPAGESIZE, MPFROMLONG(1000), MPFROMLONG(1000));
        POINTL start{100, 100};
        WinSendMsg(gTracked, PGM_SETPOSITION, &start, nullptr);
        WinTestProcessEvents();
        RECTL r{};
        WinQueryWindowRect(gTracked, &r);
        before = Position(dlg);
        // The square page inside the one-pel frame; the image's middle zone moves it.
        const LONG side = std::min(r.xRight, r.yTop) - 2;
        // The square is centred in what the frame leaves, so half of the spare width or height,
        // plus the one-pel frame, lies before it.
        const LONG left = 1 + (r.xRight - 2 - side) / 2, bottom = 1 + (r.yTop - 2 - side) / 2;
        // The image covers 100 to 400 across and 100 to 300 up, so page point 250, 200 is its
        // centre. A press nearer an edge could size the image instead of moving it.
        const LONG x = left + 250 * side / 1000, y = bottom + 200 * side / 1000;
        // Three pels right and two up, converted back to page pels.
        expected = {(100 * side / 1000 + 3) * 1000 / side, (100 * side / 1000 + 2) * 1000 / side};
        // Posted, not sent: a send would run KeysProc at once, before the button press has started
        // any tracking.
        WinPostMsg(keys, UM_TRACKKEYS, nullptr, nullptr);
        WinTestMouse(gTracked, WM_BUTTON1DOWN, x, y);
        WinTestProcessEvents();
        // The expected value rounds down twice, to window pels and back. With a side of 250, 100
        // becomes 25, plus 3 is 28, and back is 112; upward 27 gives 108.
        after = Position(dlg);
        WinSendMsg(gTracked, PGM_QUERYSIZE, &size, nullptr);
        if (const char* shots = std::getenv("PXL_DIALOG_SHOTS"))
            WinTestRenderToFile(dlg, (std::string(shots) + "/print-moved.png").c_str());
        Command(dlg, IDC_CANCEL);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(before.x, 100);
    EXPECT_EQ(after.x, expected.x) << "moved right";
    EXPECT_EQ(after.y, expected.y) << "moved up";
    EXPECT_EQ(size.cx, 300) << "a move keeps the size";
    EXPECT_EQ(size.cy, 200);
    WinDestroyWindow(keys);
    GpiDeleteBitmap(bitmap);
}

// Zones are 0 for the near edge, 1 for the middle and 2 for the far edge. At extent 100 and border
// 4 the edges are 0 to 3 and 96 to 99. Extent 12 is where border and thirds agree; at 9 three
// borders no longer fit, so each zone gets 3. An extent of 1 is all middle, so a tiny image can
// still be moved.
TEST(PageZone, EdgesOfABorderOrThirds) {
    const struct {
        LONG offset, extent, border;
        int zone;
    } kCases[] = {{0, 100, 4, 0},  {3, 100, 4, 0}, {4, 100, 4, 1}, {95, 100, 4, 1},
                  {96, 100, 4, 2}, {0, 12, 4, 0},  {4, 12, 4, 1},  {8, 12, 4, 2},
                  {0, 9, 4, 0},    {3, 9, 4, 1},   {6, 9, 4, 2},   {0, 1, 4, 1}};
    for (const auto& c : kCases)
        EXPECT_EQ(PageZone(c.offset, c.extent, c.border), c.zone)
            << c.offset << " of " << c.extent << " border " << c.border;
}

}  // namespace
