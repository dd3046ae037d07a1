// The test handler libraries' probe: what their procedures saw, read by the
// tests through the export PXLTEST_PROBE of "PXLTEST".
#pragma once

#include "imaging/shared/pxl.h"

/// Test raster files: "TRS1", width and height (16 bits each, little-endian),
/// then width x height pels of blue, green, red, bottom row first.
constexpr char kTrsMagic[] = "TRS1";

/// While this event semaphore exists, "Test Late"'s load waits (at most 5 s)
/// until it is posted.
constexpr const char* kTestGoSemaphore = "\\SEM32\\PXLTEST\\GO";

struct TestProbe {
    int initializations;
    int terminations;
    int installs;
    int removals;
    int recognitions;
    int loads;
    int saves;
    bool recognizedAtStart;   // every recognition found the file at offset 0
    ULONG statusInRecognize;  // _PXLQUERYSTATUS inside the procedures
    ULONG statusInLoad;
    ULONG statusInSave;
    PVOID userPointerSeen;  // what the format's user pointer held at termination
    int goWaits;            // waits on kTestGoSemaphore
    bool goTimedOut;        // one of them ran out of time
};

using PFNTESTPROBE = TestProbe* (*)();
