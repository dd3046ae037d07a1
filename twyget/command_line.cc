// The host-name parser: one state per position in the host words.
#include "twyget/command_line.h"

#include <cctype>

#include "terminal/shared/profile_record.h"

namespace twyget {
namespace {

constexpr std::size_t kMaxHostName = 255;

std::string upper(std::string s) {
    // The cast matters for characters above 127: toupper is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Fills the request token by token. The caller passes the first host token to first(), then sets
// the request's hostSystem, and then passes the others to next(), whose reading of the second word
// and of parentheses depends on that field.
class HostNameParser {
  public:
    explicit HostNameParser(twy::TransferRequest& r) : r_(r) {}

    void first(const std::string& token) {
        // Keywords are compared in upper case, but the name is stored from the token as typed.
        const std::string u = upper(token);
        if (u == "(X)") {
            r_.protocol = 'X';
            state_ = State::Ignore;
        } else if (u == "(X") {
            r_.protocol = 'X';
            state_ = State::XmodemOption;
        } else if (u == "(") {
            state_ = State::AfterParenthesis;
        } else if (token.size() > 1 && token.back() == '(') {
            // A name with its options' parenthesis: options in the Kesh manner follow.
            first(token.substr(0, token.size() - 1));
            // For "profile(" the call above has stored "profile " and left SecondWord, so the
            // options come next. If the shortened token was itself a parenthesis or an Xmodem
            // form, the state it chose stands.
            if (state_ == State::SecondWord) {
                state_ = State::Options;
                kesh_ = true;
            }
        } else {
            r_.hostName += token + " ";
            state_ = State::SecondWord;
        }
    }

    ParseResult next(const std::string& token) {
        const std::string u = upper(token);
        switch (state_) {
            // After a lone "(" in the host-name position only X is accepted; another token is a
            // syntax error.
            case State::AfterParenthesis:
                if (u == "X)") {
                    r_.protocol = 'X';
                    state_ = State::Ignore;
                } else if (u == "X") {
                    r_.protocol = 'X';
                    state_ = State::XmodemOption;
                } else {
                    return ParseResult::HostNameSyntax;
                }
                return ParseResult::Ok;
            case State::SecondWord:
                if (r_.hostSystem == 'V') {
                    r_.hostName += token + " ";
                    state_ = State::FurtherWords;
                    return ParseResult::Ok;
                }
                if (token == "(") {  // Kesh options after all
                    r_.hostSystem = 'V';
                    state_ = State::Options;
                    return ParseResult::Ok;
                }
                if (token == ")") return ParseResult::UnexpectedRightParenthesis;
                // Set before the call, because option() moves on to another state when the token
                // is LRECL or RECFM.
                state_ = State::Options;
                return option(token, u);
            case State::FurtherWords:
                if (token == "(")
                    state_ = State::Options;
                else
                    r_.hostName += token + " ";
                return ParseResult::Ok;
            case State::Options:
                return option(token, u);
            case State::RecordFormat:
            case State::RecordLength:
                // "LRECL(80)" arrives as LRECL, "(", "80", ")": inside_ holds the state until the
                // closing parenthesis. In "LRECL 80" there is none, so the value itself ends the
                // state.
                if (token == "(") {
                    inside_ = true;
                } else if (token == ")") {
                    inside_ = false;
                    state_ = State::Options;
                } else {
                    // Longer values are cut, to 2 characters for the format and 6 for the length.
                    if (state_ == State::RecordFormat)
                        r_.recordFormat = token.substr(0, 2);
                    else
                        r_.recordLength = token.substr(0, 6);
                    if (!inside_) state_ = State::Options;
                }
                return ParseResult::Ok;
            case State::XmodemOption:
                // "1k" is stored as "1K". Whatever this token is, the ones after it are ignored,
                // such as the ")" split off from "1K)".
                if (u.substr(0, 2) == "1K") r_.options = u;
                state_ = State::Ignore;
                return ParseResult::Ok;
            case State::Ignore:
                return ParseResult::Ok;
        }
        return ParseResult::Ok;
    }

    /// The first token asked for the Kesh syntax whatever the terminal's host.
    bool kesh() const { return kesh_; }

  private:
    enum class State {
        AfterParenthesis,
        SecondWord,
        FurtherWords,
        Options,
        RecordFormat,
        RecordLength,
        XmodemOption,
        Ignore
    };

    // A keyword of the options, or an option for the host to read.
    ParseResult option(const std::string& token, const std::string& u) {
        if (u == "ASCII") {
            r_.ascii = 'A';
        } else if (u == "CRLF") {
            r_.crlf = 'C';
        } else if (u == "APPEND") {
            r_.append = 'A';
        } else if (u == "LRECL") {
            state_ = State::RecordLength;
            inside_ = false;
        } else if (u == "RECFM") {
            state_ = State::RecordFormat;
            inside_ = false;
        } else if ((token == "(" || token == ")") && r_.hostSystem == 'V') {
            // Kesh's parentheses only frame the options.
        } else if (r_.options.size() + token.size() + 1 < twy::kRequestOptionsSize) {
            // Reached for words that are no keyword, and on other hosts for parentheses too:
            // "SPACE(5)" becomes "SPACE ( 5 ) ". The test above counts the blank and keeps the
            // text shorter than kRequestOptionsSize; an option that does not fit is left out.
            r_.options += token + " ";
        }
        return ParseResult::Ok;
    }

    twy::TransferRequest& r_;
    State state_ = State::SecondWord;
    // True between the parentheses around a record format or length.
    bool inside_ = false;
    bool kesh_ = false;
};

}  // namespace

// "LRECL(80)" gives "LRECL", "(", "80" and ")". Empty parts are not stored, so "()" gives two
// tokens and an empty word none.
std::vector<std::string> SplitAtParentheses(const std::string& word) {
    std::vector<std::string> out;
    std::string part;
    for (char c : word) {
        if (c == '(' || c == ')') {
            if (!part.empty()) out.push_back(part);
            out.emplace_back(1, c);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

char SessionLetter(const std::vector<std::string>& args) {
    // The colon must be the second character: "k:profile" gives 'K', while "profile" and a lone
    // "k" give 'I'.
    if (args.size() < 2 || args[1].size() < 2 || args[1][1] != ':') return 'I';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(args[1][0])));
}

ParseResult ParseReceiveCommand(const std::vector<std::string>& args, std::uint16_t defaultHost,
                                twy::TransferRequest& r) {
    if (args.size() < 2) return ParseResult::Usage;
    r = twy::TransferRequest{};
    r.command = 'R';
    r.protocol = 'I';
    r.pcPath = args[0];
    // The first host token: what follows a session letter, else the whole argument.
    std::size_t next = 2;
    std::string first = args[1];
    if (first.size() >= 2 && first[1] == ':') {
        // Same test as in SessionLetter, so the letter is never read as part of the name.
        // "K:profile" leaves "profile"; "K:" leaves nothing, so the next argument is the name and
        // the host words start at index 3.
        first.erase(0, 2);
        if (first.empty()) {
            if (args.size() < 3) return ParseResult::Usage;
            first = args[2];
            next = 3;
        }
    }
    HostNameParser parser(r);
    // Passed on unsplit, so that "(X)" and "profile(" arrive whole.
    parser.first(first);
    // Has to stand between first(), which may find the Kesh syntax, and the loop, where next()
    // reads hostSystem.
    r.hostSystem = defaultHost == twy::HOST_KESH || parser.kesh() ? 'V' : 'T';
    for (std::size_t i = next; i < args.size(); ++i)
        for (const std::string& token : SplitAtParentheses(args[i]))
            if (const ParseResult p = parser.next(token); p != ParseResult::Ok) return p;
    // The length includes the blank after each word, so a single name may have 254 characters.
    return r.hostName.size() > kMaxHostName ? ParseResult::HostNameSyntax : ParseResult::Ok;
}

}  // namespace twyget
