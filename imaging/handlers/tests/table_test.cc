// The module's entry, its table, error texts, properties protocol and
// install notifications, through the real imaging library.
#include <string>

#include "imaging/handlers/tests/handlers_env.h"
#include "platform/kernel/modules.h"

namespace {

using namespace handlers_test;

// What one handler is expected to register. The same rows serve both the raw table from the module
// and the formats after registration.
struct Row {
    const char* name;
    const char* description;
    const char* extension;
    USHORT flags;            ///< as registered: the handler's and the library's bits
    // Compared as a string with what Procedures() builds, so the letters must stand in that order.
    const char* procedures;  ///< i t r l s p e n: present procedures
};

// A row's position is both its index in the module's table and its FormatIndex, so rows can't be
// reordered or inserted on one side alone.
const Row kTable[] = {
    {"Tessaro 1.1 Bitmap", "Tessaro 1.1 Bitmap File Format", "BMP", 0x000B, "rlspen"},
    {"Tessaro 1.2 Bitmap", "Tessaro 1.2 Bitmap File Format", "BMP", 0x000B, "rlspen"},
    {"Tessaro 2.0 Bitmap", "Tessaro 2.0 Bitmap File Format", "BMP", 0x000B, "rlse"},
    {"Windows 3.0 Bitmap", "Windows 3.0 Bitmap File Format", "BMP", 0x0009, "rle"},
    {"CompuServe GIF", "CompuServe Graphics Interchange Format", "GIF", 0x0009, "itrle"},
    {"Metafile", "Tessaro Metafile", "MET", 0x0007, "rlse"},
    {"PSEG", "Zeb Page Segment", "PSG", 0x0006, "spen"},
    {"Postscript", "Adobe Postscript Language", "PS", 0x0006, "spen"},
};

// Turns the set pointers into letters in a fixed order. A missing procedure and an unexpected one
// both change the string, so one comparison covers all eight pointers.
std::string Procedures(const HANDLERENTRY& e) {
    std::string s;
    if (e.pfnInitialize) s += 'i';
    if (e.pfnTerminate) s += 't';
    if (e.pfnRecognize) s += 'r';
    if (e.pfnLoad) s += 'l';
    if (e.pfnSave) s += 's';
    if (e.pfnProperties) s += 'p';
    if (e.pfnErrorText) s += 'e';
    if (e.pfnInstallNotify) s += 'n';
    return s;
}

// A plain TEST without the Handlers fixture, since it needs the table as the module exports it,
// before registration has touched it.
TEST(Table, TheExportHandsOutEightEntriesWithoutAModuleYet) {
    ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1);
    HMODULE module;
    char fail[32];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "PXLFMT16", &module), NO_ERROR);
    // Ordinal 0 makes the lookup go by name.
    PFN fn;
    ASSERT_EQ(DosQueryProcAddr(module, 0, "PXLQUERYHANDLERINFO", &fn), NO_ERROR);
    HANDLERENTRY* table = nullptr;
    EXPECT_EQ(reinterpret_cast<PFNPXLQUERYHANDLERINFO>(fn)(&table), 8);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].hmod, 0u) << "filled in by the imaging library at registration";
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(kTable[i].name);
        EXPECT_STREQ(table[i].info.szShortName, kTable[i].name);
        EXPECT_STREQ(table[i].info.szDescription, kTable[i].description);
        EXPECT_STREQ(table[i].info.szExtension, kTable[i].extension);
        // Before registration only the bits under 0x000C are present: 0x000B leaves 0x0008 and
        // 0x0007 leaves 0x0004. The full value is checked after registration in the next test.
        EXPECT_EQ(table[i].info.fsProperties, kTable[i].flags & 0x000C);
        EXPECT_EQ(table[i].info.usVersionMajor, 1);
        EXPECT_EQ(table[i].info.usVersionMinor, 0);
        EXPECT_NE(table[i].info.szAuthor[0], 0);
        EXPECT_EQ(Procedures(table[i]), kTable[i].procedures);
    }
    EXPECT_EQ(table[3].pfnLoad, table[2].pfnLoad) << "2.0 and Windows 3.0 share their reader";
    EXPECT_EQ(table[3].pfnRecognize, table[2].pfnRecognize);
    // Comes after the last look at the table, because its procedures lie in the module and its
    // pointers are not to be used once that is released.
    DosFreeModule(module);
}

