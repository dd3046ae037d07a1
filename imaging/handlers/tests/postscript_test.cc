// The PostScript writer: the run-length records, the program's layout, and
// Ghostscript running what we write.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/handlers/postscript.h"
#include "imaging/handlers/tests/handlers_env.h"

namespace {

using namespace handlers_test;

// A record starts with a count byte. With the high bit set, the low seven bits say how often the
// next byte repeats: 0x83 is three times. With it clear, that many literal bytes follow. A count
// therefore ends at 127, and a run starts at three equal bytes, except for what is left over from
// a longer run.
TEST(PostScriptParts, RunLengthRecords) {
    const std::vector<BYTE> long130(130, 4), long128(128, 4);
    std::vector<BYTE> distinct(200);
    for (int i = 0; i < 200; ++i) distinct[i] = BYTE(i);
    // 200 literals exceed one record, so they split into 127 and 73, each part behind its own
    // count byte.
    std::vector<BYTE> distinctRecords = {127};
    distinctRecords.insert(distinctRecords.end(), distinct.begin(), distinct.begin() + 127);
    distinctRecords.push_back(73);
    distinctRecords.insert(distinctRecords.end(), distinct.begin() + 127, distinct.end());
    const struct {
        const char* name;
        std::vector<BYTE> row, records;
    } kCases[] = {
        {"a run, then a literal", {7, 7, 7, 9}, {0x83, 7, 0x01, 9}},
        {"two equal bytes are no run", {5, 5, 6}, {0x03, 5, 5, 6}},
        {"130 equal bytes", long130, {0xFF, 4, 0x83, 4}},
        {"128 equal bytes: the last run of one", long128, {0xFF, 4, 0x81, 4}},
        {"literals around a run", {1, 2, 2, 2, 3}, {0x01, 1, 0x83, 2, 0x01, 3}},
        {"a pair before a run", {1, 1, 2, 2, 2}, {0x02, 1, 1, 0x83, 2}},
        {"one byte", {9}, {0x01, 9}},
        {"200 different bytes", distinct, distinctRecords},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EncodeRow(c.row.data(), c.row.size()), c.records) << c.name;
}

// The weights are a quarter, a half and a quarter, each truncated before adding: white gives 63 +
// 127 + 63 = 253, not 255. For 10, 20, 30 the sum is 2 + 10 + 7 = 19, where one division at the
// end would give 20.
TEST(PostScriptParts, GreyLevelsAndDigits) {
    EXPECT_EQ(GreyLevel(255, 255, 255), 253);
    EXPECT_EQ(GreyLevel(0, 0, 0), 0);
    EXPECT_EQ(GreyLevel(255, 0, 0), 63);
    EXPECT_EQ(GreyLevel(0, 255, 0), 127);
    EXPECT_EQ(GreyLevel(10, 20, 30), 2 + 10 + 7);
    EXPECT_EQ(HexLines({0x83, 0x0A, 0xFD}), "830AFD\r\n");
    std::string line;
    // 39 bytes fill a line of 78 digits, so the 40th byte must start a second line, which gets its
    // own CR LF.
    for (int i = 0; i < 39; ++i) line += "AB";
    EXPECT_EQ(HexLines(std::vector<BYTE>(40, 0xAB)), line + "\r\nAB\r\n") << "lines of 78 digits";
}

// Adds saving with a given encapsulated flag and cutting the result into lines, so that the layout
// can be checked line by line.
class PostScript : public Handlers {
  protected:
    std::string write(HBITMAP b, bool encapsulated, const std::string& name) {
        BYTE block[4];
        WritePostScript({PS_BLACKWHITE, static_cast<USHORT>(encapsulated)}, block);
        return save(PS, name, block, b);
    }
    // Splits at CR LF only. A final CR LF adds no empty line, and a rest without one is marked, so
    // "a\r\nb" gives "a" and "<no CR LF>b" and a missing line end fails the comparison.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back("<no CR LF>" + text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
};

TEST_F(PostScript, TheProgramsLayout) {
    HBITMAP white = MakeBitmap(40, 3, [](ULONG, ULONG) { return Pel{255, 255, 255}; });
    const std::vector<std::string> plain = Lines(write(white, false, "A.PS"));
    ASSERT_GT(plain.size(), 12u);
    EXPECT_EQ(plain[0], "%!PS-Adobe-2.0");
    EXPECT_EQ(plain[1], "%%Creator: Paxelware Postscript format handler");
    EXPECT_EQ(plain[2].rfind("%%Author: ", 0), 0u);
    EXPECT_EQ(plain[3], "%%EndComments");
    EXPECT_EQ(plain[4], "");
    // The later lines are checked relative to this one, so the length of the prolog before it
    // doesn't matter. If the line is absent, size equals plain.size() and the assertion stops the
    // test before an index goes out of range.
    const std::size_t size = std::find(plain.begin(), plain.end(), "/IMGCX 40 def") - plain.begin();
    ASSERT_LT(size + 5, plain.size());
    EXPECT_EQ(plain[size - 2], "1.00 dup scale");
    EXPECT_EQ(plain[size - 1], "20 30 translate");
    EXPECT_EQ(plain[size + 1], "/IMGCY 3 def");
    EXPECT_EQ(plain[size + 2], "/BITSTR IMGCX string def");
    EXPECT_EQ(plain[size + 3], "");
    EXPECT_EQ(plain[size + 4], "IMGCX IMGCY 8 [1 0 0 1 0 0] {BITSTR Readbits} image");
    EXPECT_EQ(plain[size + 5], "");
    // 0xA8 is 0x80 + 40, a run of 40, and 0xFD is 253, the grey of white. Each row is encoded by
    // itself, so the three equal rows give three equal lines.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(plain[size + 6 + row], "A8FD") << "one record of 40 white pels, grey 253";
    EXPECT_EQ(plain[size + 9], "showpage");
    EXPECT_EQ(plain.size(), size + 10);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "%%BoundingBox: 20 30 60 33"), 0);

    // The box is the translation plus the image's size: 20 + 40 = 60 and 30 + 3 = 33. It adds a
    // header line, which moves %%EndComments from index 3 to 4.
    const std::vector<std::string> eps = Lines(write(white, true, "A.EPS"));
    EXPECT_EQ(eps[0], "%!PS-Adobe-2.0 EPSF-3.0");
    EXPECT_EQ(eps[3], "%%BoundingBox: 20 30 60 33") << "where the image is painted";
    EXPECT_EQ(eps[4], "%%EndComments");
    EXPECT_EQ(eps.back(), "A8FD") << "no showpage";
    GpiDeleteBitmap(white);
}

