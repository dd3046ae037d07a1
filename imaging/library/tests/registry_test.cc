// The handler registry: registration from the profile list, enumeration,
// installation and removal, the format records' services.
#include <cstring>
#include <string>

#include "imaging/library/tests/library_env.h"

namespace {

using namespace imaging_test;

// Fixture for tests that put handler library names in the profile list before Start, or install
// them afterwards, and compare the formats an instance then holds.
class Registry : public Library {
  protected:
    // Walks an enumeration from position 0 until it returns null and collects the short names, so
    // results can be compared in order. A mask of 0 lets every format through.
    std::vector<std::string> Names(HIAB instance, USHORT mask = 0) {
        std::vector<std::string> names;
        HENUMFORMAT e = PxlCreateEnumFormat(instance, mask);
        for (HFORMAT f = PxlQueryEnumFormat(e, 0); f != nullptr;
             f = PxlQueryEnumFormat(e, PXLENUM_NEXT)) {
            FORMATINFO info;
            EXPECT_TRUE(PxlQueryFormatInfo(f, &info));
            names.push_back(info.szShortName);
        }
        // Reading the code clears it, so callers can check for errors of their own afterwards.
        PxlQueryErrorCode(instance);  // the end of the enumeration set 0xF005
        EXPECT_TRUE(PxlDestroyEnumFormat(e));
        return names;
    }
};

TEST_F(Registry, LibrariesRegisterInListOrderAndEmptyNamesAreSkipped) {
    // The list has a double blank and three names that yield no format. None of them may stop the
    // names behind it from registering.
    SetInstalled("PXLTEST2  PXLNONE PXLTEST NOSUCHLIB PXLEMPTY");
    HIAB instance = Start();
    EXPECT_EQ(Names(instance), (std::vector<std::string>{"Test Two", "Test Raster", "Test Failing",
                                                         "Test Save Only", "Test Late"}))
        << "the entry with a load procedure and no recognition is never registered";
    // PXLTEST supplies four of the five formats, so the procedure runs once for the library and
    // not once per format.
    EXPECT_EQ(Probe()->initializations, 1) << "the initialisation procedure ran once";
    for (LONG i = 0; i < 5; ++i) {
        EXPECT_EQ(PxlQueryFormatIndex(instance->formats[i]), i);
        EXPECT_EQ(PxlQueryHiab(instance->formats[i]), instance);
    }
    // Format 0 comes from PXLTEST2 and formats 1 to 4 from PXLTEST, so the last four share one
    // module handle.
    EXPECT_NE(instance->formats[0]->entry.hmod, instance->formats[1]->entry.hmod);
    EXPECT_EQ(instance->formats[1]->entry.hmod, instance->formats[4]->entry.hmod);
    Stop(instance);
    EXPECT_EQ(Probe()->terminations, 1);
    EXPECT_EQ(Probe()->userPointerSeen, Probe()) << "the user pointer the handler set";
}

TEST_F(Registry, PropertyFlagsComeFromTheProcedures) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    struct Case {
        USHORT mask;
        std::vector<std::string> names;
    };
    // A format must have all the bits of the mask. Loadable and saveable together therefore leave
    // only the two formats found in both of the single lists.
    const Case cases[] = {
        {PXLFMT_LOADABLE, {"Test Raster", "Test Failing", "Test Late"}},
        {PXLFMT_SAVEABLE, {"Test Raster", "Test Failing", "Test Save Only"}},
        {PXLFMT_LOADABLE | PXLFMT_SAVEABLE, {"Test Raster", "Test Failing"}},
        {PXLFMT_COMPOSITE, {"Test Save Only"}},
        {PXLFMT_RASTER | PXLFMT_LOADABLE, {"Test Raster", "Test Failing", "Test Late"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(instance, c.mask), c.names) << c.mask;
        EXPECT_EQ(PxlQueryNumFormats(instance, c.mask), static_cast<LONG>(c.names.size()));
    }
    FORMATINFO info;
    ASSERT_TRUE(PxlQueryFormatInfo(instance->formats[2], &info));
    EXPECT_EQ(info.fsProperties, PXLFMT_COMPOSITE | PXLFMT_SAVEABLE)
        << "the handler's claim of loadable is dropped";
    EXPECT_STREQ(info.szExtension, "TSO");
    EXPECT_EQ(info.usVersionMajor, 1);
}

TEST_F(Registry, EnumerationPositions) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    HENUMFORMAT e = PxlCreateEnumFormat(instance, 0);
    // A new enumeration stands at 0, so there is nothing before it.
    EXPECT_EQ(PxlQueryEnumFormat(e, PXLENUM_PREVIOUS), nullptr);
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_NOFORMATS));
    EXPECT_EQ(e->position, 0) << "a failed query does not move";
    struct Step {
        SHORT position;
        int expected;  // index of the format, -1 for none
    };
    // Values from 0 up are absolute positions among the four formats; the named constants move
    // relative to the last success. After 2 is reached, 4 and -4 both fail, and the next step back
    // still gives 1, which shows that failures leave the position alone.
    const Step steps[] = {{0, 0},
                          {PXLENUM_NEXT, 1},
                          {PXLENUM_CURRENT, 1},
                          {3, 3},
                          {PXLENUM_NEXT, -1},
                          {PXLENUM_CURRENT, 3},
                          {PXLENUM_PREVIOUS, 2},
                          {4, -1},
                          {-4, -1},
                          {PXLENUM_PREVIOUS, 1}};
    for (const Step& s : steps) {
        HFORMAT f = PxlQueryEnumFormat(e, s.position);
        EXPECT_EQ(f, s.expected < 0 ? nullptr : instance->formats[s.expected]) << s.position;
        EXPECT_EQ(PxlQueryErrorCode(instance), s.expected < 0 ? Own(PXLERR_NOFORMATS) : kOk);
    }
    EXPECT_TRUE(PxlDestroyEnumFormat(e));
}

