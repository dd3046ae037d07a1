// Byte records and file formats of the window manager: the font attributes
// record, the font dialog's conversion, help files and dialog item numbers.
#include <cstring>

#include "platform/window/helpfile.h"
#include "platform/window/tests/harness.h"

namespace {

// Each test fills a structure or table, passes it through a conversion or window call, and
// compares the result with literal bytes, strings or numbers. The font attributes go out to a byte
// buffer and back, so the layout and the reader are checked against each other. The font dialog
// test replaces the user with a hook and feeds the first result into a second dialog. Help text is
// parsed row by row from a table, and the window test stores values in the extra bytes of its
// class and reads them back.
TEST(Fattrs, WritesAndReadsTheFiftySixByteRecord) {
    FATTRS f;
    f.fsSelection = FATTR_SEL_BOLD | FATTR_SEL_ITALIC;
    f.lMatch = -2;
    std::strcpy(f.szFacename, "Courier");
    f.idRegistry = 0x0102;
    f.usCodePage = 850;
    f.lMaxBaselineExt = 16;
    f.lAveCharWidth = 0x01020304;
    f.fsType = FATTR_TYPE_FIXED;
    f.fsFontUse = FATTR_FONTUSE_OUTLINE;
    BYTE b[FATTRS_SIZE];
    FattrsWrite(f, b);
    // Little-endian: the length 56, then the selection 0x21 for bold and italic, then -2 as FE FF
    // FF FF. The face name starts at offset 8.
    const BYTE head[] = {56,  0,   0x21, 0,   0xFE, 0xFF, 0xFF, 0xFF,
                         'C', 'o', 'u',  'r', 'i',  'e',  'r',  0};
    EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
    // The name field takes 32 bytes, so the rest starts at 40. Code page 850 is 0x0352 and is
    // stored as 52 03; these 16 bytes end the record at 56.
    const BYTE tail[] = {0x02, 0x01, 0x52, 0x03, 16, 0, 0, 0, 4, 3, 2, 1, 1, 0, 2, 0};
    EXPECT_EQ(std::memcmp(b + 40, tail, sizeof tail), 0);
    FATTRS back;
    ASSERT_TRUE(FattrsRead(b, sizeof b, &back));
    // Writing the record again compares what was read as bytes, without listing the fields.
    BYTE again[FATTRS_SIZE];
    FattrsWrite(back, again);
    EXPECT_EQ(std::memcmp(b, again, FATTRS_SIZE), 0);

    EXPECT_FALSE(FattrsRead(b, 55, &back));
    b[0] = 40;
    EXPECT_FALSE(FattrsRead(b, sizeof b, &back)) << "wrong length field";
    b[0] = 56;
    std::memset(b + 8, 'A', 32);  // a face name without terminator stays bounded
    ASSERT_TRUE(FattrsRead(b, sizeof b, &back));
    // All 32 bytes hold letters, yet the last place must hold the terminator, so 31 remain.
    EXPECT_EQ(std::strlen(back.szFacename), 31u);
}

TEST(FontDialog, ChosenFontComesBackAsAttributesAndPointSize) {
    TestAnchor();
    // The hook answers in place of a user. It has no captures because it is passed as a plain
    // function with a context pointer.
    WinSetFontDlgHook(
        [](char* family, LONG* size, USHORT* fs, void*) {
            std::strcpy(family, "DejaVu Sans Mono");
            *size = 12;
            *fs = FATTR_SEL_BOLD;
            return DID_OK;
        },
        nullptr);
    // The caller owns this buffer; the dialog writes the chosen family into it, within
    // usFamilyBufLen.
    char familyBuf[64] = "";
    FONTDLG fd;
    fd.pszTitle = "Source Window Font";
    fd.pszPreview = "parse source s";
    fd.pszPtSizeList = "8 10 12 14 18 24 36";
    fd.pszFamilyname = familyBuf;
    fd.usFamilyBufLen = sizeof familyBuf;
    fd.fl = FNTS_CENTER;
    fd.clrFore = 7;
    ASSERT_NE(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
    EXPECT_EQ(fd.lReturn, DID_OK);
    // The size is fixed point with 16 fraction bits: 12 points are 12 * 65536.
    EXPECT_EQ(fd.fxPointSize >> 16, 12);
    // The nominal size counts tenths of a point, so 12 becomes 120.
    EXPECT_EQ(fd.sNominalPointSize, 120);
    EXPECT_STREQ(fd.fAttrs.szFacename, "DejaVu Sans Mono");
    EXPECT_TRUE(fd.fAttrs.fsSelection & FATTR_SEL_BOLD);
    // The hook reports only bold, so the fixed pitch has to come from the family chosen.
    EXPECT_TRUE(fd.fAttrs.fsType & FATTR_TYPE_FIXED);
    EXPECT_STREQ(familyBuf, "DejaVu Sans Mono");

    // Starting from the attributes record; Cancel changes nothing.
    FONTDLG again;
    again.fl = FNTS_INITFROMFATTRS;
    again.fAttrs = fd.fAttrs;
    again.fxPointSize = fd.fxPointSize;
    WinSetFontDlgHook(
        [](char* family, LONG* size, USHORT*, void*) {
            EXPECT_STREQ(family, "DejaVu Sans Mono");
            EXPECT_EQ(*size, 12);
            return DID_CANCEL;
        },
        nullptr);
    WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &again);
    EXPECT_EQ(again.lReturn, DID_CANCEL);
    // The hook outlives the test unless it is cleared here.
    WinSetFontDlgHook(nullptr, nullptr);
}

struct HelpRow {
    const char* name;
    const char* html;
    std::vector<ULONG> ids;
    const char* firstTitle;
};

TEST(HelpFile, FindsPanelsByIdWithTheirTitles) {
    // The rows cover tag names in either case, ids in double, single or no quotes, and markup
    // inside a heading, which drops out of the title.
    const HelpRow rows[] = {
        {"plain",
         "<section id=\"panel-5\"><h1>Five</h1>x</section><section "
         "id=\"panel-6\"><h2>Six</h2></section>",
         {5, 6},
         "Five"},
        {"case and attributes",
         "<SECTION class=a ID='panel-70'><H3>Seventy <b>bold</b></H3></SECTION>",
         {70},
         "Seventy bold"},
        {"unclosed runs to the end", "<section id=\"panel-1\"><h1>One</h1>text", {1}, "One"},
        {"no id, bad ids",
         "<section><h1>x</h1></section><section id=panel-><section id=\"panel-99999\">",
         {},
         ""},
        {"repeated id keeps the first",
         "<section id=panel-3><h1>A</h1></section><section id=panel-3><h1>B</h1>",
         {3},
         "A"},
        {"truncated tag", "<section id=\"panel-4\"", {}, ""},
    };
    for (const HelpRow& r : rows) {
        std::vector<HelpPanel> panels = HelpParsePanels(r.html);
        std::vector<ULONG> ids;
        for (auto& p : panels) ids.push_back(p.id);
        EXPECT_EQ(ids, r.ids) << r.name;
        // Rows that expect no panels stop at the id comparison; indexing an empty vector would be
        // undefined.
        if (!panels.empty()) {
            EXPECT_EQ(panels[0].title, r.firstTitle) << r.name;
        }
    }
}

TEST(Words, WindowWordsHoldNumbersAndPointers) {
    TestAnchor();
    static int marker = 0;
    // The class reserves 8 extra bytes, so a ULONG at offset 4 fills the last four and offset 8 is
    // already outside.
    WinRegisterClass(TestAnchor(), "Words", WinDefWindowProc, 0, 8);
    HWND w =
        WinCreateWindow(HWND_OBJECT, "Words", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 17, nullptr, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &marker));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &marker);
    EXPECT_TRUE(WinSetWindowULong(w, 4, 0xCAFEF00D));
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0xCAFEF00Du);
    EXPECT_FALSE(WinSetWindowULong(w, 8, 1)) << "past the class's words";
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 17);
    char cls[16];
    WinQueryClassName(w, sizeof cls, cls);
    EXPECT_STREQ(cls, "Words");
    EXPECT_TRUE(WinDestroyWindow(w));
    // The handle is stale now, and the query must give null instead of the old pointer.
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), nullptr);
}

}  // namespace
