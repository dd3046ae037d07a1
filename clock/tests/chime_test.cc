/*
 * Checks the chime as data and as sound. ChimeSteps is tested for its number of tones per quarter,
 * then PlayChime runs a full hour into the recording tone sink, with a callback that collects the
 * rests instead of waiting.
 */
#include <gtest/gtest.h>

#include "clock/chime.h"
#include "platform/kernel/tones.h"

namespace horaview {
namespace {

// Steps with frequency 0 are the rests and are left out of the count.
int CountTones(const std::vector<ChimeStep>& steps) {
    int n = 0;
    for (const ChimeStep& s : steps) n += s.frequency != 0;
    return n;
}

TEST(Chime, PhrasesPerQuarter) {
    EXPECT_EQ(CountTones(ChimeSteps(15, 1)), 4);
    EXPECT_EQ(CountTones(ChimeSteps(15, 2)), 8);
    EXPECT_EQ(CountTones(ChimeSteps(15, 3)), 12);
    // Sixteen phrase tones plus one stroke per hour on the 24-hour count, so 15 strokes and not 3.
    EXPECT_EQ(CountTones(ChimeSteps(15, 4)), 16 + 15);
    EXPECT_EQ(CountTones(ChimeSteps(0, 4)), 16) << "midnight: hour 0 strikes nothing";
    EXPECT_TRUE(ChimeSteps(15, 0).empty());
    EXPECT_TRUE(ChimeSteps(15, 5).empty());
}

TEST(Chime, FullHourThroughTheRecordingSink) {
    ToneRecordingStart();
    // Takes and drops whatever was recorded earlier, so the counts below start from nothing.
    ToneRecordingTake();
    std::vector<ULONG> rests;
    PlayChime(ChimeSteps(15, 4), [&](ULONG ms) { rests.push_back(ms); });
    auto tones = ToneRecordingTake();
    ToneRecordingStop();

    const Tone phrases[16] = {{82, 500}, {65, 500}, {73, 500}, {49, 750}, {49, 500}, {73, 500},
                              {82, 500}, {65, 750}, {65, 500}, {82, 500}, {73, 500}, {49, 750},
                              {65, 500}, {73, 500}, {82, 500}, {65, 750}};
    // Stops the test on a wrong count, because the loops below index by it.
    ASSERT_EQ(tones.size(), 16u + 15u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(tones[i].frequency, phrases[i].frequency) << i;
        EXPECT_EQ(tones[i].duration, phrases[i].duration) << i;
    }
    for (std::size_t i = 16; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, 40u);
        EXPECT_EQ(tones[i].duration, 750u);
    }
    // A pause after each phrase, a second before the strokes, 250 ms after each.
    std::vector<ULONG> expected = {500, 500, 500, 500, 1000};
    // Fifteen strokes add fifteen rests, making twenty in total.
    expected.insert(expected.end(), 15, 250);
    EXPECT_EQ(rests, expected);
}

}  // namespace
}  // namespace horaview
