// Recognition, loading and saving through the test handlers, synchronously
// and on worker threads.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "imaging/library/tests/library_env.h"

namespace {

using namespace imaging_test;

// A test raster file of w x h pels of one colour (blue, green, red).
std::string TrsFile(int w, int h, const std::string& bgr = "\x10\x20\x30") {
    // Width and height go out low byte first: 300 (0x012C) becomes 2C 01. The pels follow without
    // row padding, so with three bytes in bgr the file is 8 + 3 x w x h bytes long.
    std::string s = "TRS1";
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(h & 0xFF);
    s += static_cast<char>(h >> 8);
    for (int i = 0; i < w * h; ++i) s += bgr;
    return s;
}

SIZEL SizeOf(HBITMAP bitmap) {
    SIZEL size{};
    GpiQueryBitmapDimension(bitmap, &size);
    return size;
}

class Images : public Library {
  protected:
    void SetUp() override {
        // The base set-up supplies the anchor block and the dither patterns that Start needs. The
        // installed list must also be written before Start, since initialisation builds the
        // formats from it.
        Library::SetUp();
        SetInstalled("PXLTEST");
        instance_ = Start();
        ASSERT_NE(instance_, nullptr);
        raster_ = instance_->formats[0];
        failing_ = instance_->formats[1];
        saveOnly_ = instance_->formats[2];
        late_ = instance_->formats[3];
    }
    std::string P(const std::string& rel) { return Environment::path(rel); }

    HIAB instance_ = nullptr;
    HFORMAT raster_ = nullptr, failing_ = nullptr, saveOnly_ = nullptr, late_ = nullptr;
};

TEST_F(Images, RecognitionAsksFormatsInIndexOrderFromTheStart) {
    env_.write("A.TRS", TrsFile(2, 1));
    env_.write("B.TFL", "TFL1x");
    env_.write("C.TXT", "plain text");
    // late_ at index 3 accepts this file too, as the load test below shows, so only the order of
    // asking makes raster_ the answer.
    EXPECT_EQ(PxlQueryFileFormat(instance_, P("A.TRS").c_str()), raster_)
        << "the first that accepts wins over a later one";
    EXPECT_EQ(PxlQueryFileFormat(instance_, P("B.TFL").c_str()), failing_);
    EXPECT_EQ(PxlQueryFileFormat(instance_, P("C.TXT").c_str()), nullptr);
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_UNRECOGNIZED));
    // Library::SetUp sets this to true, so one recognition that began elsewhere fails the test.
    // B.TFL makes it matter: raster_ is asked about that file before failing_.
    EXPECT_TRUE(Probe()->recognizedAtStart);
    EXPECT_EQ(PxlQueryFileFormat(instance_, P("NONE.TRS").c_str()), nullptr);
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_DISK));
}

TEST_F(Images, LoadDeterminesOrTakesTheFormat) {
    env_.write("A.TRS", TrsFile(3, 2));
    HBITMAP loaded = PxlLoadImage(instance_, nullptr, P("A.TRS").c_str(), nullptr);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(SizeOf(loaded).cx, 3);
    EXPECT_EQ(SizeOf(loaded).cy, 2);
    EXPECT_EQ(PxlQueryErrorCode(instance_), kOk);
    // The flags fill the upper 16 bits and the state the lower. The shift binds tighter than the
    // bar, so only the bracketed flags are moved.
    EXPECT_EQ(Probe()->statusInLoad, (PXLF_BINDING | PXLF_HANDLER) << 16 | PXLS_LOADING);
    EXPECT_EQ(PxlQueryStatus(instance_), kIdle) << "loading and handler bits cleared";
    GpiDeleteBitmap(loaded);

    int recognitions = Probe()->recognitions;
    HBITMAP late = PxlLoadImage(instance_, late_, P("A.TRS").c_str(), nullptr);
    ASSERT_NE(late, 0u) << "a format given explicitly, asked once";
    // The file is 3 pels wide, so a width of 1 shows that late_'s own load ran rather than
    // raster_'s.
    EXPECT_EQ(SizeOf(late).cx, 1);
    EXPECT_EQ(Probe()->recognitions, recognitions + 1);
    GpiDeleteBitmap(late);
}

