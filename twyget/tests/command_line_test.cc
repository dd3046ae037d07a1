// twyget's command line: the session letter and the host-name parser.
#include <gtest/gtest.h>

#include "terminal/shared/profile_record.h"
#include "twyget/command_line.h"

using namespace twyget;
using twy::HOST_KESH;
using twy::HOST_LUDO;

namespace {

// One command line with the outcome expected of it. The defaults describe a request with no
// options, so rows that expect an error can stop after the result.
struct Row {
    const char* name;
    std::vector<std::string> args;
    // The default host passed to the parser, which settles how words after the host name are read
    // when no parenthesis decides it.
    std::uint16_t host;
    ParseResult result;
    // Protocol is 'X' when X follows an opening parenthesis, otherwise 'I'. System is 'V' in the
    // Kesh rows and 'T' in the Ludo rows, except that a "(" straight after a Ludo host name gives
    // 'V'.
    char protocol = 'I', system = 'V';
    // The words of the name are joined with a blank after each, the last included: profile, exec,
    // a gives "profile exec a ". The "K:" prefix is not part of it.
    const char* hostName = "";
    // A blank means the option was not given; ASCII sets 'A' and CRLF sets 'C'.
    char ascii = ' ', crlf = ' ';
    const char* recfm = "";
    // Kept as text, so LRECL(80) and LRECL 133 give "80" and "133".
    const char* lrecl = "";
    // Words the parser has no field for are passed on with a blank after each, parentheses split
    // off: BLKSIZE(800) x gives "BLKSIZE ( 800 ) x ". The Xmodem block size is stored in upper
    // case without a blank, so 1kb gives "1KB".
    const char* options = "";
};

TEST(CommandLine, HostNamesAndOptions) {
    // The rows differ mainly in where the parenthesis stands: before X, after the host name, or
    // around an option's value. The last five expect failures, among them a letter with no name
    // after it, which counts as too few arguments.
    const Row rows[] = {
        {"Kesh words and options",
         {"out.txt", "K:profile", "exec", "a", "(", "ASCII", "CRLF"},
         HOST_KESH,
         ParseResult::Ok,
         'I',
         'V',
         "profile exec a ",
         'A',
         'C',
         "",
         "",
         ""},
        {"Ludo record length in parentheses",
         {"out.txt", "'user.data'", "ASCII", "LRECL(80)"},
         HOST_LUDO,
         ParseResult::Ok,
         'I',
         'T',
         "'user.data' ",
         'A',
         ' ',
         "",
         "80",
         ""},
        {"Xmodem with 1K blocks",
         {"out.bin", "(X", "1K)"},
         HOST_KESH,
         ParseResult::Ok,
         'X',
         'V',
         "",
         ' ',
         ' ',
         "",
         "",
         "1K"},
        {"Xmodem",
         {"out.bin", "(x)", "ignored"},
         HOST_LUDO,
         ParseResult::Ok,
         'X',
         'T',
         "",
         ' ',
         ' ',
         "",
         "",
         ""},
        {"Xmodem after a parenthesis",
         {"out.bin", "(", "X", "1kb"},
         HOST_KESH,
         ParseResult::Ok,
         'X',
         'V',
         "",
         ' ',
         ' ',
         "",
         "",
         "1KB"},
        {"letter alone, name next",
         {"out", "k:", "data"},
         HOST_KESH,
         ParseResult::Ok,
         'I',
         'V',
         "data ",
         ' ',
         ' ',
         "",
         "",
         ""},
        {"Kesh record format without parentheses",
         {"o", "fn", "ft", "fm", "(", "RECFM", "FB", "LRECL", "133", "APPEND"},
         HOST_KESH,
         ParseResult::Ok,
         'I',
         'V',
         "fn ft fm ",
         ' ',
         ' ',
         "FB",
         "133",
         ""},
        {"Ludo parentheses of other options",
         {"o", "'a.b'", "BLKSIZE(800)", "x"},
         HOST_LUDO,
         ParseResult::Ok,
         'I',
         'T',
         "'a.b' ",
         ' ',
         ' ',
         "",
         "",
         "BLKSIZE ( 800 ) x "},
        {"Kesh options ignore stray parentheses",
         {"o", "a", "b", "(", "ASCII", ")"},
         HOST_KESH,
         ParseResult::Ok,
         'I',
         'V',
         "a b ",
         'A',
         ' ',
         "",
         "",
         ""},
        {"Ludo name then ( switches to Kesh options",
         {"o", "a.b", "(", "CRLF"},
         HOST_LUDO,
         ParseResult::Ok,
         'I',
         'V',
         "a.b ",
         ' ',
         'C',
         "",
         "",
         ""},
        {"a name with its parenthesis",
         {"o", "name(", "ASCII"},
         HOST_LUDO,
         ParseResult::Ok,
         'I',
         'V',
         "name ",
         'A',
         ' ',
         "",
         "",
         ""},
        {"Ludo right parenthesis",
         {"o", "a.b", ")"},
         HOST_LUDO,
         ParseResult::UnexpectedRightParenthesis},
        {"neither X) nor X after (", {"o", "(", "Y"}, HOST_KESH, ParseResult::HostNameSyntax},
        {"one argument", {"out"}, HOST_KESH, ParseResult::Usage},
        {"letter without a name", {"out", "K:"}, HOST_KESH, ParseResult::Usage},
        {"host name too long",
         {"out", std::string(300, 'n')},
         HOST_KESH,
         ParseResult::HostNameSyntax},
    };
    for (const Row& r : rows) {
        // A new request for each row, so no field can carry over from the row before.
        twy::TransferRequest req;
        // A wrong result ends the whole test here, since the fields would mean nothing; the checks
        // below only record a failure and go on.
        ASSERT_EQ(ParseReceiveCommand(r.args, r.host, req), r.result) << r.name;
        if (r.result != ParseResult::Ok) continue;
        EXPECT_EQ(req.command, 'R') << r.name;
        // The parser keeps the PC name as typed; it is not made into a full path at this stage.
        EXPECT_EQ(req.pcPath, r.args[0]) << r.name;
        EXPECT_EQ(req.protocol, r.protocol) << r.name;
        EXPECT_EQ(req.hostSystem, r.system) << r.name;
        EXPECT_EQ(req.hostName, r.hostName) << r.name;
        EXPECT_EQ(req.ascii, r.ascii) << r.name;
        EXPECT_EQ(req.crlf, r.crlf) << r.name;
        EXPECT_EQ(req.recordFormat, r.recfm) << r.name;
        EXPECT_EQ(req.recordLength, r.lrecl) << r.name;
        EXPECT_EQ(req.options, r.options) << r.name;
    }
}

// The letter is taken from the second argument and returned in upper case; without a prefix, or
// without a second argument, it is 'I'.
TEST(CommandLine, SessionLetterAndSplitting) {
    EXPECT_EQ(SessionLetter({"o", "k:x"}), 'K');
    EXPECT_EQ(SessionLetter({"o", "x"}), 'I');
    EXPECT_EQ(SessionLetter({"o"}), 'I');
    // Each parenthesis becomes a word of its own and no empty words appear between them, so "(("
    // gives two words and "LRECL(80)" four.
    EXPECT_EQ(SplitAtParentheses("LRECL(80)"), (std::vector<std::string>{"LRECL", "(", "80", ")"}));
    EXPECT_EQ(SplitAtParentheses("(("), (std::vector<std::string>{"(", "("}));
    EXPECT_EQ(SplitAtParentheses("plain"), (std::vector<std::string>{"plain"}));
}

}  // namespace
