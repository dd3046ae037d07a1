/*
 * Keeps the console's settings as strings in the user profile under one application name.
 * LoadSettings reads them all at once through Query and turns them into values, with defaults for
 * missing keys, while the Save functions each write their own keys through Write. ParsePosition
 * and ParseWinState turn stored text into values and accept whatever a user may have typed there.
 */
#include "console/murmur/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/profile/profile.h"

namespace murmur {

namespace {

constexpr const char* kApp = "Murmur32";
constexpr int kMaxMagnitude = 31999;

std::string Query(const char* key, const char* fallback, unsigned size) {
    // One byte more than the profile call is told about, so the text ends in a NUL even if the
    // call fills all of size.
    std::vector<char> buffer(size + 1, '\0');
    PrfQueryProfileString(HINI_USERPROFILE, kApp, key, fallback, buffer.data(), size);
    buffer[size] = '\0';
    return buffer.data();
}

void Write(const char* key, const std::string& value) {
    PrfWriteProfileString(HINI_USERPROFILE, kApp, key, value.c_str());
}

// One number: optional sign, 1..9 digits, magnitude within range.
bool ParseNumber(const std::string& word, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    std::size_t digits = word.size() - i;
    // The digit limit keeps the sum below from overflowing a 32-bit long: 9 digits reach
    // 999,999,999 at most.
    if (digits < 1 || digits > 9) return false;
    long magnitude = 0;
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
        magnitude = magnitude * 10 + (word[i] - '0');
    }
    if (magnitude > kMaxMagnitude) return false;
    value = int(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

std::optional<FramePosition> ParsePosition(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            // Runs of blanks count as one: "10 20  640 480" gives four words, while "10 20 640"
            // gives three and is refused below.
            if (!word.empty()) words.push_back(word), word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i)
        if (!ParseNumber(words[i], v[i])) return std::nullopt;
    return FramePosition{v[0], v[1], v[2], v[3]};
}

WinState ParseWinState(const std::string& text) {
    if (strcasecmp(text.c_str(), "MIN") == 0) return WinState::Min;
    if (strcasecmp(text.c_str(), "MAX") == 0) return WinState::Max;
    // Unknown or empty text counts as a normal window.
    return WinState::Restore;
}

const char* WinStateText(WinState state) {
    switch (state) {
        case WinState::Min:
            return "MIN";
        case WinState::Max:
            return "MAX";
        case WinState::Restore:
            break;
    }
    return "RESTORE";
}

ConsoleSettings LoadSettings() {
    ConsoleSettings s;
    std::string position = Query("Position", "", 60);
    // An absent entry leaves the position at its default; a malformed one gives nullopt.
    if (!position.empty()) s.position = ParsePosition(position);
    s.state = ParseWinState(Query("WinState", "", 8));
    s.logFileName = Query("LogFileName", "c:\\murmur.log", 100);
    // Exactly "1" means on; anything else, "yes" included, means off.
    s.timestamp = Query("Timestamp", "0", 8) == "1";
    s.logging = Query("Logging", "0", 8) == "1";
    return s;
}

void SaveTimestamp(bool on) {
    Write("Timestamp", on ? "1" : "0");
}
void SaveLogging(bool on) {
    Write("Logging", on ? "1" : "0");
}
void SaveLogFileName(const std::string& name) {
    Write("LogFileName", name);
}

void SavePlacement(WinState state, const FramePosition& p) {
    Write("WinState", WinStateText(state));
    // A minimised or maximised frame leaves the stored Position alone, so the last normal
    // placement survives.
    if (state != WinState::Restore) return;
    char text[64];
    // Four ints of up to 11 characters and three blanks need 47, which fits here and within the 60
    // that LoadSettings reads.
    std::snprintf(text, sizeof text, "%i %i %i %i", p.x, p.y, p.width, p.height);
    Write("Position", text);
}

}  // namespace murmur
