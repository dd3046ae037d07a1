// Format handler libraries for the imaging library's tests, one source built
// as several modules (PXLTEST_VARIANT):
//   PXLTEST   0 "Test Raster"  TRS: every procedure; loads and saves test raster files
//             1 "Test Failing" TFL: recognises "TFL1"; load and save fail, setting error
//               codes 2 and 3 unless the file's fifth byte (load) or the properties'
//               first byte (save) is 'N'
//             2 "Test Save Only" TSO: a save procedure alone
//             3 "Test Rejected": a load procedure without recognition (never registered)
//             4 "Test Late" TRS: recognises test raster files too, loads a 1 x 1 bitmap
//   PXLTEST2  one format "Test Two" (TW2), recognising "TW21"
//   PXLEMPTY  a table without entries
//   PXLMANY   200 save-only formats
//   PXLNONE   no PXLQUERYHANDLERINFO at all
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/library/tests/handlers/test_handlers.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/semaphores.h"

// Builds a table of format entries at load time and hands it out through an exported query
// function; the variant number decides what the table holds. The procedures in the entries do
// simple file work and record each call in one probe structure per module, which a second exported
// function makes available to the tests. This macro gives both functions C linkage and default
// visibility, so that they can be looked up by their plain names.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// recognizedAtStart begins as true and is cleared by the first recognition that finds the file
// elsewhere than at its beginning. It therefore also stays true when nothing was recognised at
// all.
TestProbe gProbe = [] {
    TestProbe p{};
    p.recognizedAtStart = true;
    return p;
}();

ULONG StatusOf(HFORMAT format) {
    return PxlQueryStatus(PxlQueryHiab(format));
}

// DosRead also succeeds at the end of a file with fewer bytes than were asked for, so the count
// has to be compared as well.
bool ReadExactly(HFILE file, void* buffer, ULONG n) {
    ULONG got = 0;
    return DosRead(file, buffer, n, &got) == NO_ERROR && got == n;
}

// A full disk can shorten a write without an error code, so here too the count is compared.
bool WriteExactly(HFILE file, const void* data, ULONG n) {
    ULONG written = 0;
    return DosWrite(file, data, n, &written) == NO_ERROR && written == n;
}

bool StartsWith(HFILE file, const char* magic) {
    // Moving by 0 from the current position reports that position. The variable starts at 1, so if
    // the call fails, the file counts as not being at its start.
    ULONG position = 1;
    DosSetFilePtr(file, 0, FILE_CURRENT, &position);
    if (position != 0) gProbe.recognizedAtStart = false;
    char head[4];
    // The four bytes read move the file pointer, and it is not moved back here.
    return ReadExactly(file, head, 4) && std::memcmp(head, magic, 4) == 0;
}

BOOL Initialize(HFORMAT format) {
    ++gProbe.initializations;
    // The probe's address serves as the user pointer; Terminate reads it back into
    // userPointerSeen, so a test can check that it was kept from start to end.
    PxlSetUserPointer(format, &gProbe);
    return TRUE;
}

BOOL Terminate(HFORMAT format) {
    ++gProbe.terminations;
    PxlQueryUserPointer(format, &gProbe.userPointerSeen);
    return TRUE;
}

BOOL Installed(HFORMAT, USHORT installed) {
    // Both branches name a counter, so the conditional picks the variable itself and the increment
    // applies to that one.
    ++(installed != 0 ? gProbe.installs : gProbe.removals);
    return TRUE;
}

BOOL ErrorText(HFORMAT, USHORT code, PSZ buffer, USHORT size) {
    std::snprintf(buffer, size, "test handler error %u", code);
    return TRUE;
}

BOOL RecognizeTrs(HFORMAT format, HFILE file) {
    ++gProbe.recognitions;
    // The status is recorded during the call, since a test could not observe it from outside once
    // the call has returned.
    gProbe.statusInRecognize = StatusOf(format);
    return StartsWith(file, kTrsMagic);
}

// Makes a 24-bit bitmap from rows packed without gaps. Bitmap lines are padded, so each row is
// copied to the start of its own line: a row of one pel has 3 bytes but takes up 4. The padding
// keeps the zeros of the new vector.
HBITMAP Load24(const std::vector<BYTE>& pels, ULONG cx, ULONG cy) {
    std::vector<BYTE> bits(BitmapLineBytes(24, cx) * cy);
    for (ULONG y = 0; y < cy; ++y)
        std::memcpy(bits.data() + y * BitmapLineBytes(24, cx), pels.data() + y * cx * 3, cx * 3);
    BITMAPINFOHEADER2 header = PxlBitmapHeader(cx, cy, 24);
    return GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, bits.data(),
                           PxlBitmapInfo(cx, cy, 24).get());
}