TEST_F(Images, LoadFailuresAndTheirCodes) {
    env_.write("A.TRS", TrsFile(2, 2));
    env_.write("E.TFL", "TFL1E");
    env_.write("N.TFL", "TFL1N");
    // The full file is 8 + 48 = 56 bytes. Cutting it to 20 keeps the header and one row of 12
    // bytes, so recognition succeeds and the load fails for want of the other three rows.
    env_.write("CUT.TRS", TrsFile(4, 4).substr(0, 20));
    env_.write("C.TXT", "plain text");
    int loads = Probe()->loads;
    struct Case {
        const char* file;
        HFORMAT format;
        ULONG expected;
    };
    // A handler's code carries the format index in the upper 16 bits and the handler's number in
    // the lower, so 0x00000007 is code 7 from raster_. A handler that fails without setting a code
    // gets the library's own PXLERR_LOAD.
    const Case cases[] = {
        {"C.TXT", nullptr, Own(PXLERR_UNRECOGNIZED)},
        {"NONE.TRS", nullptr, Own(PXLERR_DISK)},
        {"NONE.TRS", raster_, Own(PXLERR_DISK)},
        {"A.TRS", failing_, Own(PXLERR_UNRECOGNIZED)},  // rejected without loading
        {"A.TRS", saveOnly_, Own(PXLERR_NOTSUPPORTED)},
        {"E.TFL", nullptr, 0x00010002u},        // the handler's code 2, format index 1
        {"N.TFL", failing_, Own(PXLERR_LOAD)},  // the handler set nothing
        {"CUT.TRS", nullptr, 0x00000007u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PxlLoadImage(instance_, c.format, P(c.file).c_str(), nullptr), 0u) << c.file;
        EXPECT_EQ(PxlQueryErrorCode(instance_), c.expected) << c.file;
    }
    // These are E.TFL, N.TFL and CUT.TRS; the other five cases end before a load procedure runs.
    EXPECT_EQ(Probe()->loads, loads + 3) << "only the handlers that accepted loaded";
    instance_->flags |= PXLF_PAGECLASS;
    EXPECT_EQ(PxlQueryFileFormat(instance_, P("A.TRS").c_str()), raster_);
    EXPECT_EQ(PxlQueryStatus(instance_), kIdle | PXLF_PAGECLASS << 16)
        << "recognition leaves other flags";
}

TEST_F(Images, SaveCreatesNewFilesOnly) {
    // The colour arguments are red, green, blue, so these pels are stored as 10 20 30, the default
    // colour of TrsFile.
    HBITMAP bitmap = SolidBitmap(5, 3, 0x30, 0x20, 0x10);
    ASSERT_TRUE(PxlSaveImage(instance_, raster_, P("OUT.TRS").c_str(), nullptr, bitmap));
    // Five pels take 15 bytes, but a bitmap row is padded to 16; the file matches only if the
    // padding is left out.
    EXPECT_EQ(env_.read("OUT.TRS"), TrsFile(5, 3));
    EXPECT_EQ(Probe()->statusInSave, (PXLF_BINDING | PXLF_HANDLER) << 16 | PXLS_SAVING);
    EXPECT_EQ(PxlQueryStatus(instance_), kIdle);

    env_.write("OLD.TRS", "keep me");
    EXPECT_FALSE(PxlSaveImage(instance_, raster_, P("OLD.TRS").c_str(), nullptr, bitmap));
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_DISK));
    EXPECT_FALSE(PxlSaveImage(instance_, raster_, P("old.trs").c_str(), nullptr, bitmap))
        << "names match in any case";
    EXPECT_EQ(env_.read("OLD.TRS"), "keep me");
    EXPECT_FALSE(PxlSaveImage(instance_, raster_, P("NODIR\\X.TRS").c_str(), nullptr, bitmap));
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_DISK));
    EXPECT_FALSE(PxlSaveImage(instance_, late_, P("L.TRS").c_str(), nullptr, bitmap));
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_NOTSUPPORTED));
    GpiDeleteBitmap(bitmap);
}

TEST_F(Images, FailedSaveLeavesNoFile) {
    HBITMAP bitmap = SolidBitmap(2, 2, 1, 2, 3);
    // Passed as the fourth argument, this makes the failing handler set no code, and PXLERR_SAVE
    // takes the place of its code 3.
    const char noCode[] = "N";
    EXPECT_FALSE(PxlSaveImage(instance_, failing_, P("F.TFL").c_str(), nullptr, bitmap));
    EXPECT_EQ(PxlQueryErrorCode(instance_), 0x00010003u);
    EXPECT_FALSE(
        PxlSaveImage(instance_, failing_, P("F.TFL").c_str(), const_cast<char*>(noCode), bitmap));
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_SAVE));
    EXPECT_TRUE(env_.read("F.TFL").empty());
    // An empty leftover would also read as empty text, so this check is the stronger one. It works
    // because the test writes no file of its own.
    EXPECT_TRUE(std::filesystem::is_empty(env_.host(""))) << "no partial or temporary file";
    GpiDeleteBitmap(bitmap);
}

