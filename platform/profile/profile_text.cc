// Parser and writer of the profile text form (see profile_text.h).
#include "platform/profile/profile_text.h"

#include <optional>

namespace tessaro::profile {

// ---- contents ----

const std::string* Application::find(std::string_view key) const {
    const Key* found = keys_.find(key);
    return found ? &found->second : nullptr;
}

void Application::set(std::string_view key, std::string_view value) {
    if (Key* found = keys_.find(key)) {
        found->second.assign(value);
        return;
    }
    keys_.append(Key(key, value));
}

// A header that occurs twice in a file thus adds to the application made by the first one.
Application& Contents::obtain(std::string_view app) {
    if (Application* found = apps_.find(app)) return *found;
    return apps_.append(Application(std::string(app)));
}

// ---- writing ----

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A name reads back bare when it is printable ASCII without the characters
// that delimit names, and has no blanks at its ends.
bool writesBare(std::string_view name) {
    // Reading trims blanks from a bare name, so one with a space at either end needs quotes. A tab
    // is caught by the range check below.
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    // A leading ; or # would turn a key's line into a comment.
    if (name.front() == ';' || name.front() == '#') return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) return false;
        if (c == '"' || c == '\\' || c == '=' || c == '[' || c == ']') return false;
    }
    return true;
}

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        // char may be signed; as unsigned, 0x82 lies above 0x7E and yields the digits 8 and 2.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (u < 0x20 || u > 0x7E) {
                    // Exactly two digits are written, so a digit that follows stays separate: byte
                    // 01 before the character 2 becomes \x012 and reads back as those two bytes.
                    out += "\\x";
                    out += kHexDigits[u >> 4];
                    out += kHexDigits[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendName(std::string& out, std::string_view name) {
    if (writesBare(name))
        out += name;
    else
        appendQuoted(out, name);
}

// Strings are values with exactly one NUL, at the end, and no control bytes
// other than TAB, CR and LF.
bool isStringValue(std::string_view value) {
    // An empty value has no NUL to drop, so it goes to hex and stays distinct from the empty
    // string, whose value is one NUL byte.
    if (value.empty() || value.back() != '\0') return false;
    // The last byte is left out; a NUL before it fails the test below. So 'a', NUL, 'b', NUL is
    // written in hex.
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
        auto u = static_cast<unsigned char>(value[i]);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
    }
    return true;
}

void appendValue(std::string& out, std::string_view value) {
    if (isStringValue(value)) {
        appendQuoted(out, value.substr(0, value.size() - 1));
        return;
    }
    // An empty value is written as the prefix alone, which readHex turns back into no bytes.
    out += "hex:";
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        out += ' ';
        out += kHexDigits[u >> 4];
        out += kHexDigits[u & 15];
    }
}

}  // namespace

std::string formatProfile(const Contents& contents) {
    std::string out;
    bool first = true;
    for (const Application& app : contents.applications()) {
        if (!first) out += '\n';
        first = false;
        out += '[';
        appendName(out, app.name());
        out += "]\n";
        for (const auto& [key, value] : app.keys()) {
            appendName(out, key);
            out += " = ";
            appendValue(out, value);
            out += '\n';
        }
    }
    return out;
}

// ---- reading ----

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A cursor over one line.
struct Line {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    // Needs a character at pos, so atEnd must be ruled out first.
    char peek() const { return text[pos]; }
    void skipBlanks() {
        while (!atEnd() && isBlank(text[pos])) ++pos;
    }
    bool onlyBlanksLeft() {
        skipBlanks();
        return atEnd();
    }
};

