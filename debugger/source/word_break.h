// Word selection in the source view: a double-click selects a whole REXX
// symbol, compound tails included.
#pragma once

#include <cstddef>

struct WordRange {
    size_t start;
    size_t end;  ///< one past the last character
};

/// Word characters are A-Z a-z 0-9 _ @ # . ! ?. From position p the word runs
/// left and right over word characters; where p is no word character the range
/// is that one character. p at or beyond length gives the empty range at length.
WordRange findWord(const char* text, size_t length, size_t p);