// A null property block is an error here and not a request for defaults: nothing is saved and the
// handler's own code is set.
TEST_F(PostScript, NoPropertiesNoProgram) {
    HBITMAP b = MakeBitmap(2, 2, [](ULONG, ULONG) { return Pel{1, 1, 1}; });
    EXPECT_EQ(save(PS, "A.PS", nullptr, b), "");
    EXPECT_EQ(error(), HandlerError(PS, FMTERR_NOPROPERTIES));
    GpiDeleteBitmap(b);
}

// Ghostscript: no error, the bounding box, and the grey of every pel.
TEST_F(PostScript, GhostscriptPaintsThePelsWeWrote) {
    const ULONG w = 150, h = 7;  // long runs, literals and rows of several lines
    // The first 60 columns are constant within a row and make a run. After them the grey steps by
    // 91 modulo 256 per column, so neighbours differ and become literals.
    auto grey = [](ULONG x, ULONG y) -> BYTE {
        return x < 60 ? BYTE(y * 30) : BYTE((x * 7 + y) * 13);
    };
    HBITMAP b = MakeBitmap(w, h, [&](ULONG x, ULONG y) {
        const BYTE g = grey(x, y);
        return Pel{g, g, g};
    });
    for (bool encapsulated : {false, true}) {
        SCOPED_TRACE(encapsulated ? "EPS" : "PS");
        const std::string name = encapsulated ? "G.EPS" : "G.PS";
        ASSERT_FALSE(write(b, encapsulated, name).empty());
        const std::string file = env_.host(name);
        // The bbox device prints its result to standard error, so the search below depends on that
        // stream being part of bbox.out.
        RunResult bbox = RunProgram(
            {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", file}, true);
        EXPECT_EQ(bbox.code, 0) << bbox.out;
        double box[4] = {};
        const std::size_t at = bbox.out.find("%%HiResBoundingBox:");
        ASSERT_NE(at, std::string::npos) << bbox.out;
        // 19 is the length of "%%HiResBoundingBox:", so scanning starts right after the colon.
        std::sscanf(bbox.out.c_str() + at + 19, "%lf %lf %lf %lf", &box[0], &box[1], &box[2],
                    &box[3]);
        const double want[4] = {20, 30, 20 + w, 30 + h};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], want[i], 0.01) << bbox.out;
        EXPECT_EQ(bbox.out.find("Error"), std::string::npos) << bbox.out;

        // Leaves a margin of 20 at both sides and 30 above and below, a page of 190 by 67. At 72
        // dots per inch a PostScript unit is one pel, so painted pels can be compared one to one.
        const ULONG pageX = w + 40, pageY = h + 60;
        const std::string png = env_.host(name + ".png");
        RunResult page =
            RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pngalpha", "-r72",
                        "-g" + std::to_string(pageX) + "x" + std::to_string(pageY), "-dFIXEDMEDIA",
                        "-sOutputFile=" + png, file});
        ASSERT_EQ(page.code, 0);
        const std::string rgba = RunProgram({"convert", png, "-depth", "8", "rgba:-"}).out;
        ASSERT_EQ(rgba.size(), 4u * pageX * pageY);
        int wrong = 0;
        for (ULONG y = 0; y < h; ++y)
            for (ULONG x = 0; x < w; ++x) {
                const BYTE want = GreyLevel(grey(x, y), grey(x, y), grey(x, y));
                // The PNG's rows run from the top, while the image is placed 30 above the page's
                // bottom. Row 0 of the picture is thus page row 67 - 30 - 7 = 30, and its first
                // pel is at byte 4 * (30 * 190 + 20) = 22880.
                const std::size_t at = 4 * ((pageY - 30 - h + y) * pageX + 20 + x);
                const BYTE got = BYTE(rgba[at]), alpha = BYTE(rgba[at + 3]);
                // An alpha of 255 shows that the pel was painted at all, as the page starts out
                // transparent. Each mismatch is counted, but just the first five are reported.
                if ((got != want || alpha != 255) && wrong++ < 5)
                    ADD_FAILURE() << x << "," << y << ": " << int(got) << " for " << int(want);
            }
        EXPECT_EQ(wrong, 0);
    }
    GpiDeleteBitmap(b);
}

}  // namespace
