/*
 * Reads the interpreter's trace lines and judges from a clause's text whether it touches the trace
 * setting. parseTraceLine sorts a line into error, clause or traceback and takes out its number,
 * nesting depth and text. setsTrace and turnsTraceOff both start with the cheap mentionsTrace
 * test, then pick the clause apart with upperWord, which consumes a view word by word.
 */
#include "debugger/engine/trace_line.h"

#include <cctype>
#include <string>

namespace {

// ASCII only, without the locale: this runs for every traced clause.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSymbolChar(char c) {
    char u = upperAscii(c);
    return (u >= 'A' && u <= 'Z') || isDigit(c) || c == '_' || c == '.' || c == '!' || c == '?' ||
           c == '@' || c == '#' || c == '$';
}

// Whether "trace" (any case) occurs in s at all: most clauses are passed here.
bool mentionsTrace(std::string_view s) {
    for (size_t i = 0; i + 5 <= s.size(); ++i)
        if ((s[i] | 0x20) == 't' && (s[i + 1] | 0x20) == 'r' && (s[i + 2] | 0x20) == 'a' &&
            (s[i + 3] | 0x20) == 'c' && (s[i + 4] | 0x20) == 'e')
            return true;
    return false;
}

std::string_view skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// The next word (symbol characters) in upper case, and what follows it.
std::string upperWord(std::string_view& s) {
    s = skipBlanks(s);
    std::string w;
    size_t i = 0;
    while (i < s.size() && isSymbolChar(s[i])) w += upperAscii(s[i++]);
    // The caller's view moves past the word: " trace off" returns "TRACE" and leaves " off". When
    // no symbol character comes next, the word is empty and only blanks are skipped.
    s = s.substr(i);
    return w;
}

// "Error 40 running "name", line 12: text": 12; 0 when text is no such line.
LONG errorLine(std::string_view text) {
    if (text.substr(0, 6) != "Error ") return 0;
    size_t at = text.find(", line ");
    if (at == std::string_view::npos || text.find(" running ") == std::string_view::npos) return 0;
    LONG n = 0;
    bool digits = false;
    for (size_t i = at + 7; i < text.size() && isDigit(text[i]); ++i) {
        if (n > 99999999) return 0;  // no line of a macro
        n = n * 10 + (text[i] - '0');
        digits = true;
    }
    // Without a digit after ", line " the text does not count as an error line.
    return digits ? n : 0;
}

// "O", "OFF", also behind "?" toggles.
bool isOff(const std::string& setting) {
    size_t i = setting.find_first_not_of('?');
    return i != std::string::npos && (setting.substr(i) == "O" || setting.substr(i) == "OFF");
}

}  // namespace

TraceLine parseTraceLine(std::string_view text) {
    TraceLine t;
    if (LONG n = errorLine(text)) {
        t.kind = TraceLine::Error;
        t.line = n;
        return t;
    }
    // Columns 0 to 5 hold the line number, column 6 a blank and columns 7 to 9 the marker;
    // anything shorter cannot be a trace line.
    if (text.size() < 10 || text[6] != ' ') return t;
    LONG n = 0;
    bool digits = false;
    for (size_t i = 0; i < 6; ++i) {
        char c = text[i];
        if (c == ' ') {
            // The number is right-aligned, so a blank after a digit means this is other text. An
            // entirely blank field is accepted and leaves n at 0.
            if (digits) return t;
        } else if (isDigit(c)) {
            digits = true;
            n = n * 10 + (c - '0');
        } else {
            return t;
        }
    }
    std::string_view marker = text.substr(7, 3);
    if (marker == "*-*") {
        t.kind = TraceLine::Clause;
        t.line = n;
        t.clause = skipBlanks(text.substr(10));
        // The clause is a view into text, so the pointer difference is its column, and text must
        // outlive the result.
        size_t indent = size_t(t.clause.data() - text.data());
        // An unnested clause starts at column 11, after the marker and one blank. A clause at
        // column 14 therefore has depth 3.
        t.depth = indent > 11 ? ULONG(indent - 11) : 0;
    } else if (marker == "+++" && digits) {
        t.kind = TraceLine::Traceback;
        t.line = n;
    }
    return t;
}

bool setsTrace(std::string_view clause) {
    if (!mentionsTrace(clause)) return false;
    std::string_view rest = clause;
    std::string first = upperWord(rest);
    // "trace = 5" assigns to a variable named trace and leaves the setting alone.
    if (first == "TRACE") return skipBlanks(rest).substr(0, 1) != "=";
    // The second word is read only after CALL, from where the first one ended.
    if (first == "CALL" && upperWord(rest) == "TRACE") return true;
    // TRACE( anywhere outside quotes: the function.
    char quote = 0;
    for (size_t i = 0; i + 5 < clause.size(); ++i) {
        char c = clause[i];
        if (quote) {
            // A doubled quote inside a string closes it and reopens it at once, so 'it''s' is
            // still skipped whole.
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        // A T inside a longer symbol, as in XTRACE(, does not start the word. Testing the letter
        // first avoids building a string at every position.
        if ((i == 0 || !isSymbolChar(clause[i - 1])) && upperAscii(c) == 'T') {
            std::string_view at = clause.substr(i);
            std::string word = upperWord(at);
            // The parenthesis must touch the name, as REXX requires of a function call.
            if (word == "TRACE" && at.substr(0, 1) == "(") return true;
        }
    }
    return false;
}

// True only for a TRACE instruction whose setting is written out, such as trace off, trace ?o or
// trace 'OFF'. A setting computed at run time gives false, although setsTrace still reports such a
// clause.
bool turnsTraceOff(std::string_view clause) {
    if (!mentionsTrace(clause)) return false;
    std::string_view rest = clause;
    if (upperWord(rest) != "TRACE") return false;
    rest = skipBlanks(rest);
    if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
        char q = rest[0];
        size_t end = rest.find(q, 1);
        if (end == std::string_view::npos) return false;
        std::string_view inner = rest.substr(1, end - 1);
        // Blanks around the word inside the quotes are allowed, but anything further inside or
        // after them makes the setting an expression, whose value is not known here.
        return isOff(upperWord(inner)) && skipBlanks(inner).empty() &&
               skipBlanks(rest.substr(end + 1)).empty();
    }
    return isOff(upperWord(rest)) && skipBlanks(rest).empty();
}
