// _PXLPRINTIMAGE to files: what Ghostscript renders of the output shows
// where the image went and whether it was dithered.
#include <filesystem>
#include <set>

#include "imaging/library/tests/print_env.h"

namespace {

using namespace imaging_test;

// The resolution equals the dpi the tests pass to RenderPdf, so one pel of a placement is one pel
// of the rendered page.
constexpr const char* kPage = "media=A4\nResolution=100dpi\n";  // 826 x 1169 pels

// Fixture for tests that print a solid bitmap to a file and then look at single pels of the
// rendered page.
class Print : public Library {
  protected:
    std::string out(const char* name) { return env_.root() + "/" + name; }
};

TEST_F(Print, MonochromePrintersGetADitheredCopyColourPrintersTheColours) {
    // Mid grey has no exact match on a black and white page, so dithering must show as a mix of
    // both. Solid red must come out as red alone.
    const struct {
        const char* options;
        BYTE red, green, blue;
        std::set<unsigned> colours;
    } kCases[] = {
        {"ColorModel=Gray\n", 128, 128, 128, {0x000000, 0xFFFFFF}},
        {"", 255, 0, 0, {0xFF0000}},
    };
    HIAB instance = Start();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        const std::string file = out("page.pdf");
        // Both cases write the same name. Without the removal, a print that wrote nothing could
        // pass on the earlier case's page.
        std::filesystem::remove(file);
        DRIVDATA properties;
        PXLPRINTER printer = FilePrinter(file, std::string(kPage) + c.options, &properties);
        HBITMAP bitmap = SolidBitmap(40, 20, c.red, c.green, c.blue);
        // Edges are included, so this is 200 by 100 pels: the 40 by 20 bitmap enlarged five times.
        RECTL placement{100, 100, 299, 199};
        ASSERT_TRUE(PxlPrintImage(instance, bitmap, &placement, &printer));
        EXPECT_EQ(PxlQueryErrorCode(instance), kOk);
        EXPECT_EQ(PxlQueryStatus(instance) & PXLS_PRINTING, 0u);
        BITMAPINFOHEADER2 header = PxlBitmapHeader(0, 0, 0);
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(bitmap, &header));
        EXPECT_EQ(header.cBitCount, 24) << "the caller's bitmap is not changed";
        GpiDeleteBitmap(bitmap);

        const Raster page = RenderPdf(file, 100);
        ASSERT_TRUE(page.ok) << "Ghostscript opens the output";
        std::set<unsigned> seen;
        // Placements count y from the bottom but Pel counts from the top, hence height - 1 - y.
        // The margin of 3 pels keeps rounding at the image's edges out of the set.
        for (int y = 100 + 3; y < 199 - 3; ++y)
            for (int x = 100 + 3; x < 299 - 3; ++x) seen.insert(page.Pel(x, page.height - 1 - y));
        // Equality works both ways: no other colour may appear, and for grey both black and white
        // must.
        EXPECT_EQ(seen, c.colours);
        EXPECT_EQ(page.Pel(50, page.height - 1 - 50), 0xFFFFFFu) << "outside the placement";
        // Level with the image but to the right of its edge at 299.
        EXPECT_EQ(page.Pel(400, page.height - 1 - 150), 0xFFFFFFu);
    }
}

TEST_F(Print, NoPlacementIsTheBitmapsSizeAtTheOriginAndPlacementsAreClipped) {
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(60, 40, 0, 0, 255);
    DRIVDATA properties;
    PXLPRINTER own = FilePrinter(out("own.pdf"), kPage, &properties);
    // A null placement means the bitmap's own 60 by 40 pels at the lower left corner. The three
    // points below lie in its centre, to its right and above it.
    ASSERT_TRUE(PxlPrintImage(instance, bitmap, nullptr, &own));
    const Raster small = RenderPdf(out("own.pdf"), 100);
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(small.Pel(30, small.height - 1 - 20), 0x0000FFu);
    EXPECT_EQ(small.Pel(80, small.height - 1 - 20), 0xFFFFFFu);
    EXPECT_EQ(small.Pel(30, small.height - 1 - 60), 0xFFFFFFu);

    PXLPRINTER large = FilePrinter(out("large.pdf"), kPage, &properties);
    // Reaches past the page, 826 by 1169 pels, on all four sides. The corners are probed 2 pels
    // inside, to stay clear of rounding.
    RECTL beyond{-500, -500, 5000, 9000};
    ASSERT_TRUE(PxlPrintImage(instance, bitmap, &beyond, &large));
    const Raster whole = RenderPdf(out("large.pdf"), 100);
    ASSERT_TRUE(whole.ok);
    for (auto [x, y] : {std::pair{2, 2},
                        {whole.width - 3, 2},
                        {2, whole.height - 3},
                        {whole.width - 3, whole.height - 3}})
        EXPECT_EQ(whole.Pel(x, y), 0x0000FFu) << x << "," << y << ": the page is covered";
    GpiDeleteBitmap(bitmap);
}

TEST_F(Print, FailuresStorePrintingWasNotSuccessful) {
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(8, 8, 0, 0, 0);
    DRIVDATA properties;
    // Three ways to fail: an empty queue name, a file in a folder that does not exist, and a queue
    // the system does not know. The records share one DRIVDATA, which works because each call
    // fills it with the same options.
    PXLPRINTER noQueue = FilePrinter("", kPage, &properties);
    noQueue.szQueueName[0] = 0;
    PXLPRINTER missingFolder = FilePrinter(out("no/such/folder/x.pdf"), kPage, &properties);
    PXLPRINTER unknownQueue = FilePrinter("", kPage, &properties);
    for (PXLPRINTER* p : {&noQueue, &missingFolder, &unknownQueue}) {
        EXPECT_FALSE(PxlPrintImage(instance, bitmap, nullptr, p));
        EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_PRINT));
        // The printing flag must be cleared on the failure paths too, not only after a finished
        // print.
        EXPECT_EQ(PxlQueryStatus(instance) & PXLS_PRINTING, 0u);
    }
    EXPECT_FALSE(PxlPrintImage(instance, 0, nullptr, &unknownQueue)) << "no bitmap";
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_PRINT));
    // A failed print must not create the missing folder on the way.
    EXPECT_FALSE(std::filesystem::exists(out("no")));
    GpiDeleteBitmap(bitmap);
}

TEST_F(Print, AsynchronousPrintOnAWorkerThread) {
    HIAB instance = Start();
    HBITMAP bitmap = SolidBitmap(30, 30, 0, 128, 0);
    DRIVDATA properties;
    PXLPRINTER printer = FilePrinter(Environment::path("async.pdf"), kPage, &properties);
    // Despite its name the call returns the print's own result, and the file is rendered straight
    // after it, so it must not return before the output is complete.
    ASSERT_TRUE(PxlPrintImageAsync(instance, bitmap, nullptr, &printer))
        << "a platform path names the file";
    EXPECT_TRUE(RenderPdf(env_.host("async.pdf"), 100).ok);
    PXLPRINTER failing = FilePrinter("", kPage, &properties);
    failing.szQueueName[0] = 0;
    // The worker's failure has to reach the caller both as the result and as the instance's error
    // code.
    EXPECT_FALSE(PxlPrintImageAsync(instance, bitmap, nullptr, &failing));
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_PRINT));
    GpiDeleteBitmap(bitmap);
}

}  // namespace
