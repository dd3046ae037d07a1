// Tones through the desktop's sound service (silent when there is none), and
// a recording sink that tests read.
#pragma once

#include <vector>

#include "platform/kernel/types.h"

/// Sounds frequency Hz (37..32767) for duration msec; returns when done.
/// ERROR_INVALID_FREQUENCY for a frequency out of range.
constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
APIRET DosBeep(ULONG frequency, ULONG duration);

struct Tone {
    ULONG frequency;
    ULONG duration;
};
/// While recording is on, every DosBeep is appended to the record instead of sounding.
/// The environment variable TESSARO_TONES=record turns it on at start.
void ToneRecordingStart();
std::vector<Tone> ToneRecordingTake();  ///< returns and clears what was recorded
void ToneRecordingStop();