// Counterpart of the test above: the same eight rows after registration, now with the complete
// flags and a module handle in each entry.
TEST_F(Handlers, RegistrationGivesTheFlagsAndTheModule) {
    for (int i = 0; i < 8; ++i) {
        FORMATINFO info{};
        ASSERT_TRUE(PxlQueryFormatInfo(format(FormatIndex(i)), &info));
        EXPECT_EQ(info.fsProperties, kTable[i].flags) << kTable[i].name;
        EXPECT_NE(format(FormatIndex(i))->entry.hmod, 0u);
    }
}

// The position in the list is the error code, so the order matters: code 0 is the missing
// properties text and code 17 the one about metafile boundaries.
TEST_F(Handlers, ErrorTextsAreTheModulesStrings) {
    const char* const kTexts[] = {"No format properties were specified",
                                  "Error opening file",
                                  "Error reading from file",
                                  "Error writing to file",
                                  "Error changing the file pointer",
                                  "Cannot get needed memory",
                                  "Cannot open a device context",
                                  "Cannot create presentation space",
                                  "Cannot create a bitmap",
                                  "Cannot query the bitmap bits",
                                  "Cannot set the bitmap bits",
                                  "Invalid number of colors",
                                  "Cannot find a bitmap corresponding to display device",
                                  "No device forms were specified in the format properties",
                                  "24 bit/pel displays are not supported",
                                  "Invalid bitmap format",
                                  "An error occurred generating the encoded bitmap data",
                                  "An error occurred while determining the metafile boundaries",
                                  "The data compression type was unrecognized",
                                  "An error occurred converting the PIF file to a metafile"};
    for (USHORT code = 0; code < 20; ++code) {
        ASSERT_TRUE(PxlSetErrorCode(format(GIF), code));
        // Cleared for each code, so a call that writes nothing can't pass with the text of the
        // code before.
        char text[128] = {};
        EXPECT_GT(PxlQueryErrorString(instance_, text, sizeof text), 0);
        EXPECT_STREQ(text, kTexts[code]);
    }
    // A real failure: the 1.1 saver without properties.
    HBITMAP b = MakeBitmap(2, 2, [](ULONG, ULONG) { return Pel{1, 2, 3}; });
    EXPECT_EQ(save(BMP11, "A.BMP", nullptr, b), "");
    EXPECT_EQ(error(), HandlerError(BMP11, FMTERR_NOPROPERTIES));
    GpiDeleteBitmap(b);
}

