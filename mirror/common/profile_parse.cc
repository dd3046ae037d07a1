// One pass over the lines. Tokens are classified as keyword (first token of a
// line only), drive ("X:..."), number (all digits) or word. A list keyword
// stays the current list, so lines that start with a word continue it. The
// single-value keywords take the next token, which may stand on a later line;
// a line that starts with a keyword while such a value is still awaited is a
// syntax error of the line that named the value.
#include "mirror/common/profile_parse.h"

#include <string>

namespace {

enum class Kind { Keyword, Drive, Number, Word };

enum class Value { None, Wastebin, WastebinAge, SourceDrive, TargetDrive };

struct Keyword {
    std::string_view name;
    int list;     // list number, or -1
    Value value;  // single value awaited, or None
};

constexpr Keyword kKeywords[] = {
    {"INCLUDEDIR", INCLUDEDIR, Value::None},   {"INCLUDEFILE", INCLUDEFILE, Value::None},
    {"PROTECTDIR", PROTECTDIR, Value::None},   {"PROTECTFILE", PROTECTFILE, Value::None},
    {"SKIPDIR", SKIPDIR, Value::None},         {"SKIPFILE", SKIPFILE, Value::None},
    {"RESTRICTDIR", RESTRICTDIR, Value::None}, {"WASTEBIN", -1, Value::Wastebin},
    {"WASTEBINAGE", -1, Value::WastebinAge},   {"SOURCEDRIVE", -1, Value::SourceDrive},
    {"TARGETDRIVE", -1, Value::TargetDrive},   {"MESSAGEFILE", -1, Value::None},
};

const Keyword* findKeyword(std::string_view token) {
    for (const auto& k : kKeywords) {
        if (QvSameName(k.name, token)) return &k;
    }
    return nullptr;
}

bool isNumber(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

Kind classify(std::string_view t) {
    if (t.size() >= 2 && t[1] == ':') return Kind::Drive;
    if (isNumber(t)) return Kind::Number;
    return Kind::Word;
}

// Splits a line at blanks and tabs; double quotes group blanks into a token
// and are removed. False when a quote is left open.
bool tokenize(std::string_view line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string token;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                token += line[i];
            }
            ++i;
        }
        if (quoted) return false;
        tokens.push_back(std::move(token));
    }
    return true;
}

std::string upperDrive(std::string_view t) {
    std::string d(t.substr(0, 2));
    if (d[0] >= 'a' && d[0] <= 'z') d[0] = char(d[0] - 'a' + 'A');
    return d;
}

class Parser {
  public:
    Parser(QvOptions& options, std::vector<QvNote>& notes) : options_(options), notes_(notes) {}

    void line(std::string_view text, unsigned number) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (!text.empty() && (text[0] == '*' || text[0] == '-')) return;
        if (!tokenize(text, tokens_)) {
            syntaxError(number);
            return;
        }
        if (tokens_.empty()) return;
        size_t next = 0;
        const Keyword* keyword = findKeyword(tokens_[0]);
        if (pending_ != Value::None && keyword) {
            syntaxError(pendingLine_);
            pending_ = Value::None;
        }
        if (pending_ != Value::None) {
            takeValue(tokens_[next++], number);
        } else if (keyword) {
            next = 1;
            if (keyword->list >= 0) {
                list_ = keyword->list;
            } else if (keyword->value != Value::None) {
                pending_ = keyword->value;
                pendingLine_ = number;
                if (next < tokens_.size()) takeValue(tokens_[next++], number);
            } else {  // MESSAGEFILE: the next token of its own line
                if (next >= tokens_.size()) {
                    syntaxError(number);
                    return;
                }
                options_.messageFile = tokens_[next++];
            }
            if (keyword->list < 0) {
                if (next < tokens_.size()) syntaxError(number);
                return;
            }
        } else {
            const Kind kind = classify(tokens_[0]);
            if (kind == Kind::Number || kind == Kind::Drive) return;
            if (list_ < 0) {
                syntaxError(number);
                return;
            }
        }
        if (list_ < 0) {
            if (next < tokens_.size()) syntaxError(number);
            return;
        }
        for (; next < tokens_.size(); ++next) QvAddListValue(options_, list_, tokens_[next]);
    }

    void end() {
        if (pending_ != Value::None) syntaxError(pendingLine_);
    }

  private:
    void syntaxError(unsigned number) { notes_.push_back({6, {std::to_string(number)}}); }

    // A wastebin must be a directory below the target's root: ".", ".." or "\\"
    // would make the root itself (or what lies above it) the wastebin.
    static bool namesADirectory(std::string_view name) {
        bool any = false;
        while (!name.empty()) {
            const size_t cut = std::min(name.find_first_of("\\/"), name.size());
            const std::string_view part = name.substr(0, cut);
            if (part == "." || part == "..") return false;
            any = any || !part.empty();
            name.remove_prefix(std::min(cut + 1, name.size()));
        }
        return any;
    }

    // A single value awaited by WASTEBIN, WASTEBINAGE, SOURCEDRIVE or TARGETDRIVE.
    void takeValue(const std::string& token, unsigned number) {
        const Value v = pending_;
        pending_ = Value::None;
        switch (v) {
            case Value::Wastebin:
                if (namesADirectory(token)) {
                    options_.wastebinName = token;
                } else {
                    syntaxError(number);
                }
                break;
            case Value::WastebinAge:
                if (!isNumber(token)) {
                    notes_.push_back({3, {token}});
                } else {
                    // Days beyond 16 bits mean "never"; keep the largest age.
                    unsigned long age = token.size() > 5 ? 65535ul : std::stoul(token);
                    options_.wastebinAge = unsigned(age > 65535ul ? 65535ul : age);
                }
                break;
            case Value::SourceDrive:
            case Value::TargetDrive:
                if (classify(token) != Kind::Drive) {
                    notes_.push_back({9, {token, std::to_string(number)}});
                } else if (v == Value::SourceDrive) {
                    options_.profileSourceDrive = upperDrive(token);
                } else {
                    options_.profileTargetDrive = upperDrive(token);
                }
                break;
            case Value::None:
                break;
        }
    }

    QvOptions& options_;
    std::vector<QvNote>& notes_;
    std::vector<std::string> tokens_;
    int list_ = -1;
    Value pending_ = Value::None;
    unsigned pendingLine_ = 0;
};

}  // namespace

void QvParseProfile(std::string_view text, QvOptions& options, std::vector<QvNote>& notes) {
    Parser parser(options, notes);
    unsigned number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        ++number;
        parser.line(text.substr(0, end), number);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    parser.end();
}
