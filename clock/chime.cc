/*
 * Builds a chime as a flat list of tones and silences, and separately plays such a list.
 * ChimeSteps makes no sound and does not wait, so its list can be inspected before PlayChime walks
 * it step by step.
 */
#include "clock/chime.h"

#include "platform/kernel/threads.h"
#include "platform/kernel/tones.h"

namespace horaview {

namespace {

constexpr ChimeStep kPhrases[4][4] = {
    {{82, 500}, {65, 500}, {73, 500}, {49, 750}},
    {{49, 500}, {73, 500}, {82, 500}, {65, 750}},
    {{65, 500}, {82, 500}, {73, 500}, {49, 750}},
    {{65, 500}, {73, 500}, {82, 500}, {65, 750}},
};
constexpr ChimeStep kPhrasePause = {0, 500};
constexpr ChimeStep kHourPause = {0, 1000};
constexpr ChimeStep kStroke = {40, 750};
constexpr ChimeStep kStrokePause = {0, 250};

}  // namespace

// A quarter outside 1 to 4 gives an empty list. Quarter 4 at hour 3 gives 4 * 5 + 1 + 3 * 2 = 27
// steps; hour 0 adds no stroke, and 24 counts as 0.
std::vector<ChimeStep> ChimeSteps(unsigned hour, unsigned quarter) {
    std::vector<ChimeStep> steps;
    if (quarter < 1 || quarter > 4) return steps;
    for (unsigned p = 0; p < quarter; ++p) {
        steps.insert(steps.end(), std::begin(kPhrases[p]), std::end(kPhrases[p]));
        steps.push_back(kPhrasePause);
    }
    if (quarter == 4) {
        steps.push_back(kHourPause);
        for (unsigned h = 0; h < hour % 24; ++h) {
            steps.push_back(kStroke);
            steps.push_back(kStrokePause);
        }
    }
    return steps;
}

void PlayChime(const std::vector<ChimeStep>& steps, const std::function<void(ULONG)>& rest,
               const std::atomic<bool>* stop) {
    for (const ChimeStep& step : steps) {
        // Checked only before a step, so a tone already begun sounds to its end.
        if (stop && *stop) return;
        if (step.frequency != 0) {
            DosBeep(step.frequency, step.duration);
        } else if (rest) {
            rest(step.duration);
        } else {
            DosSleep(step.duration);
        }
    }
}

}  // namespace horaview