// The values read first were not stored by this test: they must already be in the profile from the
// installation. Only then is the library removed, as afterwards there is nothing left to read.
TEST_F(Handlers, InstallationWritesTheDefaultsAndRemovalDeletesThem) {
    const Bmp11Settings b11 = ReadBmp11(stored(BMP11, kBmp11PropertiesSize).data());
    EXPECT_EQ(b11.bitsPerPel, 24) << "the display's bit count";
    EXPECT_EQ(b11.grey, 0);
    const DeviceForms forms = ReadBmp12(stored(BMP12, kBmp12PropertiesSize).data());
    EXPECT_STREQ(forms[0].name, "Independent");
    EXPECT_EQ(forms[0].displayWidth, 0);
    EXPECT_EQ(forms[0].bitsPerPel, 4);
    EXPECT_EQ(forms[0].include, 1);
    const USHORT sizes[5][3] = {
        {640, 350, 4}, {640, 480, 4}, {1024, 768, 8}, {1024, 768, 8}, {1024, 1024, 8}};
    // Form 0 is the device independent one, checked above, so form i belongs to row i - 1 of the
    // sizes. Form 0 is also the only one included by default.
    for (int i = 1; i < 6; ++i) {
        EXPECT_NE(forms[i].name[0], 0);
        EXPECT_EQ(forms[i].displayWidth, sizes[i - 1][0]);
        EXPECT_EQ(forms[i].displayHeight, sizes[i - 1][1]);
        EXPECT_EQ(forms[i].bitsPerPel, sizes[i - 1][2]);
        EXPECT_EQ(forms[i].include, 0);
        EXPECT_EQ(forms[i].grey, 0);
    }
    const PageSegmentSettings pseg = ReadPageSegment(stored(PSEG, 12).data());
    EXPECT_EQ(pseg.dither.scale, 0x20000);
    EXPECT_EQ(pseg.dither.darkness, 3);
    EXPECT_EQ(pseg.pattern, 0xFFFF0003u);
    const PostScriptSettings ps = ReadPostScript(stored(PS, 4).data());
    EXPECT_EQ(ps.colorMode, 2);
    EXPECT_EQ(ps.encapsulated, 0);

    // The last argument 0 asks for removal. Every key that held defaults must then be gone, not
    // merely emptied, so the size query itself has to fail.
    ASSERT_EQ(PxlInstallHandler(instance_, "PXLFMT16", 0), kOk);
    for (const char* key : {kBmp11Key, kBmp12Key, kPageSegmentKey, kPostScriptKey}) {
        ULONG size = 0;
        EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kFormatInfoApp, key, &size)) << key;
    }
}

// One call has two uses: with a null block it returns the size needed, and with a block it fills
// it and returns PXLPROP_DONE. A caller asks for the size first and allocates by it.
TEST_F(Handlers, PropertiesProtocol) {
    const struct {
        FormatIndex format;
        LONG size;
        const char* key;
    } kFormats[] = {{BMP11, 4, kBmp11Key},
                    {BMP12, 252, kBmp12Key},
                    {PSEG, 12, kPageSegmentKey},
                    {PS, 4, kPostScriptKey}};
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(PxlQueryFormatProperties(format(f.format), nullptr, PXLPROP_QUERY), f.size);
        // The 8 spare bytes let the loop below store one byte more than the format's size without
        // reading past the block.
        std::vector<BYTE> block(f.size + 8);
        EXPECT_EQ(PxlQueryFormatProperties(format(f.format), block.data(), PXLPROP_QUERY),
                  PXLPROP_DONE);
        // 7 stands for a mode the handlers don't know, which must fail even though the block is
        // good.
        EXPECT_EQ(PxlQueryFormatProperties(format(f.format), block.data(), 7), PXLPROP_FAILED);
        // Stored data of any other size is refused, tried one byte to either side: for a block of
        // 4, 3 and 5 bytes. Each write replaces the stored value, so the valid query has to come
        // before this loop.
        for (ULONG wrong : {ULONG(f.size - 1), ULONG(f.size + 1)}) {
            PrfWriteProfileData(HINI_USERPROFILE, kFormatInfoApp, f.key, block.data(), wrong);
            EXPECT_EQ(PxlQueryFormatProperties(format(f.format), block.data(), PXLPROP_QUERY),
                      PXLPROP_FAILED)
                << wrong << " bytes stored";
        }
    }
    // A format without a properties procedure answers size 0, which tells a caller that there is
    // nothing to set, and fails when given a block all the same.
    std::vector<BYTE> any(16);
    EXPECT_EQ(PxlQueryFormatProperties(format(BMP20), nullptr, PXLPROP_QUERY), 0);
    EXPECT_EQ(PxlQueryFormatProperties(format(BMP20), any.data(), PXLPROP_QUERY), PXLPROP_FAILED);
}

}  // namespace