// Reads a header of 8 bytes, the magic and then width and height as 16-bit values with the low
// byte first, followed by the packed rows. The file must be at its start again after recognition.
// The magic is not compared a second time.
HBITMAP LoadTrs(HFORMAT format, HFILE file, PVOID) {
    ++gProbe.loads;
    gProbe.statusInLoad = StatusOf(format);
    BYTE head[8];
    if (!ReadExactly(file, head, 8)) return 0;
    // The shift binds tighter than the or, so the bytes 0x2C 0x01 give 0x2C | 0x100 = 300.
    const ULONG cx = head[4] | head[5] << 8, cy = head[6] | head[7] << 8;
    if (cx == 0 || cy == 0) return 0;
    std::vector<BYTE> pels(cx * cy * 3);
    if (!ReadExactly(file, pels.data(), static_cast<ULONG>(pels.size()))) {
        // Code 7 marks a file that ends within its pels. A short header or an empty size also
        // returns 0 but sets no code of its own.
        PxlSetErrorCode(format, 7);
        return 0;
    }
    return Load24(pels, cx, cy);
}

// Writes the format that LoadTrs reads. Bits can be queried just from a bitmap that is set in a
// presentation space, so a memory device context and a space are made for it first.
BOOL SaveTrs(HFORMAT format, HFILE file, PVOID, HBITMAP bitmap) {
    ++gProbe.saves;
    gProbe.statusInSave = StatusOf(format);
    BITMAPINFOHEADER2 params = PxlBitmapHeader(0, 0, 0);
    if (!GpiQueryBitmapInfoHeader(bitmap, &params)) return FALSE;
    HDC dc = DevOpenDC(PxlQueryHab(PxlQueryHiab(format)), OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{static_cast<LONG>(params.cx), static_cast<LONG>(params.cy)};
    HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    BOOL ok = GpiSetBitmap(ps, bitmap) != HBM_ERROR;
    const BYTE head[8] = {'T',
                          'R',
                          'S',
                          '1',
                          static_cast<BYTE>(params.cx),
                          static_cast<BYTE>(params.cx >> 8),
                          static_cast<BYTE>(params.cy),
                          static_cast<BYTE>(params.cy >> 8)};
    // From here on a failure clears ok and the later steps are skipped, but control still reaches
    // the cleanup at the end.
    ok = ok && WriteExactly(file, head, 8);
    std::vector<BYTE> line(BitmapLineBytes(24, params.cx));
    // The request is for 24 bits per pel whatever depth the bitmap has, so the conversion is left
    // to GpiQueryBitmapBits.
    auto info = PxlBitmapInfo(0, 0, 24);
    // The buffer holds a padded line, but just cx * 3 bytes of it are written, because LoadTrs
    // expects rows without gaps.
    for (ULONG y = 0; ok && y < params.cy; ++y)
        ok = GpiQueryBitmapBits(ps, static_cast<LONG>(y), 1, line.data(), info.get()) == 1 &&
             WriteExactly(file, line.data(), params.cx * 3);
    // The bitmap is taken out first so that its owner can use or delete it again. The space is
    // destroyed before the device context it is associated with.
    GpiSetBitmap(ps, NULLHANDLE);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return ok;
}

LONG PropertiesTrs(HFORMAT, PVOID buffer, USHORT action) {
    // A null buffer asks for the size, whatever the action is; the 4 matches the bytes copied
    // below.
    if (buffer == nullptr) return 4;
    if (action == PXLPROP_QUERY) {
        std::memcpy(buffer, "PROP", 4);
        return PXLPROP_DONE;
    }
    return action == PXLPROP_DIALOG ? PXLPROP_CANCELLED : PXLPROP_FAILED;
}

BOOL RecognizeTfl(HFORMAT, HFILE file) {
    ++gProbe.recognitions;
    return StartsWith(file, "TFL1");
}

HBITMAP LoadTfl(HFORMAT format, HFILE file, PVOID) {
    ++gProbe.loads;
    // The array starts as zeros, so a file shorter than five bytes leaves head[4] at 0 and counts
    // as one without the 'N', which sets code 2.
    char head[5] = {};
    ReadExactly(file, head, 5);
    if (head[4] != 'N') PxlSetErrorCode(format, 2);
    return 0;
}

BOOL SaveTfl(HFORMAT format, HFILE file, PVOID properties, HBITMAP) {
    ++gProbe.saves;
    // Some bytes are written before the failure, so a test can see what becomes of a file whose
    // saving breaks off.
    WriteExactly(file, "partial", 7);
    // Missing properties count like those without the 'N' and set code 3. With the 'N' the save
    // fails without a code of its own.
    if (properties == nullptr || *static_cast<const char*>(properties) != 'N')
        PxlSetErrorCode(format, 3);
    return FALSE;
}

BOOL SaveTso(HFORMAT, HFILE file, PVOID, HBITMAP) {
    ++gProbe.saves;
    return WriteExactly(file, "TSO1", 4);
}

// Lets a test hold a load open. If the named semaphore exists, the load waits for it to be posted,
// at most 5000 ms, and records a timeout; if it does not exist, opening it fails and the load goes
// on at once.
HBITMAP LoadLate(HFORMAT, HFILE, PVOID) {
    ++gProbe.loads;
    HEV go;
    if (DosOpenEventSem(kTestGoSemaphore, &go) == NO_ERROR) {
        ++gProbe.goWaits;
        if (DosWaitEventSem(go, 5000) != NO_ERROR) gProbe.goTimedOut = true;
        DosCloseEventSem(go);
    }
    return Load24({1, 2, 3}, 1, 1);
}

BOOL RecognizeLate(HFORMAT, HFILE file) {
    ++gProbe.recognitions;
    return StartsWith(file, kTrsMagic);
}

BOOL RecognizeTwo(HFORMAT, HFILE file) {
    return StartsWith(file, "TW21");
}

HANDLERENTRY Entry(const char* name, const char* extension, USHORT flags) {
    // The entry starts zeroed, so a procedure that is not assigned later stays null, which marks
    // it as not provided.
    HANDLERENTRY e{};
    std::snprintf(e.info.szShortName, sizeof e.info.szShortName, "%s", name);
    std::snprintf(e.info.szDescription, sizeof e.info.szDescription, "%s for the tests", name);
    std::snprintf(e.info.szAuthor, sizeof e.info.szAuthor, "Tessaro");
    std::snprintf(e.info.szExtension, sizeof e.info.szExtension, "%s", extension);
    e.info.usVersionMajor = 1;
    e.info.fsProperties = flags;
    return e;
}

// The order of the entries matters in variant 1, where Test Raster and Test Late recognise the
// same magic and Test Raster comes first. A number with no branch here gives an empty table.
std::vector<HANDLERENTRY> MakeTable(int variant) {
    std::vector<HANDLERENTRY> table;
    if (variant == 1) {
        HANDLERENTRY raster = Entry("Test Raster", "TRS", PXLFMT_RASTER | PXLFMT_LOADABLE);
        raster.pfnInitialize = Initialize;
        raster.pfnTerminate = Terminate;
        raster.pfnRecognize = RecognizeTrs;
        raster.pfnLoad = LoadTrs;
        raster.pfnSave = SaveTrs;
        raster.pfnProperties = PropertiesTrs;
        raster.pfnErrorText = ErrorText;
        raster.pfnInstallNotify = Installed;
        table.push_back(raster);
        HANDLERENTRY failing = Entry("Test Failing", "TFL", PXLFMT_RASTER);
        failing.pfnRecognize = RecognizeTfl;
        failing.pfnLoad = LoadTfl;
        failing.pfnSave = SaveTfl;
        failing.pfnErrorText = ErrorText;
        table.push_back(failing);
        HANDLERENTRY saveOnly = Entry("Test Save Only", "TSO", PXLFMT_COMPOSITE | PXLFMT_SAVEABLE);
        saveOnly.pfnSave = SaveTso;
        saveOnly.pfnInstallNotify = Installed;
        table.push_back(saveOnly);
        HANDLERENTRY rejected = Entry("Test Rejected", "REJ", PXLFMT_RASTER);
        rejected.pfnLoad = LoadLate;
        table.push_back(rejected);
        HANDLERENTRY late = Entry("Test Late", "TRS", PXLFMT_RASTER);
        late.pfnRecognize = RecognizeLate;
        late.pfnLoad = LoadLate;
        table.push_back(late);
    } else if (variant == 2) {
        HANDLERENTRY two = Entry("Test Two", "TW2", PXLFMT_RASTER);
        two.pfnRecognize = RecognizeTwo;
        two.pfnLoad = LoadLate;
        table.push_back(two);
    } else if (variant == 4) {
        for (int i = 0; i < 200; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Many %d", i);
            HANDLERENTRY many = Entry(name, "MNY", PXLFMT_COMPOSITE);
            many.pfnSave = SaveTso;
            table.push_back(many);
        }
    }
    return table;
}

// The table lives as long as the module, so the pointer handed out stays valid while the module is
// loaded. The vector must not grow later, since that could move the entries.
std::vector<HANDLERENTRY> gTable = MakeTable(PXLTEST_VARIANT);

}  // namespace

#if PXLTEST_VARIANT != 5
EXPORT USHORT PXLQUERYHANDLERINFO(HANDLERENTRY** table) {
    *table = gTable.empty() ? nullptr : gTable.data();
    return static_cast<USHORT>(gTable.size());
}
#endif

// Returns the live structure, not a copy, so the counters go on changing with later calls. The
// pointer is valid while this module stays loaded, and each module has a probe of its own.
EXPORT TestProbe* PXLTEST_PROBE() {
    return &gProbe;
}
