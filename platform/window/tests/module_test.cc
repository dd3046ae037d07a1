// A module loaded by name shares the program's platform: the handles it makes
// are the program's, and its resources are found through its module handle
// (the program's own through module 0). Also the installed layout: a program
// in PREFIX/bin finds the platform's libraries and its modules in
// PREFIX/lib/tessaro.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/resources.h"
#include "platform/window/testing.h"
#include "platform/window/tests/module/tstmod.h"
#include "platform/window/win.h"

namespace fs = std::filesystem;

namespace {

// The program's own resources, under some of the module's ids.
const DLGDEF kProgramDialog = {"Program Dialog",
                               {{WC_ENTRYFIELD, TSTMOD_ENTRY, "from the program"}}};

}  // namespace

// The ids are the module's but the texts differ, so a lookup that ignored the module handle would
// return the wrong text and fail a test.
TESSARO_RESOURCES(StringResource(TSTMOD_STRING, "string of the program"),
                  DialogResource(TSTMOD_DIALOG, kProgramDialog));

namespace {

// Loads TSTMOD once for the whole suite and gives the tests its handle, with profiles, runtime
// directory and drive C under a temporary root. Tests share this state, so each has to undo what
// it changes in the environment.
class ModuleTest : public ::testing::Test {
  protected:
    // The environment is set before WinInitialize and DosLoadModule, so both run with the
    // temporary paths in place.
    static void SetUpTestSuite() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/module-test-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        fs::create_directories(root_ / "C");
        setenv("TESSARO_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (root_ / "user.ini").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (root_ / "system.ini").c_str(), 1);
        setenv("TESSARO_DRIVE_C", (root_ / "C").c_str(), 1);
        // Removes a search path inherited from the caller's shell, which could otherwise influence
        // where TSTMOD is looked for.
        unsetenv("TESSARO_LIBPATH");
        hab_ = WinInitialize(0);
        WinCreateMsgQueue(hab_, 0);
        char failed[64] = "";
        ASSERT_EQ(DosLoadModule(failed, sizeof failed, "TSTMOD", &module_), NO_ERROR) << failed;
    }
    static void TearDownTestSuite() {
        DosFreeModule(module_);
        fs::remove_all(root_);
    }

    // Static because googletest builds a new fixture object for each test, while the loaded module
    // has to last for the suite.
    static inline fs::path root_;
    static inline HAB hab_ = 0;
    static inline HMODULE module_ = 0;
};

// Passes objects both ways: the module measures a bitmap made here, and this test uses the bitmap,
// window and queue made there. Either direction would fail if the two sides kept separate handle
// tables.
TEST_F(ModuleTest, HandlesMadeByTheModuleAreTheProgramsOwn) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = 7;
    header.cy = 4;
    header.cPlanes = 1;
    header.cBitCount = 8;
    HBITMAP mine = GpiCreateBitmap(0, &header, 0, nullptr, nullptr);
    ASSERT_NE(mine, 0u);

    PFN make = nullptr;
    ASSERT_EQ(DosQueryProcAddr(module_, 0, "TSTMOD_MAKE", &make), NO_ERROR);
    // The cast must match the exported function's real signature, since DosQueryProcAddr returns
    // an untyped PFN and the compiler cannot check it.
    TSTMODOBJECTS made{};
    ASSERT_EQ(reinterpret_cast<PFNTSTMODMAKE>(make)(mine, "\\QUEUES\\TSTMOD", &made), NO_ERROR);

    EXPECT_EQ(made.self, module_) << "the module's own handle is the program's";
    EXPECT_EQ(made.procRc, NO_ERROR);
    EXPECT_EQ(made.programBitmapCx, 7u) << "the module sees the program's bitmap";

    ASSERT_NE(made.bitmap, 0u);
    // Separate handle tables could give both bitmaps the same number, so the handles must differ.
    EXPECT_NE(made.bitmap, mine);
    BITMAPINFOHEADER seen{};
    seen.cbFix = sizeof seen;
    ASSERT_TRUE(GpiQueryBitmapParameters(made.bitmap, &seen));
    EXPECT_EQ(seen.cx, 5);
    EXPECT_EQ(seen.cy, 3);
    ASSERT_TRUE(GpiQueryBitmapParameters(mine, &seen));
    EXPECT_EQ(seen.cx, 7) << "the program's bitmap is still its own";

