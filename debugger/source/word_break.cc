/*
 * Finds the word around a position by widening it both ways over symbol characters.
 */
#include "debugger/source/word_break.h"

#include <cstring>

namespace {
bool isWordChar(char c) {
    // strchr also matches its list's terminating null, so a zero byte is ruled out first.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("_@#.!?", c) != nullptr);
}
}  // namespace

WordRange findWord(const char* text, size_t length, size_t p) {
    if (p >= length) return {length, length};
    if (!isWordChar(text[p])) return {p, p + 1};
    size_t start = p;
    while (start > 0 && isWordChar(text[start - 1])) --start;
    size_t end = p;
    while (end < length && isWordChar(text[end])) ++end;
    return {start, end};
}