// Reads a quoted string starting at the opening quote.
std::optional<std::string> readQuoted(Line& line) {
    std::string out;
    ++line.pos;  // opening quote
    while (!line.atEnd()) {
        char c = line.text[line.pos++];
        // Leaves pos just past the closing quote, where the caller checks what follows.
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (line.atEnd()) return std::nullopt;
        char e = line.text[line.pos++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                if (line.pos + 2 > line.text.size()) return std::nullopt;
                int hi = hexValue(line.text[line.pos]);
                int lo = hexValue(line.text[line.pos + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                // Digits 8 and 2 give 8 << 4 | 2, which is 0x82.
                out += static_cast<char>(hi << 4 | lo);
                line.pos += 2;
                break;
            }
            default:
                // An unknown escape damages the whole line rather than being kept as text.
                return std::nullopt;
        }
    }
    return std::nullopt;  // unterminated
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "[name]" or "[\"quoted\"]".
std::optional<std::string> readSection(Line& line) {
    ++line.pos;  // '['
    line.skipBlanks();
    if (line.atEnd()) return std::nullopt;
    std::string name;
    if (line.peek() == '"') {
        auto quoted = readQuoted(line);
        if (!quoted) return std::nullopt;
        name = std::move(*quoted);
        line.skipBlanks();
        if (line.atEnd() || line.peek() != ']') return std::nullopt;
        ++line.pos;
    } else {
        // The last bracket closes the name: [a]b] names a]b. Text after that bracket is refused
        // below, so "[App] ; note" is a damaged header.
        std::size_t close = line.text.rfind(']');
        if (close == std::string_view::npos || close < line.pos) return std::nullopt;
        name = std::string(trimmed(line.text.substr(line.pos, close - line.pos)));
        line.pos = close + 1;
    }
    // A quoted name can spell a NUL as \x00. Names are handed out in NUL-terminated lists, where a
    // NUL inside would split one name into two.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    if (!line.onlyBlanksLeft()) return std::nullopt;
    return name;
}

std::optional<std::string> readHex(Line& line) {
    std::string out;
    while (true) {
        line.skipBlanks();
        if (line.atEnd()) return out;
        // Blanks are optional between pairs but not allowed inside one: "0a0b 0c" is three bytes,
        // while "123" and "1 2" fail.
        if (line.pos + 2 > line.text.size()) return std::nullopt;
        int hi = hexValue(line.text[line.pos]);
        int lo = hexValue(line.text[line.pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
        line.pos += 2;
    }
}

// key = value
bool readKey(Line& line, std::string& key, std::string& value) {
    // The caller has skipped leading blanks and made sure that a character is left.
    if (line.peek() == '"') {
        auto quoted = readQuoted(line);
        if (!quoted) return false;
        key = std::move(*quoted);
        line.skipBlanks();
        if (line.atEnd() || line.peek() != '=') return false;
    } else {
        // The first = ends a bare key, so a key that contains one must be quoted.
        std::size_t eq = line.text.find('=', line.pos);
        if (eq == std::string_view::npos) return false;
        key = std::string(trimmed(line.text.substr(line.pos, eq - line.pos)));
        line.pos = eq;
    }
    if (key.empty() || key.find('\0') != std::string::npos) return false;
    ++line.pos;  // '='
    line.skipBlanks();
    // Nothing after the = is damage, not an empty value; an empty string is written as two quotes.
    if (line.atEnd()) return false;
    if (line.peek() == '"') {
        auto quoted = readQuoted(line);
        if (!quoted || !line.onlyBlanksLeft()) return false;
        value = std::move(*quoted);
        // The file leaves the terminator out: "1" in quotes becomes the two bytes '1' and NUL.
        value += '\0';
        return true;
    }
    // An unquoted value without this exact lower-case prefix, such as a bare 10, is damaged.
    if (line.text.substr(line.pos, 4) != "hex:") return false;
    line.pos += 4;
    auto bytes = readHex(line);
    if (!bytes) return false;
    value = std::move(*bytes);
    return true;
}

}  // namespace

Contents parseProfile(std::string_view text, std::size_t* skipped) {
    Contents contents;
    std::size_t damaged = 0;
    Application* current = nullptr;  // null before the first header or after a damaged one
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline; start then moves past the end and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Accepts files saved with CR LF line ends.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line{raw};
        line.skipBlanks();
        if (line.atEnd() || line.peek() == ';' || line.peek() == '#') continue;
        if (line.peek() == '[') {
            auto name = readSection(line);
            // After a damaged header the keys that follow are dropped and counted instead of
            // landing in the previous application. Each header replaces the pointer, so it is not
            // used after a later append may have moved the applications.
            current = name ? &contents.obtain(*name) : nullptr;
            if (!name) ++damaged;
            continue;
        }
        std::string key, value;
        // A key line that parses still counts as damaged when no application is open. Whatever a
        // failed readKey left in key or value is discarded.
        if (!readKey(line, key, value) || current == nullptr) {
            ++damaged;
            continue;
        }
        // A repeated key takes the later value but keeps the place of the first.
        current->set(key, value);
    }
    if (skipped) *skipped = damaged;
    return contents;
}

}  // namespace tessaro::profile