TEST_F(Images, AsynchronousCallsReturnAsTheSynchronousOnes) {
    env_.write("A.TRS", TrsFile(4, 3));
    env_.write("E.TFL", "TFL1E");
    HBITMAP loaded = PxlLoadImageAsync(instance_, nullptr, P("A.TRS").c_str(), nullptr);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(SizeOf(loaded).cx, 4);
    EXPECT_EQ(PxlQueryStatus(instance_), kIdle) << "the worker's instance loaded, not ours";

    EXPECT_EQ(PxlLoadImageAsync(instance_, failing_, P("E.TFL").c_str(), nullptr), 0u);
    EXPECT_EQ(PxlQueryErrorCode(instance_), 0x00010002u) << "the worker's error, copied back";

    EXPECT_TRUE(PxlSaveImageAsync(instance_, raster_, P("S.TRS").c_str(), nullptr, loaded));
    EXPECT_EQ(env_.read("S.TRS"), TrsFile(4, 3));
    EXPECT_FALSE(PxlSaveImageAsync(instance_, raster_, P("S.TRS").c_str(), nullptr, loaded));
    EXPECT_EQ(PxlQueryErrorCode(instance_), Own(PXLERR_DISK));

    int saves = Probe()->saves;
    // A load can find the format from the file's contents; a save has nothing to recognise and
    // needs one given.
    EXPECT_FALSE(PxlSaveImageAsync(instance_, nullptr, P("N.TRS").c_str(), nullptr, loaded));
    EXPECT_EQ(Probe()->saves, saves) << "no handler asked";
    EXPECT_FALSE(std::filesystem::exists(env_.host("N.TRS")));
    GpiDeleteBitmap(loaded);
}

// Messages posted to the caller's queue during an asynchronous call are
// dispatched meanwhile (the handler waits until the caller has seen one),
// and a WM_QUIT among them is kept for the caller.
TEST_F(Images, CallerKeepsDispatchingDuringAnAsynchronousCall) {
    env_.write("A.TRS", TrsFile(1, 1));
    // Static so that the window procedure can use it: a lambda converts to a plain function
    // pointer only if it captures nothing. The semaphore must exist before the load, or the
    // handler would not wait at all.
    static HEV go = 0;
    ASSERT_EQ(DosCreateEventSem(kTestGoSemaphore, &go, 0, FALSE), NO_ERROR);
    WinRegisterClass(
        hab_, "PxlAsyncProbe",
        [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            if (msg == WM_USER) DosPostEventSem(go);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        },
        0, 0);
    HWND probe = WinCreateWindow(HWND_OBJECT, "PxlAsyncProbe", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 1,
                                 nullptr, nullptr);
    ASSERT_NE(probe, 0u);
    // The quit is queued ahead of WM_USER: a message loop that ended at WM_QUIT would leave
    // WM_USER undispatched and the handler waiting until its 5 s run out.
    WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
    WinPostMsg(probe, WM_USER, nullptr, nullptr);
    HBITMAP loaded = PxlLoadImageAsync(instance_, late_, P("A.TRS").c_str(), nullptr);
    EXPECT_NE(loaded, 0u);
    EXPECT_EQ(Probe()->goWaits, 1);
    EXPECT_FALSE(Probe()->goTimedOut) << "released by the dispatched message";
    QMSG qmsg;
    bool quit = false;
    while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) quit = quit || qmsg.msg == WM_QUIT;
    EXPECT_TRUE(quit) << "the quit request survives the call";
    GpiDeleteBitmap(loaded);
    WinDestroyWindow(probe);
    DosCloseEventSem(go);
}

// The caller may release the library as soon as an asynchronous call has
// returned: its worker no longer runs the module's code.
TEST_F(Images, LibraryMayGoRightAfterAnAsynchronousCall) {
    env_.write("A.TRS", TrsFile(2, 2));
    // SetUp's instance would keep the module loaded. Its format handles end with it, so the loop
    // passes a null format.
    Stop(instance_);
    // Repeated because a worker still inside the module at unloading would show only with unlucky
    // timing.
    for (int round = 0; round < 20; ++round) {
        HIAB instance = Start();
        ASSERT_NE(instance, nullptr);
        HBITMAP loaded = PxlLoadImageAsync(instance, nullptr, P("A.TRS").c_str(), nullptr);
        EXPECT_NE(loaded, 0u);
        GpiDeleteBitmap(loaded);
        Stop(instance);  // the last instance: the module is unloaded
    }
    HMODULE module;
    EXPECT_EQ(DosQueryModuleHandle("PAXEL16", &module), ERROR_MOD_NOT_FOUND);
}

}  // namespace
