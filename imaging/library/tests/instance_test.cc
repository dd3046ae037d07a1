// Instances through the binding layer: set-up failures, error codes and
// their texts, handle checks, the module's life.
#include <cstring>

#include "imaging/library/tests/library_env.h"

namespace {

using namespace imaging_test;

class Instance : public Library {};

TEST_F(Instance, InitialisationFailuresAndCodes) {
    // The code is returned directly, as there is no instance yet to ask for it.
    EXPECT_EQ(PxlInitialize(hab_, nullptr), Own(PXLERR_PARAMETER));

    // Null data with length 0 deletes the entry that SetUp seeded.
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", nullptr, 0);
    // The pointer starts out non-null, so that the null found afterwards shows that PxlInitialize
    // cleared it.
    HIAB instance = reinterpret_cast<HIAB>(8);
    EXPECT_EQ(PxlInitialize(hab_, &instance), Own(PXLERR_INIT)) << "no dither patterns";
    EXPECT_EQ(instance, nullptr);
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", "", 0);
    EXPECT_EQ(PxlInitialize(hab_, &instance), Own(PXLERR_INIT)) << "empty dither patterns";
    EXPECT_EQ(instance, nullptr);
    HMODULE module;
    EXPECT_EQ(DosQueryModuleHandle("PAXEL16", &module), ERROR_MOD_NOT_FOUND)
        << "a failed initialisation leaves the module unloaded";

    SeedPatterns();
    instance = Start();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(PxlQueryNumFormats(instance, 0), 0) << "no handler libraries installed";
    EXPECT_EQ(PxlQueryHab(instance), hab_);
    EXPECT_EQ(PxlQueryStatus(instance), kIdle);
    EXPECT_EQ(DosQueryModuleHandle("PAXEL16", &module), NO_ERROR);
    Stop(instance);
    EXPECT_EQ(DosQueryModuleHandle("PAXEL16", &module), ERROR_MOD_NOT_FOUND)
        << "terminating releases the module";
}

TEST_F(Instance, ReadingTheErrorConsumesIt) {
    HIAB instance = Start();
    // With no handlers installed the enumeration is valid but empty, so asking it for a format
    // fails and leaves a code to read.
    HENUMFORMAT e = PxlCreateEnumFormat(instance, 0);
    EXPECT_EQ(PxlQueryEnumFormat(e, PXLENUM_PREVIOUS), nullptr);
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_NOFORMATS));
    EXPECT_EQ(PxlQueryErrorCode(instance), kOk);

    EXPECT_EQ(PxlQueryEnumFormat(e, 0), nullptr);
    char text[80];
    EXPECT_EQ(PxlQueryErrorString(instance, text, sizeof text),
              static_cast<LONG>(std::strlen("There are no formats")));
    EXPECT_STREQ(text, "There are no formats");
    EXPECT_EQ(PxlQueryErrorCode(instance), kOk) << "the text consumed it";
    EXPECT_GT(PxlQueryErrorString(instance, text, sizeof text), 0);
    EXPECT_STREQ(text, "No error occurred");
    // A size of 6 leaves room for five characters and the terminator, and the result counts the
    // five that were written.
    EXPECT_EQ(PxlQueryErrorString(instance, text, 6), 5) << "cut to the buffer";
    EXPECT_STREQ(text, "No er");
    EXPECT_TRUE(PxlDestroyEnumFormat(e));
}

