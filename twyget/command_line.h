// twyget's command line: PC-file [letter:]host-file [host words and options].
// The second argument may start with a session letter and a colon (nothing
// after the colon: the host file is the next argument). The further
// arguments are split at every parenthesis, each parenthesis a token, and
// read by the host-name parser: "(X)" or "(X" in the host-name position asks
// for Xmodem (with "1K" for 1024-byte blocks); otherwise the host file's
// words, each followed by a blank, and the options in the syntax of the host
// system (Kesh after "(", Ludo without parentheses around the options).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/shared/transfer_records.h"

namespace twyget {

enum class ParseResult { Ok, Usage, HostNameSyntax, UnexpectedRightParenthesis };

/// The session letter of the arguments (after the program's name): upper
/// case, 'I' when none is given.
char SessionLetter(const std::vector<std::string>& args);

/// The receive request the arguments ask for: command "R", protocol "I" or
/// "X", the host file and options, the PC file as given. defaultHost is the
/// terminal's (212 Kesh; anything else Ludo).
ParseResult ParseReceiveCommand(const std::vector<std::string>& args, std::uint16_t defaultHost,
                                twy::TransferRequest& request);

/// Splits a word at every "(" and ")", each parenthesis a token of its own.
std::vector<std::string> SplitAtParentheses(const std::string& word);

}  // namespace twyget