    char text[64] = "";
    // The returned length leaves out the terminator: "module window" has 13 characters.
    EXPECT_EQ(WinQueryWindowText(made.window, sizeof text, text), 13);
    EXPECT_STREQ(text, "module window");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(made.window, WM_USER, nullptr, nullptr)), 4242u);

    REQUESTDATA request{};
    ULONG cb = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    // DCWW_NOWAIT makes an empty queue an error at once, so a missing element fails the test
    // instead of hanging it.
    ASSERT_EQ(DosReadQueue(made.queue, &request, &cb, &data, 0, DCWW_NOWAIT, &priority, 0),
              NO_ERROR);
    // The 7 is the request value the module passed to DosWriteQueue.
    EXPECT_EQ(request.ulData, 7u);
    EXPECT_STREQ(static_cast<const char*>(data), "from the module");

    // The program releases what the module made, and the results are checked because this too
    // depends on shared handles.
    EXPECT_TRUE(WinDestroyWindow(made.window));
    EXPECT_EQ(DosCloseQueue(made.queue), NO_ERROR);
    EXPECT_TRUE(GpiDeleteBitmap(made.bitmap));
    EXPECT_TRUE(GpiDeleteBitmap(mine));
}

// Loads the same string id from the module and from the program, then checks cutting and failed
// lookups. The lengths exclude the terminator: 20 for the module's text, 21 for the program's.
TEST_F(ModuleTest, StringsAndMessagesByModule) {
    char text[64];
    EXPECT_EQ(WinLoadString(hab_, module_, TSTMOD_STRING, sizeof text, text), 20);
    EXPECT_STREQ(text, "string of the module");
    EXPECT_EQ(WinLoadString(hab_, 0, TSTMOD_STRING, sizeof text, text), 21);
    EXPECT_STREQ(text, "string of the program");
    // A buffer of 7 bytes holds 6 characters and the terminator, so the text ends after "string".
    EXPECT_EQ(WinLoadString(hab_, module_, TSTMOD_STRING, 7, text), 6) << "cut to the buffer";
    EXPECT_STREQ(text, "string");
    EXPECT_EQ(WinLoadMessage(hab_, module_, TSTMOD_MESSAGE, sizeof text, text), 21);
    EXPECT_STREQ(text, "message of the module");

    // Each row breaks one part of the lookup: the id, the resource type, the module that owns it,
    // or the module handle itself.
    struct Missing {
        const char* what;
        HMODULE module;
        ULONG id;
    } rows[] = {{"no such id", module_, 99},
                {"a message is no string", module_, TSTMOD_MESSAGE},
                {"the program has no message", 0, TSTMOD_MESSAGE},
                {"no such module", 0x7777, TSTMOD_STRING}};
    for (const Missing& row : rows) {
        // Reading the error clears it, so the code checked below must come from this row's load.
        WinGetLastError(hab_);
        // Filled beforehand so that the empty text expected below proves the failed load wrote to
        // the buffer.
        std::snprintf(text, sizeof text, "untouched");
        EXPECT_EQ(WinLoadString(hab_, row.module, row.id, sizeof text, text), 0) << row.what;
        EXPECT_STREQ(text, "") << row.what;
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab_)), PMERR_RESOURCE_NOT_FOUND) << row.what;
        EXPECT_EQ(WinGetLastError(hab_), 0u) << "reading the error resets it";
    }
}

// Both dialogs have the same id, and the entry field's text tells which one was loaded. The
// module's dialog must also resolve its static control's bitmap from the module.
TEST_F(ModuleTest, DialogByModuleShowsTheModulesBitmap) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, module_, TSTMOD_DIALOG, nullptr);
    ASSERT_NE(dlg, 0u);
    char text[64] = "";
    WinQueryDlgItemText(dlg, TSTMOD_ENTRY, sizeof text, text);
    EXPECT_STREQ(text, "from the module");
    WinShowWindow(dlg, TRUE);
    // Lets the dialog paint before a pel is read from it.
    WinTestProcessEvents();
    // The bitmap is red all over, so any pel inside its 4 x 2 area would do.
    EXPECT_EQ(WinTestQueryPel(WinWindowFromID(dlg, TSTMOD_PICTURE), 1, 0), 0xFF0000);
    WinDestroyWindow(dlg);

    dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, TSTMOD_DIALOG, nullptr);
    ASSERT_NE(dlg, 0u);
    WinQueryDlgItemText(dlg, TSTMOD_ENTRY, sizeof text, text);
    EXPECT_STREQ(text, "from the program");
    WinDestroyWindow(dlg);

    WinGetLastError(hab_);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, module_, 99, nullptr), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab_)), PMERR_RESOURCE_NOT_FOUND);
    // A missing template makes WinDlgBox return DID_ERROR, which is distinct from the 0 that
    // WinLoadDlg gives above.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, module_, 99, nullptr), DID_ERROR);
}