TEST_F(Instance, HandlerErrorTextsByFormatIndex) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    ASSERT_EQ(PxlQueryNumFormats(instance, 0), 4);
    char text[80];
    // A code set by format 1's handler comes back in its own words.
    ASSERT_TRUE(PxlSetErrorCode(instance->formats[1], 42));
    // Format index 1 goes into the upper 16 bits and 42, which is 0x2A, into the lower.
    EXPECT_EQ(PxlQueryErrorCode(instance), 0x0001002Au);
    // Set again because the read above consumed it. While a handler's error is pending, the status
    // word shows PXLF_HANDLERERROR; fetching the text clears both.
    ASSERT_TRUE(PxlSetErrorCode(instance->formats[1], 42));
    EXPECT_EQ(PxlQueryStatus(instance), kIdle | PXLF_HANDLERERROR << 16);
    EXPECT_GT(PxlQueryErrorString(instance, text, sizeof text), 0);
    EXPECT_STREQ(text, "test handler error 42");
    EXPECT_EQ(PxlQueryStatus(instance), kIdle);
    // A format without an error-text procedure, and an index beyond the formats.
    ASSERT_TRUE(PxlSetErrorCode(instance->formats[2], 1));
    EXPECT_GT(PxlQueryErrorString(instance, text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind("An internal error occurred.", 0), 0u) << text;
    // Index 9 lies beyond the formats 0 to 3, so there is no handler to ask and the general text
    // has to serve.
    instance->error = 0x00090001u;
    EXPECT_GT(PxlQueryErrorString(instance, text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind("An internal error occurred.", 0), 0u) << text;
    // A code without a text.
    instance->error = Own(0x1234);
    // An own code without a text is reported as -1, unlike a handler's, which falls back to the
    // internal-error text.
    EXPECT_EQ(PxlQueryErrorString(instance, text, sizeof text), -1);
}

// Every binding with a handle of the wrong type, a freed one, null or a wild
// address: the failure value, nothing called, the instance unchanged.
TEST_F(Instance, WrongHandlesNeverReachAnExport) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    HFORMAT format = instance->formats[0];
    HENUMFORMAT e = PxlCreateEnumFormat(instance, 0);
    // The first instance keeps the module loaded while this one is ended, so the calls below test
    // the handle and not an absent library.
    HIAB freed = Start();
    Stop(freed);
    HENUMFORMAT freedEnum = PxlCreateEnumFormat(instance, 0);
    PxlDestroyEnumFormat(freedEnum);
    alignas(8) static BYTE zeros[64];
    // Null, readable memory that was never a handle, two wild addresses (8 and
    // 0xFFFFFFFFFFFFFFF0), and a misaligned address one byte into a live instance.
    void* bad[] = {nullptr, zeros, reinterpret_cast<void*>(8), reinterpret_cast<void*>(~0ull << 4),
                   reinterpret_cast<BYTE*>(instance) + 1};
    // A known error serves as a tell-tale: a call that got through could replace or consume it,
    // and the comparisons at the end would show it.
    instance->error = Own(PXLERR_GENERAL);
    const ULONG before = PxlQueryStatus(instance);

    auto asInstance = [](void* p) { return static_cast<HIAB>(p); };
    auto asFormat = [](void* p) { return static_cast<HFORMAT>(p); };
    char text[32];
    FORMATINFO info;
    PVOID user;
    // Live handles of other kinds and a freed one join the list, since pointing at a real object
    // must not be enough.
    std::vector<void*> notInstances(std::begin(bad), std::end(bad));
    notInstances.push_back(format);
    notInstances.push_back(e);
    notInstances.push_back(freed);
    for (void* h : notInstances) {
        SCOPED_TRACE(h);
        // Failure values follow the return type: all ones for status and codes, -1 for counts,
        // null or 0 for handles. All ones cannot be confused with kOk, which is 0xFF00F000.
        EXPECT_EQ(PxlQueryStatus(asInstance(h)), 0xFFFFFFFFu);
        EXPECT_EQ(PxlQueryErrorCode(asInstance(h)), 0xFFFFFFFFu);
        EXPECT_EQ(PxlQueryErrorString(asInstance(h), text, sizeof text), -1);
        EXPECT_EQ(PxlQueryNumFormats(asInstance(h), 0), -1);
        EXPECT_EQ(PxlQueryHab(asInstance(h)), 0u);
        EXPECT_EQ(PxlTerminate(asInstance(h)), 0);
        EXPECT_EQ(PxlCreateEnumFormat(asInstance(h), 0), nullptr);
        EXPECT_EQ(PxlInstallHandler(asInstance(h), "PXLTEST2", 1), 0u);
        EXPECT_EQ(PxlLoadImage(asInstance(h), nullptr, "X", nullptr), 0u);
        EXPECT_EQ(PxlOpenLog(asInstance(h), "X"), nullptr);
        EXPECT_EQ(PxlSmoothImage(asInstance(h), 0), 0u);
    }
    std::vector<void*> notFormats(std::begin(bad), std::end(bad));
    notFormats.push_back(instance);
    notFormats.push_back(e);
    notFormats.push_back(freedEnum);
    for (void* h : notFormats) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(PxlSetErrorCode(asFormat(h), 5));
        EXPECT_EQ(PxlQueryHiab(asFormat(h)), nullptr);
        EXPECT_EQ(PxlQueryFormatIndex(asFormat(h)), -1);
        EXPECT_EQ(PxlQueryFormatProperties(asFormat(h), nullptr, 0), -1);
        EXPECT_FALSE(PxlQueryFormatInfo(asFormat(h), &info));
        EXPECT_FALSE(PxlQueryUserPointer(asFormat(h), &user));
        EXPECT_FALSE(PxlSetUserPointer(asFormat(h), nullptr));
        EXPECT_FALSE(PxlSaveImage(instance, asFormat(h), "X", nullptr, 0));
        // For a load, null is a valid request to recognise the format, so it is left out here; for
        // a save it counts as a wrong handle.
        if (h != nullptr) {
            EXPECT_EQ(PxlLoadImage(instance, asFormat(h), "X", nullptr), 0u);
        }
    }
    for (void* h : {static_cast<void*>(format), static_cast<void*>(instance),
                    static_cast<void*>(freedEnum), static_cast<void*>(zeros)}) {
        EXPECT_EQ(PxlQueryEnumFormat(static_cast<HENUMFORMAT>(h), 0), nullptr);
        EXPECT_FALSE(PxlDestroyEnumFormat(static_cast<HENUMFORMAT>(h)));
        EXPECT_FALSE(PxlWriteLog(static_cast<HLOG>(h), "x", 1, 0, 0));
        EXPECT_FALSE(PxlCloseLog(static_cast<HLOG>(h)));
        EXPECT_EQ(PxlMapImageColors(0, static_cast<HCOLORMAP>(h)), 0u);
        EXPECT_FALSE(PxlDestroyColorMap(static_cast<HCOLORMAP>(h)));
    }
    // The status is compared first, because reading the error code consumes it.
    EXPECT_EQ(PxlQueryStatus(instance), before) << "nothing ran";
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_GENERAL)) << "no error stored";
    EXPECT_TRUE(PxlDestroyEnumFormat(e));
}

