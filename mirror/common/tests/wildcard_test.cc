/*
 * Checks the matcher and the pattern normaliser separately. The matcher takes patterns literally,
 * so "*.*" needs a dot there, while the normaliser turns the same pattern into "*".
 */
#include "mirror/common/wildcard.h"

#include <gtest/gtest.h>

TEST(QvWildcard, MatchTable) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A "?" takes one character other than a dot, or nothing when it stands at a dot or at the
    // end. So "AB?.TXT" matches "AB.TXT", but "?" fails on "." because the dot is left over.
    const Row rows[] = {
        {"*.PRO", "@QV.PRO", true},
        {"*.PRO", "@qv.pro", true},
        {"*.PRO", "@QV.PROX", false},
        {"*.PRO", "QVPRO", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"A?C", "A.C", false},
        {"AB?", "AB", true},
        {"AB?.TXT", "AB.TXT", true},
        {"AB??", "ABC", true},
        {"*.*", "NODOT", false},
        {"*.*", "A.B", true},
        {"*", "", true},
        {"*", "A.B.C", true},
        {"*.TMP", "X.Y.TMP", true},
        {"?", "", true},
        {"?", ".", false},
        {"", "", true},
        {"", "A", false},
        {"A*B*C", "AXXBYYC", true},
        {"A*B*C", "AXXBYY", false},
        {"*A", "BBBA", true},
        {"?.?", "A.B", true},
        {"?.?", "AB.C", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(QvWildcardMatch(r.pattern, r.name), r.match) << r.pattern << " vs " << r.name;
    }
}

TEST(QvWildcard, LongPatternsStayFast) {
    // Backtracking matchers blow up on this; the table matcher does not.
    std::string pattern, name(200, 'a');
    // The pattern has 61 characters and the name no "b", so the table needs about 61 × 201 steps
    // to fail.
    for (int i = 0; i < 30; ++i) pattern += "a*";
    pattern += "b";
    EXPECT_FALSE(QvWildcardMatch(pattern, name));
}

TEST(QvWildcard, Normalise) {
    // Pairs are merged until none is left: "A?*?B" becomes "A*?B", then "A*B".
    const std::pair<const char*, const char*> rows[] = {
        {"*.*", "*"},     {"**", "*"},      {"*?*.TXT", "*.TXT"}, {"?*", "*"},
        {"A?*?B", "A*B"}, {"A??B", "A??B"}, {"*.**", "*"},        {"X.*", "X.*"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(QvNormalisePattern(in), out) << in;
}