// A single id, TSTMOD_FRAME, selects the menu, accelerator table and icon, each by its own type,
// in the module passed to WinCreateStdWindow. The menu is checked by its text, the table by its
// presence.
TEST_F(ModuleTest, FrameTakesMenuAcceleratorsAndIconFromTheModule) {
    ULONG fcf = FCF_TITLEBAR | FCF_MENU | FCF_ACCELTABLE | FCF_ICON;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Module frame", 0, module_,
                                    TSTMOD_FRAME, nullptr);
    ASSERT_NE(frame, 0u);
    HWND menu = WinWindowFromID(frame, FID_MENU);
    ASSERT_NE(menu, 0u);
    char text[32] = "";
    // The first parameter packs the item's id with the buffer size, the second carries the buffer.
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(TSTMOD_MENU_ITEM, sizeof text), MPFROMP(text));
    EXPECT_STREQ(text, "~Item");
    EXPECT_NE(WinQueryAccelTable(hab_, frame), 0u);
    WinDestroyWindow(frame);
}

TEST_F(ModuleTest, PointersAndBitmapsByModule) {
    HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, module_, TSTMOD_POINTER);
    EXPECT_NE(pointer, 0u);
    EXPECT_TRUE(WinDestroyPointer(pointer));
    // The program carries no pointer under this id, so module 0 must not fall back to the
    // module's.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, TSTMOD_POINTER), 0u);

    // A width and height of 0 keep the bitmap's own 4 x 2 size. The later load asks for 8 x 6 and
    // must be stretched to it.
    HBITMAP bitmap = GpiLoadBitmap(0, module_, TSTMOD_BITMAP, 0, 0);
    ASSERT_NE(bitmap, 0u);
    BITMAPINFOHEADER seen{};
    seen.cbFix = sizeof seen;
    ASSERT_TRUE(GpiQueryBitmapParameters(bitmap, &seen));
    EXPECT_EQ(seen.cx, 4);
    EXPECT_EQ(seen.cy, 2);
    EXPECT_EQ(seen.cBitCount, 24);
    GpiDeleteBitmap(bitmap);
    bitmap = GpiLoadBitmap(0, module_, TSTMOD_BITMAP, 8, 6);
    ASSERT_TRUE(GpiQueryBitmapParameters(bitmap, &seen));
    EXPECT_EQ(seen.cx, 8) << "stretched";
    GpiDeleteBitmap(bitmap);
    EXPECT_EQ(GpiLoadBitmap(0, module_, 99, 0, 0), GPI_ERROR);
}

// Reads raw bytes by type and id, then checks who owns them: DosGetResource's result is released
// with DosFreeResource, and only once.
TEST_F(ModuleTest, UserResourceByTypeAndId) {
    ULONG size = 0;
    ASSERT_EQ(DosQueryResourceSize(module_, TSTMOD_DATA_TYPE, TSTMOD_DATA, &size), NO_ERROR);
    EXPECT_EQ(size, 5u);
    PVOID data = nullptr;
    ASSERT_EQ(DosGetResource(module_, TSTMOD_DATA_TYPE, TSTMOD_DATA, &data), NO_ERROR);
    // Compared by length because the data need not end in a terminator.
    EXPECT_EQ(std::string(static_cast<const char*>(data), 5), std::string("%!PS\x1A", 5));
    static_cast<char*>(data)[4] = 0;  // a copy the caller may change
    EXPECT_EQ(DosFreeResource(data), NO_ERROR);
    // The pointer is only passed as a value here. A second release has to be recognised and
    // refused.
    EXPECT_EQ(DosFreeResource(data), ERROR_INVALID_PARAMETER);

    // An unknown module is a bad handle, while a known module without such data is a bad
    // parameter. That holds for the dialog as well, which exists but not as bytes.
    struct Missing {
        const char* what;
        HMODULE module;
        ULONG type, id;
        APIRET rc;
    } rows[] = {
        {"no such id", module_, TSTMOD_DATA_TYPE, 2, ERROR_INVALID_PARAMETER},
        {"no such type", module_, 301, TSTMOD_DATA, ERROR_INVALID_PARAMETER},
        {"the program lacks it", 0, TSTMOD_DATA_TYPE, TSTMOD_DATA, ERROR_INVALID_PARAMETER},
        {"a dialog is no bytes", module_, RT_DIALOG, TSTMOD_DIALOG, ERROR_INVALID_PARAMETER},
        {"no such module", 0x7777, TSTMOD_DATA_TYPE, TSTMOD_DATA, ERROR_INVALID_HANDLE}};
    for (const Missing& row : rows) {
        // A marker value that is never dereferenced. It must survive the call, which shows that a
        // failure leaves the caller's pointer alone.
        data = reinterpret_cast<PVOID>(1);
        EXPECT_EQ(DosGetResource(row.module, row.type, row.id, &data), row.rc) << row.what;
        EXPECT_EQ(data, reinterpret_cast<PVOID>(1)) << row.what;
        EXPECT_EQ(DosQueryResourceSize(row.module, row.type, row.id, &size), row.rc) << row.what;
    }
}