TEST_F(Instance, SetErrorCodeWithAFormatOfAnotherKindChangesNothing) {
    HIAB instance = Start();
    EXPECT_FALSE(PxlSetErrorCode(reinterpret_cast<HFORMAT>(instance), 2));
    EXPECT_EQ(PxlQueryErrorCode(instance), kOk);
    EXPECT_EQ(PxlQueryStatus(instance), kIdle);
}

TEST_F(Instance, ReservedExportsDoNothing) {
    HIAB instance = Start();
    // A reserved call that stored a result code of its own would overwrite this one.
    instance->error = Own(PXLERR_GENERAL);
    HBITMAP bitmap = SolidBitmap(4, 4, 10, 20, 30);
    EXPECT_EQ(PxlSmoothImage(instance, bitmap), 0u);
    EXPECT_EQ(PxlHalftoneImage(instance, bitmap), 0u);
    EXPECT_EQ(PxlCreateColorMap(instance, 1, 2, 3, 4, 5), nullptr);
    EXPECT_EQ(PxlQueryErrorCode(instance), Own(PXLERR_GENERAL)) << "no error set";
    GpiDeleteBitmap(bitmap);
}

TEST_F(Instance, BindingFlagShowsInsideAHandlerProcedure) {
    SetInstalled("PXLTEST");
    HIAB instance = Start();
    // The explicit length 8 is needed because the header contains zero bytes, which would end a C
    // string. The pel is a separate literal: written directly after the last escape, the letters
    // abc would be read as more of its hexadecimal digits.
    env_.write("A.TRS", std::string("TRS1\x01\x00\x01\x00", 8) + "abc");
    EXPECT_NE(PxlQueryFileFormat(instance, Environment::path("A.TRS").c_str()), nullptr);
    // The shift drops the state in the lower half, and the mask below ignores other flags, so only
    // these two are required.
    ULONG flags = Probe()->statusInRecognize >> 16;
    EXPECT_EQ(flags & (PXLF_BINDING | PXLF_HANDLER), PXLF_BINDING | PXLF_HANDLER);
    EXPECT_EQ(PxlQueryStatus(instance), kIdle) << "both cleared after the call";
}

}  // namespace
