// A scan of REXX text: comments (/* */ nested, -- to the line end), strings,
// clauses ended by ";" or a line end that no trailing comma continues, labels
// ("name:" at a clause's start). THEN, ELSE and OTHERWISE begin no clause of
// their own: the instruction after them does.
#include "debugger/dap/source_map.h"

#include <algorithm>

namespace {

bool isSymbolChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '!' || c == '?' || c == '@' || c == '#' || c == '$';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isPrefixKeyword(std::string_view word) {
    std::string w(word);
    for (char& c : w) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return w == "THEN" || w == "ELSE" || w == "OTHERWISE";
}

}  // namespace

SourceMap::SourceMap(std::string_view text) {
    LONG line = 1;
    size_t i = 0;
    size_t n = text.size();
    int comment = 0;         // depth of /* */
    bool atClause = true;    // the next token begins a clause
    bool continued = false;  // the last token was a comma (a line end then continues)
    auto mark = [&] {
        if (clauses_.size() < size_t(line)) clauses_.resize(size_t(line), false);
        clauses_[size_t(line) - 1] = true;
    };
    auto newLine = [&] {
        if (clauses_.size() < size_t(line)) clauses_.resize(size_t(line), false);
        ++line;
        if (!comment && !continued) atClause = true;
    };
    if (text.substr(0, 2) == "#!")
        while (i < n && text[i] != '\n') ++i;
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            newLine();
            ++i;
            continue;
        }
        if (comment) {
            if (c == '*' && i + 1 < n && text[i + 1] == '/') {
                --comment;
                i += 2;
            } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
                ++comment;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            comment = 1;
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n') ++i;
            continue;
        }
        if (c == ';') {
            atClause = true;
            continued = false;
            ++i;
            continue;
        }
        continued = c == ',';
        if (c == '\'' || c == '"') {
            if (atClause) mark();
            atClause = false;
            ++i;
            while (i < n && text[i] != '\n') {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (isSymbolChar(c)) {
            size_t b = i;
            while (i < n && isSymbolChar(text[i])) ++i;
            std::string_view word = text.substr(b, i - b);
            if (!atClause) continue;
            if (isPrefixKeyword(word)) continue;  // the clause after it begins here
            size_t j = i;
            while (j < n && isBlank(text[j])) ++j;
            mark();
            if (j < n && text[j] == ':') {
                labels_.push_back({line, std::string(word)});
                i = j + 1;
                continue;  // a label is a clause: the next token begins another
            }
            atClause = false;
            continue;
        }
        if (atClause) mark();
        atClause = false;
        ++i;
    }
    if (clauses_.size() < size_t(line)) clauses_.resize(size_t(line), false);
    nextClause_.assign(clauses_.size() + 1, 0);
    for (size_t l = clauses_.size(); l-- > 0;)
        nextClause_[l] = clauses_[l] ? LONG(l + 1) : nextClause_[l + 1];
}

LONG SourceMap::clauseLineFrom(LONG line) const {
    if (line > lineCount()) return 0;
    return nextClause_[size_t(std::max<LONG>(line, 1) - 1)];
}

bool SourceMap::isLabelLine(LONG line) const {
    auto it = std::lower_bound(labels_.begin(), labels_.end(), line,
                               [](const Label& l, LONG n) { return l.line < n; });
    return it != labels_.end() && it->line == line;
}

std::string SourceMap::routineOf(LONG line) const {
    // The last label at or before line (of several on one line, the last).
    auto it = std::upper_bound(labels_.begin(), labels_.end(), line,
                               [](LONG n, const Label& l) { return n < l.line; });
    return it == labels_.begin() ? std::string() : std::prev(it)->name;
}