TEST_F(Registry, InstallAndRemoveEditTheList) {
    HIAB instance = Start();
    // The name is stored in capitals and without its extension, so the list holds one form however
    // the caller spells it.
    EXPECT_EQ(PxlInstallHandler(instance, "pxltest.dll", 1), kOk);
    EXPECT_EQ(Installed(), "PXLTEST");
    EXPECT_EQ(PxlQueryNumFormats(instance, 0), 4) << "new formats join the instance at once";
    EXPECT_EQ(Probe()->installs, 2) << "one notification per new format that has the procedure";
    EXPECT_EQ(PxlInstallHandler(instance, "PXLTEST2", 1), kOk);
    EXPECT_EQ(Installed(), "PXLTEST PXLTEST2");
    EXPECT_EQ(PxlQueryNumFormats(instance, 0), 5);

    struct Case {
        const char* name;
        USHORT install;
        ULONG expected;
    };
    // The installed check looks for the name anywhere in the list text, so even a fragment such as
    // "PXLTES" counts as present. ".DLL" is removed before the check for a period, which is why
    // "PxlTest2.DLL" gets as far as being found while "A.B" is refused.
    const Case cases[] = {
        {"PXLTEST", 1, Own(PXLINST_ALREADY)},
        {"PXLTES", 1, Own(PXLINST_ALREADY)},  // a part of an installed name
        {"TEST2", 1, Own(PXLINST_ALREADY)},
        {"PxlTest2.DLL", 1, Own(PXLINST_ALREADY)},
        {"PXLEMPTY", 1, Own(PXLINST_NOFORMATS)},
        {"PXLNONE", 1, Own(PXLINST_NOFORMATS)},
        {"NOSUCHLIB", 1, Own(PXLINST_NOFORMATS)},
        {"PXLMANY", 0, Own(PXLINST_NOTINSTALLED)},
        {"A.B", 1, Own(PXLINST_PERIOD)},
        {"TWO WORDS", 1, Own(PXLERR_PARAMETER)},
        {"C:\\DIR\\PXLTEST", 1, Own(PXLERR_PARAMETER)},
        {"", 1, Own(PXLERR_PARAMETER)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PxlInstallHandler(instance, c.name, c.install), c.expected) << c.name;
    // None of the refused calls may have written the profile, including those that failed only
    // after looking for the library.
    EXPECT_EQ(Installed(), "PXLTEST PXLTEST2") << "refusals leave the list";

    EXPECT_EQ(PxlInstallHandler(instance, "PXLTEST.DLL", 0), kOk);
    EXPECT_EQ(Installed(), "PXLTEST2") << "the first name goes with the blank behind it";
    // As with installing, only the two formats that have the procedure are notified.
    EXPECT_EQ(Probe()->removals, 2);
    EXPECT_EQ(PxlQueryNumFormats(instance, 0), 5) << "removed formats stay until the end";
    EXPECT_EQ(PxlInstallHandler(instance, "pxltest2", 0), kOk);
    EXPECT_EQ(Installed(), "<absent>") << "the last removal deletes the entry";
    // The name passes the check against the instance's formats, which outlive removal, and fails
    // only at the list. PXLMANY above was never registered and so got the other code.
    EXPECT_EQ(PxlInstallHandler(instance, "PXLTEST", 0), Own(PXLINST_INTERNAL))
        << "registered here, but no longer in the list";
}

TEST_F(Registry, RemovalTakesTheWholeNameOnly) {
    // PXLTEST2X stands first, so a search for the bare text PXLTEST2 would hit it and damage the
    // wrong name.
    SetInstalled("PXLTEST2X PXLTEST2 PXLMANY");
    HIAB instance = Start();
    EXPECT_EQ(PxlInstallHandler(instance, "PXLTEST2", 0), kOk);
    EXPECT_EQ(Installed(), "PXLTEST2X PXLMANY");
    EXPECT_EQ(PxlInstallHandler(instance, "PXLMANY", 0), kOk);
    EXPECT_EQ(Installed(), "PXLTEST2X") << "the last name goes with the blank before it";
}

TEST_F(Registry, AtMost256Formats) {
    // PXLMANY fills 0 to 199 and PXLTEST 200 to 203. The second PXLMANY starts at 204 and gets
    // only 52 places, so the last one, 255, is its number 51 counted from 0.
    SetInstalled("PXLMANY PXLTEST PXLMANY");
    HIAB instance = Start();
    EXPECT_EQ(PxlQueryNumFormats(instance, 0), 256);
    EXPECT_EQ(instance->formats[200]->entry.info.szShortName, std::string("Test Raster"));
    EXPECT_EQ(instance->formats[255]->entry.info.szShortName, std::string("Many 51"));
    EXPECT_EQ(PxlInstallHandler(instance, "PXLTEST2", 1), Own(PXLINST_NOFORMATS))
        << "a full table takes no more";
}

TEST_F(Registry, PropertiesAndUserPointer) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    HFORMAT raster = instance->formats[0], failing = instance->formats[1];
    char block[4];
    // With a null buffer the call returns the size needed, so a caller can allocate before asking
    // for the data.
    EXPECT_EQ(PxlQueryFormatProperties(raster, nullptr, 0), 4);
    EXPECT_EQ(PxlQueryFormatProperties(raster, block, PXLPROP_QUERY), PXLPROP_DONE);
    // The block is exactly 4 bytes with no terminator, so the length must be given.
    EXPECT_EQ(std::string(block, 4), "PROP");
    EXPECT_EQ(PxlQueryFormatProperties(raster, block, PXLPROP_DIALOG), PXLPROP_CANCELLED);
    EXPECT_EQ(PxlQueryFormatProperties(failing, nullptr, 0), 0) << "no properties procedure";
    EXPECT_EQ(PxlQueryFormatProperties(failing, block, PXLPROP_QUERY), PXLPROP_FAILED);
    PVOID value = nullptr;
    // The user pointer is null until someone sets it, and the query reports success even then.
    EXPECT_TRUE(PxlQueryUserPointer(failing, &value));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(PxlSetUserPointer(failing, block));
    EXPECT_TRUE(PxlQueryUserPointer(failing, &value));
    EXPECT_EQ(value, block);
}

}  // namespace
