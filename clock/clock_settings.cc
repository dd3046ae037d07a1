/*
 * Keeps the clock's settings in the user profile as a fixed binary record. EncodeRecord and
 * DecodeRecord convert between struct and bytes without touching the profile; LoadSettings and
 * SaveSettings wrap them around the profile calls. Both directions must use the same offsets, and
 * the display form and interval are checked only while decoding.
 */
#include "clock/clock_settings.h"

#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"

namespace horaview {

namespace {

constexpr const char* kApp = "HORAVIEW";
constexpr const char* kKey = "Profile";

// The caller must make sure that at + 1 is inside b; DecodeRecord does so by its size check.
std::uint16_t ReadLe16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

void WriteLe16(std::array<std::uint8_t, kRecordSize>& b, std::size_t at, std::uint16_t v) {
    // Low byte first: 60000 is 0xEA60 and is stored as 60 EA.
    b[at] = std::uint8_t(v & 0xFF);
    b[at + 1] = std::uint8_t(v >> 8);
}

bool IsDisplayForm(std::uint16_t form) {
    return form == DF_TIME || form == DF_TIME_DATE || form == DF_CDATE;
}

}  // namespace

ClockSettings DefaultSettings(unsigned platformMajor) {
    ClockSettings s;
    s.moveToTop = platformMajor < 2 ? 1 : 0;
    return s;
}

RunOptions DefaultRunOptions(unsigned platformMajor) {
    RunOptions r;
    r.focusReturn = platformMajor < 2;
    return r;
}

std::array<std::uint8_t, kRecordSize> EncodeRecord(const ClockSettings& s) {
    std::array<std::uint8_t, kRecordSize> b{};
    WriteLe16(b, 0, s.showStartupMessage);
    // Negative coordinates keep their bits: -5 is written as 0xFFFB, and the cast to int16_t in
    // DecodeRecord restores -5.
    WriteLe16(b, 2, std::uint16_t(s.x));
    WriteLe16(b, 4, std::uint16_t(s.y));
    WriteLe16(b, 6, s.showSeconds);
    WriteLe16(b, 8, s.moveToTop);
    WriteLe16(b, 10, s.chime);
    WriteLe16(b, 12, s.displayForm);
    WriteLe16(b, 14, s.updateInterval);
    WriteLe16(b, 16, s.positionSet);
    return b;
}

std::optional<ClockSettings> DecodeRecord(std::span<const std::uint8_t> b,
                                          const ClockSettings& defaults) {
    if (b.size() != kRecordSize) return std::nullopt;
    ClockSettings s = defaults;
    s.showStartupMessage = ReadLe16(b, 0);
    s.x = std::int16_t(ReadLe16(b, 2));
    s.y = std::int16_t(ReadLe16(b, 4));
    s.showSeconds = ReadLe16(b, 6);
    s.moveToTop = ReadLe16(b, 8);
    s.chime = ReadLe16(b, 10);
    s.displayForm = IsDisplayForm(ReadLe16(b, 12)) ? ReadLe16(b, 12) : std::uint16_t(DF_TIME);
    std::uint16_t interval = ReadLe16(b, 14);
    if (interval >= kMinInterval) s.updateInterval = interval;
    s.positionSet = ReadLe16(b, 16);
    return s;
}

ClockSettings LoadSettings(const ClockSettings& defaults) {
    // One byte more than a record, so that a 19-byte entry fits, comes back with size 19 and is
    // refused by DecodeRecord.
    std::uint8_t buffer[kRecordSize + 1];
    ULONG size = sizeof buffer;
    if (!PrfQueryProfileData(HINI_USERPROFILE, kApp, kKey, buffer, &size)) return defaults;
    return DecodeRecord(std::span(buffer, size), defaults).value_or(defaults);
}

bool SaveSettings(const ClockSettings& s) {
    auto record = EncodeRecord(s);
    if (PrfWriteProfileData(HINI_USERPROFILE, kApp, kKey, record.data(), ULONG(record.size()))) {
        return true;
    }
    DosBeep(400, 1000);
    return false;
}

}  // namespace horaview
