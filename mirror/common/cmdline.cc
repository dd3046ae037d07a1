// Switches ("/" or "-") may stand anywhere, but the drives are always the first
// two arguments and the profile the third, so switches belong at the end.
#include "mirror/common/cmdline.h"

#include <string>
#include <string_view>

#include "mirror/common/wildcard.h"

namespace {

bool isSwitch(std::string_view a) {
    return !a.empty() && (a[0] == '/' || a[0] == '-');
}

bool isDrive(std::string_view a) {
    return a.size() == 2 && a[1] == ':' &&
           ((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z'));
}

std::string upper(std::string_view a) {
    std::string s(a);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

int QvParseCommandLine(int argc, const char* const* argv, QvOptions& options,
                       std::vector<QvNote>& notes) {
    // Counts the arguments that are not switches, wherever they stand; an empty argument counts
    // too.
    int plain = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!isSwitch(a)) {
            ++plain;
        } else if (QvSameName(a.substr(1), "V")) {
            options.verbose = true;
        } else if (QvSameName(a.substr(1), "Q")) {
            options.quiet = true;
        } else {
            notes.push_back({8, {std::string(a)}});
        }
    }
    // Two plain arguments guarantee that argv[1] and argv[2] exist, and three that argv[3] does,
    // so the indexing below stays in range.
    if (plain < 2 || plain > 3) {
        notes.push_back({5, {}});
        return 5;
    }
    // Drives are taken by position, not from the plain arguments counted above: "/V C: D:" passes
    // the count but stops with message 2, as argv[1] is the switch.
    for (int i = 1; i <= 2; ++i) {
        if (!isDrive(argv[i])) {
            notes.push_back({2, {argv[i]}});
            return 2;
        }
    }
    options.sourceDrive = upper(argv[1]);
    options.targetDrive = upper(argv[2]);
    if (plain == 3) {
        const std::string_view a = argv[3];
        // The pattern's star also covers the leading @, so "@qv.pro" matches once in upper case.
        // The stored name loses the @ but keeps its case as typed.
        if (a.empty() || a[0] != '@' || !QvWildcardMatch("*.PRO", upper(a))) {
            notes.push_back({4, {std::string(a)}});
            return 4;
        }
        options.profileName = std::string(a.substr(1));
    }
    return 0;
}
