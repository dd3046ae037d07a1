// A line is split at blanks into a first word, a second word and the rest; the
// first letter of the first word picks the rule, words compare exactly. A
// failure line takes back the count of the action line before it.
#include "mirror/qvstat/stats.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns report text into counters and the closing block. Each call of line takes words off the
// front of a view, which word shortens in place, adjusts c_ and appends the text to out if the
// switches allow it. report reads c_ without changing it, so it belongs after the last line. The
// text is not copied except into out.
std::string_view word(std::string_view& s) {
    size_t i = s.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(i);
    const size_t end = s.find(' ');
    std::string_view w = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    return w;
}

// Stops at the first character that is not a digit; no digits give 0. The bound is tested before
// each multiplication, so n cannot pass 42949672959 and never overflows 64 bits. 4000000000 is
// below the bound and read whole.
std::uint64_t leadingNumber(std::string_view s) {
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9' || n > 0xFFFFFFFFull) break;
        n = n * 10 + std::uint64_t(c - '0');
    }
    return n;
}

// format must hold exactly one %ld, matching the long passed to it.
void printf(std::string& out, const char* format, long value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
    out += '\n';
}

// Kept apart from printf above because long may have 32 bits, too few for the byte totals.
void printBytes(std::string& out, std::uint64_t value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "       Bytes................................%llu",
                  static_cast<unsigned long long>(value));
    out += buffer;
    out += '\n';
}

}  // namespace

void QvStatistics::line(std::string_view text, std::string& out) {
    std::string_view rest = text;
    const std::string_view first = word(rest);
    const std::string_view second = word(rest);
    // If nothing but blanks is left, the search gives npos and min cuts it to the size, leaving
    // rest empty. "Bytes Created: 100" arrives here as "Bytes", "Created:" and "100".
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // A line that starts with a drive path, such as "C:\DATA passed over", is neither counted nor
    // echoed, even with /V.
    if (first.size() >= 2 && first[1] == ':') return;

    // Lines that match no rule keep this value and show up with /V alone.
    enum Echo { Never, UnlessQuiet, IfVerbose } echo = IfVerbose;
    if (first == "Bytes") {
        const std::uint64_t n = leadingNumber(rest);
        if (second == "Created:")
            c_.bytesCreated += n;
        else if (second == "Deleted:")
            c_.bytesErased += n;
        else if (second == "Moved:")
            c_.bytesMoved += n;
        else if (second == "Replaced:")
            c_.bytesReplaced += n;
    } else if (first == "Creating") {
        ++c_.created, echo = UnlessQuiet;
    } else if (first == "Create") {
        // "Creating" added one before, so the pair nets no creation and one error.
        ++c_.errors, --c_.created, echo = UnlessQuiet;
    } else if (first == "Deleting") {
        // The second word separates directories from files: "Deleting empty" goes to dirsDeleted,
        // a path to erased.
        if (second == "empty")
            ++c_.dirsDeleted;
        else
            ++c_.erased;
        echo = UnlessQuiet;
    } else if (first == "Delete") {
        ++c_.errors, --c_.erased, echo = UnlessQuiet;
    } else if (first == "Empty") {
        ++c_.mightBeDeleted, echo = UnlessQuiet;
    } else if (first == "Moving") {
        ++c_.moved, echo = UnlessQuiet;
    } else if (first == "Move") {
        ++c_.errors, --c_.moved, echo = UnlessQuiet;
    } else if (first == "Replacing") {
        ++c_.replaced, echo = UnlessQuiet;
    } else if (first == "Replace") {
        ++c_.errors, --c_.replaced, echo = UnlessQuiet;
    } else if (first == "Searching") {
        // Compared with case: for source S, "Searching s:\lower" counts as a target directory.
        if (!second.empty() && second[0] == source_)
            ++c_.sourceDirs;
        else
            ++c_.targetDirs;
    } else if (first == "Target") {
        // Added outside the echo test, so the empty line appears with /Q too.
        out += '\n';
        echo = UnlessQuiet;
    }
    if ((echo == UnlessQuiet && !quiet_) || (echo == IfVerbose && verbose_)) {
        out.append(text);
        out += '\n';
    }
}

void QvStatistics::report(std::string& out) const {
    out += "\nBackup Statistics :\n";
    printf(out, "  Source Subdirectories Processed...........%ld", c_.sourceDirs);
    printf(out, "  Target Subdirectories Processed...........%ld", c_.targetDirs);
    // A group with a zero count is left out together with its bytes.
    if (c_.created) {
        printf(out, "  Files Created on Backup...................%ld", c_.created);
        printBytes(out, c_.bytesCreated);
    }
    if (c_.replaced) {
        printf(out, "  Files Replaced on Backup..................%ld", c_.replaced);
        printBytes(out, c_.bytesReplaced);
    }
    if (c_.moved) {
        printf(out, "  Files Moved to Wastebin...................%ld", c_.moved);
        printBytes(out, c_.bytesMoved);
    }
    if (c_.erased) {
        printf(out, "  Files Erased from Backup and Wastebin.....%ld", c_.erased);
        printBytes(out, c_.bytesErased);
    }
    if (c_.dirsDeleted)
        printf(out, "  Number of Subdirectories Deleted..........%ld", c_.dirsDeleted);
    if (c_.mightBeDeleted)
        printf(out, "  Source Directories that might be Deleted..%ld", c_.mightBeDeleted);
    if (c_.errors) printf(out, "  Number of Errors Reported.................%ld", c_.errors);
    // The searched directories do not matter here, but an error does: one failed creation leaves
    // created at 0 and still suppresses the message.
    if (!c_.created && !c_.replaced && !c_.moved && !c_.erased && !c_.dirsDeleted &&
        !c_.mightBeDeleted && !c_.errors) {
        out += "\n  *** Drives were identical! ***\n";
    }
    out += '\n';
}
