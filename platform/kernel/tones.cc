// Tones: a sine wave through the desktop's sound service (PulseAudio's simple
// API), or silence of the same length when there is none; and a recording
// sink for tests (TESSARO_TONES=record or ToneRecordingStart), which returns
// at once.
#include "platform/kernel/tones.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/kernel/threads.h"

namespace {

constexpr ULONG kMinFrequency = 37;
constexpr ULONG kMaxFrequency = 32767;
constexpr uint32_t kRate = 44100;

struct Recorder {
    // Guards on and tones.
    std::mutex m;
    bool on = false;
    std::vector<Tone> tones;
};

Recorder& Rec() {
    // The environment is read once, on first use; later changes to the variable have no effect.
    // The recorder is never freed.
    static Recorder* r = [] {
        auto* rec = new Recorder;
        const char* v = std::getenv("TESSARO_TONES");
        rec->on = v != nullptr && std::strcmp(v, "record") == 0;
        return rec;
    }();
    return *r;
}

// Plays the whole tone before returning. False means that the connection, the write or the drain
// failed, and DosBeep then sleeps instead.
bool Play(ULONG frequency, ULONG duration) {
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, "tessaro", PA_STREAM_PLAYBACK, nullptr, "tone", &format,
                                 nullptr, nullptr, &err);
    if (s == nullptr) return false;
    // Multiplying before dividing keeps fractions of a second: 250 msec gives 44100 * 250 / 1000 =
    // 11025 samples.
    size_t n = static_cast<size_t>(kRate) * duration / 1000;
    std::vector<int16_t> samples(n);
    // Phase advance per sample in radians; at 441 Hz one cycle takes 100 samples.
    const double step = 2.0 * M_PI * frequency / kRate;
    for (size_t i = 0; i < n; ++i) {
        samples[i] = static_cast<int16_t>(8000.0 * std::sin(step * static_cast<double>(i)));
    }
    // A write only hands the samples over; the drain waits until they have been played, so it must
    // precede the free.
    bool ok = pa_simple_write(s, samples.data(), n * sizeof(int16_t), &err) == 0 &&
              pa_simple_drain(s, &err) == 0;
    pa_simple_free(s);
    return ok;
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG duration) {
    // Checked before recording, so a refused frequency never appears in the record.
    if (frequency < kMinFrequency || frequency > kMaxFrequency) return ERROR_INVALID_FREQUENCY;
    Recorder& r = Rec();
    {
        // The lock ends with this block, so a long tone does not hold up the recording functions.
        std::lock_guard lock(r.m);
        if (r.on) {
            r.tones.push_back(Tone{frequency, duration});
            return NO_ERROR;
        }
    }
    if (duration == 0) return NO_ERROR;
    if (!Play(frequency, duration)) DosSleep(duration);  // no sound service: silent, same length
    return NO_ERROR;
}

void ToneRecordingStart() {
    Recorder& r = Rec();
    std::lock_guard lock(r.m);
    r.on = true;
}

std::vector<Tone> ToneRecordingTake() {
    Recorder& r = Rec();
    std::lock_guard lock(r.m);
    std::vector<Tone> out;
    // Leaves the record empty and recording still on if it was.
    out.swap(r.tones);
    return out;
}

// Keeps the tones recorded so far; a later ToneRecordingTake still returns them.
void ToneRecordingStop() {
    Recorder& r = Rec();
    std::lock_guard lock(r.m);
    r.on = false;
}