// The name is the directory with backslashes plus TSTMOD.DLL, although the file on disk is
// libTstMod.so. It gains a drive letter once a drive is mapped to that directory.
TEST_F(ModuleTest, ModuleNameInThePlatformsPathForm) {
    char name[4096];
    ASSERT_EQ(DosQueryModuleName(module_, sizeof name, name), NO_ERROR);
    std::string bin = TESSARO_BIN_DIR;
    std::string expected = bin;
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(std::string(name), expected + "\\TSTMOD.DLL") << "on no drive: no letter";

    // On a mapped drive: the drive's path; loading that name finds the module.
    setenv("TESSARO_DRIVE_M", bin.c_str(), 1);
    // The drive was mapped after the module was loaded, so the name has to be worked out at the
    // query and not kept from the load.
    ASSERT_EQ(DosQueryModuleName(module_, sizeof name, name), NO_ERROR);
    EXPECT_STREQ(name, "M:\\TSTMOD.DLL");
    HMODULE again = 0;
    EXPECT_EQ(DosLoadModule(nullptr, 0, name, &again), NO_ERROR);
    // Loading by full path must find the module already in memory and not make a second one.
    EXPECT_EQ(again, module_);
    // Gives back the second load only; module_ is still needed by other tests and by
    // TearDownTestSuite.
    DosFreeModule(again);
    unsetenv("TESSARO_DRIVE_M");
}

// Runs command, returns its standard output and exit status.
std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    // Here status stays as the caller set it, so callers should start it with a value that means
    // failure.
    if (p == nullptr) return out;
    std::array<char, 256> buf;
    while (std::fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
    *status = pclose(p);
    return out;
}

// Builds a small installed tree by copying module_host to bin and the libraries to lib/tessaro,
// then runs it as a separate process. The output shows which copy of the module was loaded.
TEST_F(ModuleTest, InstalledTreeFindsLibrariesAndModules) {
    fs::path prefix = root_ / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "lib/tessaro");
    fs::copy_file(fs::path(TESSARO_BIN_DIR) / "module_host", prefix / "bin/module_host");
    for (const auto& entry : fs::directory_iterator(TESSARO_BIN_DIR)) {
        std::string file = entry.path().filename().string();
        // Takes the platform's shared libraries and the test module; other build products, such as
        // the test programs, stay out.
        if ((file.starts_with("libtessaro_") && file.ends_with(".so")) || file == "libTstMod.so")
            fs::copy_file(entry.path(), prefix / "lib/tessaro" / file);
    }
    int status = -1;
    // Without LD_LIBRARY_PATH, and with TESSARO_LIBPATH already unset by the suite, the program
    // has to find its libraries through the tree's layout.
    std::string out =
        RunCommand("env -u LD_LIBRARY_PATH " + (prefix / "bin/module_host").string(), &status);
    EXPECT_EQ(status, 0) << out;
    std::string lib = (prefix / "lib/tessaro").string();
    for (char& c : lib)
        if (c == '/') c = '\\';
    // module_host prints the module's name and then its string. The path under the temporary
    // prefix proves that the copy was loaded and not the one in the build directory.
    EXPECT_EQ(out, "loaded " + lib + "\\TSTMOD.DLL\nstring of the module\n");
}

}  // namespace
