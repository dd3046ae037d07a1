/*
 * Turns argv into changes to the settings and the run options in one walk from left to right. Each
 * option takes effect as it is met, so the later of /date and /cdate wins. A word that is not
 * understood adds a line to the result and the walk goes on; printing is left to the caller.
 */
#include "clock/command_line.h"

#include <strings.h>

#include <charconv>
#include <cstring>

namespace horaview {

namespace {

// A whole decimal number (optional minus sign) in [low, high].
bool ParseNumber(const char* text, long low, long high, long* value) {
    const char* end = text + std::strlen(text);
    // from_chars skips no blanks and takes no plus sign, and p == end refuses trailing characters,
    // as in 12a. An out-of-range number is still written to value, so callers use it only after a
    // true result.
    auto [p, ec] = std::from_chars(text, end, *value);
    return ec == std::errc() && p == end && p != text && *value >= low && *value <= high;
}

// After an option with bad values: the index of the last of at most n words
// after i that are not options themselves (they were meant as its values).
int SkipValues(int argc, const char* const* argv, int i, int n) {
    // For /xy 5 /chime the 5 is passed over and /chime stops the loop, so it is still applied. A
    // word such as -5 counts as a value.
    for (int k = 0; k < n && i + 1 < argc && argv[i + 1][0] != '/' && argv[i + 1][0] != '?'; ++k) {
        ++i;
    }
    return i;
}

}  // namespace

CommandLineResult ApplyCommandLine(int argc, const char* const* argv, ClockSettings& s,
                                   RunOptions& run) {
    CommandLineResult result;
    auto is = [](const char* word, const char* option) { return strcasecmp(word, option) == 0; };
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        if (is(w, "/chime")) {
            s.chime = 1;
        } else if (is(w, "?")) {
            run.openSetup = true;
        } else if (is(w, "/hourbeep")) {
            run.hourBeep = true;
        } else if (is(w, "/date")) {
            s.displayForm = DF_TIME_DATE;
        } else if (is(w, "/cdate")) {
            s.displayForm = DF_CDATE;
        } else if (is(w, "/seconds")) {
            s.showSeconds = 1;
        } else if (is(w, "/top")) {
            s.moveToTop = 1;
            result.output += "/top specified. Jump front is ON.\n";
        } else if (is(w, "/xy")) {
            long x, y;
            // Both numbers are parsed before the position is set, so a bad Y does not leave half a
            // position.
            if (i + 2 < argc && ParseNumber(argv[i + 1], -32768, 32767, &x) &&
                ParseNumber(argv[i + 2], -32768, 32767, &y)) {
                run.position = RunOptions::Position{std::int32_t(x), std::int32_t(y)};
                i += 2;
            } else {
                result.errors.push_back("/xy needs two whole numbers: /xy X Y");
                i = SkipValues(argc, argv, i, 2);
            }
        } else if (is(w, "/sec_update")) {
            long n;
            if (i + 1 < argc && ParseNumber(argv[i + 1], 1, kMaxIntervalSeconds, &n)) {
                // The limit of 65 keeps the product within 16 bits: 65 * 1000 = 65000, while 66000
                // would exceed 65535.
                s.updateInterval = std::uint16_t(n * 1000);
                ++i;
            } else {
                result.errors.push_back("/sec_update needs a number of seconds from 1 to 65");
                i = SkipValues(argc, argv, i, 1);
            }
        } else {
            result.errors.push_back(std::string("unknown option ignored: ") + w);
        }
    }
    return result;
}

}  // namespace horaview
