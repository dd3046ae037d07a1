/*
 * Splits path text into drive, root flag and components, joins component lists, and compares or
 * matches file names without regard to ASCII case. ParsePath works on the text alone and keeps
 * ".." components; JoinNormalised resolves them later against a base. The comparison and wildcard
 * functions share FoldCase, so they agree on which names are equal. Nothing here touches the file
 * system or keeps state between calls.
 */
#include "platform/kernel/path_parse.h"

#include <cctype>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool badNameChar(unsigned char c, bool wildcards) {
    if (c < 0x20) return true;
    if (std::strchr("\"<>|:", c) != nullptr) return true;
    if ((c == '*' || c == '?') && !wildcards) return true;
    return false;
}

}  // namespace

APIRET ParsePath(std::string_view text, ParsedPath& out, bool wildcardsLast) {
    // Clears what an earlier call left. After an error, out may still hold the fields parsed so
    // far, so callers should use it only on NO_ERROR.
    out = ParsedPath{};
    if (text.empty()) return ERROR_INVALID_NAME;
    if (text.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    if (text.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
    // A leading "/" marks a host path: backslashes, wildcards and other special characters are
    // ordinary here, and only empty and "." components are dropped. "/a/./b" gives "a" and "b".
    if (text[0] == '/') {
        out.host = true;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = text.find('/', i);
            if (j == std::string_view::npos) j = text.size();
            std::string_view part = text.substr(i, j - i);
            if (!part.empty() && part != ".") out.parts.emplace_back(part);
            i = j + 1;
        }
        out.rooted = true;
        return NO_ERROR;
    }
    std::size_t pos = 0;
    // A drive alone does not root the path: "c:x" gives drive 'C', rooted false and the part "x",
    // while "c:\x" is rooted.
    if (text.size() >= 2 && text[1] == ':') {
        unsigned char d = static_cast<unsigned char>(text[0]);
        if (!std::isalpha(d)) return ERROR_INVALID_DRIVE;
        out.drive = static_cast<char>(std::toupper(d));
        pos = 2;
    }
    if (pos < text.size() && isSeparator(text[pos])) {
        out.rooted = true;
        // "\\server\share" names a network path, which no drive map holds.
        if (out.drive == 0 && pos + 1 < text.size() && isSeparator(text[pos + 1]))
            return ERROR_INVALID_NAME;
    }
    std::vector<std::string_view> parts;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        // Runs of separators count as one, and a trailing separator adds no part, so in "A\*.TXT\"
        // the pattern is still the last part and may hold wildcards.
        if (end > pos) parts.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.size() > 255) return ERROR_FILENAME_EXCED_RANGE;
        for (char c : part)
            if (badNameChar(static_cast<unsigned char>(c), last && wildcardsLast))
                return ERROR_INVALID_NAME;
        if (part == ".") continue;
        out.parts.emplace_back(part);
    }
    return NO_ERROR;
}

std::vector<std::string> JoinNormalised(const std::vector<std::string>& base,
                                        const std::vector<std::string>& parts) {
    std::vector<std::string> out = base;
    for (const std::string& p : parts) {
        if (p == "..") {
            // ".." at the top is ignored, so the result never climbs above the root: base A, B
            // with "..", "C" gives A, C.
            if (!out.empty()) out.pop_back();
        } else if (p != ".") {
            out.push_back(p);
        }
    }
    return out;
}

// Folds ASCII letters only and ignores the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool NameLess(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
        unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only in case are ordered by their bytes, so two different names never
    // compare as equivalent in a sorted container.
    return a < b;
}

bool HasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

namespace {

// Bottom-up table: ok[i][j] says pattern[i..] matches name[j..]. Linear in the
// product of the lengths, whatever the stars.
bool matchPlain(std::string_view p, std::string_view n) {
    // Only two rows of the table are kept: next is row i + 1 and cur is row i, exchanged after
    // each pattern character.
    const std::size_t P = p.size(), N = n.size(), W = N + 1;
    std::vector<char> next(W, 0), cur(W, 0);
    next[N] = 1;  // empty pattern matches only the empty rest
    for (std::size_t i = P; i-- > 0;) {
        for (std::size_t j = W; j-- > 0;) {
            bool ok;
            char c = p[i];
            if (c == '*') {
                // The star either matches nothing (next[j]) or takes one more character (cur[j +
                // 1]). The second needs j to run downwards, so that cur[j + 1] is already set.
                ok = next[j] || (j < N && cur[j + 1]);
            } else if (c == '?') {
                ok = (j < N && n[j] != '.' && next[j + 1]) || ((j == N || n[j] == '.') && next[j]);
            } else {
                ok = j < N && FoldCase(c) == FoldCase(n[j]) && next[j + 1];
            }
            cur[j] = ok;
        }
        std::swap(cur, next);
    }
    return next[0] != 0;
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    if (matchPlain(pattern, name)) return true;
    // A final ".*" also accepts a name without a dot: "*.*" is retried as "*" and matches
    // "README".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}
