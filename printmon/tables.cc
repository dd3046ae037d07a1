// The monitor's fixed tables (see tables.h).
#include "printmon/tables.h"

#include <array>
#include <cstdio>

namespace quill {

// Holds the choices for paper, margins, line spacing and fonts, which the rest of the program
// refers to by position. These positions are stored in the profile, so reordering a table would
// change the meaning of saved settings. The spacing list is computed at its first use; font names
// are found by splitting one number into family and style. The lookup functions answer an index
// outside their table with an empty string or 0. In kPaper the numbers are height, then width, in
// tenths of a millimetre, while the inch labels put the width first: 8.5x11 is 2794 by 2159.
const SizeEntry kPaper[kPaperCount] = {
    {"7.25x10.5", 2667, 1841}, {" 8.5x11 ", 2794, 2159},  {" 8.5x14  ", 3556, 2159},
    {"182x257  ", 2570, 1820}, {"210x297  ", 2970, 2100}, {"   B5    ", 2570, 1820},
    {"   A4    ", 2970, 2100}, {"   A5    ", 2100, 1480}, {"  letter ", 2794, 2159},
    {"  legal  ", 3556, 2159},
};

// Ascending, in tenths of a millimetre, with halves rounded up: 0.75 in is 190.5 and becomes 191.
// The default margin indexes rely on the order: 5 is 0.5 in (127) and 15 is 1.0 in (254).
const LengthEntry kMargins[kMarginCount] = {
    {"  8 mm", 80},  {"  9 mm", 90},  {" 10 mm", 100}, {" 11 mm", 110}, {" 12 mm", 120},
    {"0.5 in", 127}, {" 13 mm", 130}, {" 14 mm", 140}, {" 15 mm", 150}, {" 17 mm", 170},
    {" 19 mm", 190}, {"0.75in", 191}, {" 20 mm", 200}, {" 22 mm", 220}, {" 25 mm", 250},
    {"1.0 in", 254}, {" 27 mm", 270}, {" 30 mm", 300}, {"1.25in", 318}, {" 33 mm", 330},
    {" 35 mm", 350}, {" 37 mm", 370}, {"1.5 in", 381}, {" 40 mm", 400}, {"1.75in", 445},
    {" 45 mm", 450}, {" 50 mm", 500}, {"2.0 in", 508}, {" 60 mm", 600}, {"2.5 in", 635},
    {" 70 mm", 700}, {"3.0 in", 762},
};

// One entry short of kFamilyCount because the last family is the user's own font, which has no
// fixed name. The order must match the rows of kMain and kBold.
const char* const kFamilies[kFamilyCount - 1] = {
    "Courier",     "Helvetica",         "Helvetica Narrow",  "Times Roman",
    "Symbol",      "Helvetica Light",   "Helvetica Black",   "ITC Avant Garde Gothic",
    "ITC Bookman", "ITC Zapf Chancery", "ITC Zapf Dingbats", "New Century Schoolbook",
    "Palatino",
};

namespace {

// 240 down to 70 by 10, 60 down to 35 by 5, 30 down to 0 by 1.
struct Leading {
    // Four characters and the NUL, so each text is padded to the same width.
    std::array<std::array<char, 5>, kLeadingCount> text{};
    std::array<SHORT, kLeadingCount> value{};
    Leading() {
        int i = 0;
        // i is not checked here, so kLeadingCount must cover the three loops: 18 + 6 + 31 = 55
        // entries. Index 34 is the eleventh of the last loop, value 20, which matches the defaults
        // lead_index 34 and lead_size 20.
        auto add = [&](int v) {
            value[i] = static_cast<SHORT>(v);
            if (v == 0)
                std::snprintf(text[i].data(), 5, " 0  ");
            else if (v >= 70)
                std::snprintf(text[i].data(), 5, "%3d ", v / 10);
            else
                std::snprintf(text[i].data(), 5, "%d.%d ", v / 10, v % 10);
            ++i;
        };
        for (int v = 240; v >= 70; v -= 10) add(v);
        for (int v = 60; v >= 35; v -= 5) add(v);
        for (int v = 30; v >= 0; --v) add(v);
    }
};

const Leading& leading() {
    // Built once, at the first call, and kept to the end of the process, so the text pointers
    // handed out stay valid.
    static const Leading l;
    return l;
}

using Names = std::array<const char*, 4>;  // regular, italic, bold, bold italic

// A family without a separate bold or italic face repeats a name, so that each style number finds
// an entry.
const Names kMain[kFamilyCount - 1] = {
    {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
    {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
    {"Helvetica-Narrow", "Helvetica-Narrow-Oblique", "Helvetica-Narrow-Bold",
     "Helvetica-Narrow-BoldOblique"},
    {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
    {"Symbol", "Symbol", "Symbol", "Symbol"},
    {"Helvetica-Light", "Helvetica-LightOblique", "Helvetica-Light", "Helvetica-LightOblique"},
    {"Helvetica-Black", "Helvetica-BlackOblique", "Helvetica-Black", "Helvetica-BlackOblique"},
    {"AvantGarde-Book", "AvantGarde-BookOblique", "AvantGarde-Demi", "AvantGarde-DemiOblique"},
    {"Bookman-Light", "Bookman-LightItalic", "Bookman-Demi", "Bookman-DemiItalic"},
    {"ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic",
     "ZapfChancery-MediumItalic"},
    {"ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats"},
    {"NewCenturySchlbk-Roman", "NewCenturySchlbk-Italic", "NewCenturySchlbk-Bold",
     "NewCenturySchlbk-BoldItalic"},
    {"Palatino-Roman", "Palatino-Italic", "Palatino-Bold", "Palatino-BoldItalic"},
};

// The companion font for emphasis, under the same number as the main font. Most families swap the
// weight, so bold text still stands out when the main font is bold already; families with a single
// face, such as Symbol, repeat it.
const Names kBold[kFamilyCount - 1] = {
    {"Courier-Bold", "Courier-BoldOblique", "Courier", "Courier-Oblique"},
    {"Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica", "Helvetica-Oblique"},
    {"Helvetica-Narrow-Bold", "Helvetica-Narrow-BoldOblique", "Helvetica-Narrow",
     "Helvetica-Narrow-Oblique"},
    {"Times-Bold", "Times-BoldItalic", "Times-Roman", "Times-Italic"},
    {"Symbol", "Symbol", "Symbol", "Symbol"},
    {"Helvetica-Light", "Helvetica-LightOblique", "Helvetica", "Helvetica-Oblique"},
    {"Helvetica-Black", "Helvetica-BlackOblique", "Helvetica", "Helvetica-Oblique"},
    {"AvantGarde-Demi", "AvantGarde-DemiOblique", "AvantGarde-Book", "AvantGarde-BookOblique"},
    {"Bookman-Demi", "Bookman-DemiItalic", "Bookman-Light", "Bookman-LightItalic"},
    {"ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic",
     "ZapfChancery-MediumItalic"},
    {"ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats"},
    {"NewCenturySchlbk-Bold", "NewCenturySchlbk-BoldItalic", "NewCenturySchlbk-Roman",
     "NewCenturySchlbk-Italic"},
    {"Palatino-Bold", "Palatino-BoldItalic", "Palatino-Roman", "Palatino-Italic"},
};

const char* pick(const Names* table, int fontnum) {
    // Thirteen families of four styles give 0 to 51. The user font, 52, falls outside and yields
    // an empty string, so its name has to come from the settings.
    if (fontnum < 0 || fontnum >= (kFamilyCount - 1) * 4) return "";
    // Number 14 is row 14 / 4 = 3, Times, and column 14 % 4 = 2, bold.
    return table[fontnum / 4][fontnum % 4];
}

}  // namespace

const char* LeadingText(int index) {
    return index >= 0 && index < kLeadingCount ? leading().text[index].data() : "";
}

// The 0 for a bad index is also a valid entry, the last one, so a caller cannot tell the two apart
// by the value.
SHORT LeadingValue(int index) {
    return index >= 0 && index < kLeadingCount ? leading().value[index] : 0;
}

const char* MainFontName(int fontnum) {
    return pick(kMain, fontnum);
}

const char* BoldFontName(int fontnum) {
    return pick(kBold, fontnum);
}

}  // namespace quill
