// The quarter-hour chimes: four phrases of four notes, and at the full hour
// one stroke per hour of the day.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "platform/kernel/types.h"

namespace horaview {

/// One step of a chime: a tone, or silence when frequency is 0.
struct ChimeStep {
    ULONG frequency;  ///< Hz
    ULONG duration;   ///< ms
};

/// Quarter 1 plays phrase 1, quarter 2 phrases 1 and 2, quarter 3 phrases 1 to
/// 3; quarter 4 (the full hour) phrases 1 to 4, a second's pause and hour
/// strokes (hour 0-23). Every phrase is followed by half a second's pause.
std::vector<ChimeStep> ChimeSteps(unsigned hour, unsigned quarter);

/// Plays the steps through the kernel's tones; silences go to rest (by
/// default DosSleep). Ends early, between steps, once *stop is set.
void PlayChime(const std::vector<ChimeStep>& steps, const std::function<void(ULONG ms)>& rest = {},
               const std::atomic<bool>* stop = nullptr);

}  // namespace horaview
