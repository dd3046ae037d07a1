// Matching runs as a table over (pattern position, name position), one row per
// pattern character, so no pattern makes it slower than pattern × name steps.
#include "mirror/common/wildcard.h"

#include <vector>

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

bool QvWildcardMatch(std::string_view pattern, std::string_view name) {
    const size_t n = name.size();
    // row[j]: the pattern read so far matches the first j characters of name.
    std::vector<char> row(n + 1, 0), next(n + 1, 0);
    row[0] = 1;
    for (char p : pattern) {
        std::fill(next.begin(), next.end(), 0);
        if (p == '*') {
            char reach = 0;
            for (size_t j = 0; j <= n; ++j) {
                reach |= row[j];
                next[j] = reach;
            }
        } else if (p == '?') {
            for (size_t j = 0; j <= n; ++j) {
                if (!row[j]) continue;
                if (j < n && name[j] != '.') next[j + 1] = 1;
                if (j == n || name[j] == '.') next[j] = 1;
            }
        } else {
            const char up = upper(p);
            for (size_t j = 0; j < n; ++j) {
                if (row[j] && upper(name[j]) == up) next[j + 1] = 1;
            }
        }
        row.swap(next);
    }
    return row[n] != 0;
}

std::string QvNormalisePattern(std::string_view pattern) {
    std::string out(pattern);
    for (;;) {
        size_t at = std::string::npos;
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            const char a = out[i], b = out[i + 1];
            if ((a == '*' && (b == '*' || b == '?')) || (a == '?' && b == '*')) {
                at = i;
                break;
            }
        }
        if (at == std::string::npos) break;
        out.replace(at, 2, "*");
    }
    if (out == "*.*") out = "*";
    return out;
}
