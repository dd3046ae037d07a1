/*
 * Splits the start argument into an optional session letter and a profile name, both upper-cased;
 * a null argument counts as empty.
 */
#include "terminal/session/command_line.h"

#include <cctype>

namespace twy {

StartArguments ParseStartArgument(const char* arg) {
    StartArguments a;
    std::string rest = arg ? arg : "";
    if (rest.size() >= 2 && rest[1] == ':') {
        const unsigned char c = static_cast<unsigned char>(rest[0]);
        // Without a letter the prefix is still removed: "1:abc" gives letter 0 and profile "ABC".
        if (std::isalpha(c)) a.letter = static_cast<char>(std::toupper(c));
        rest = rest.substr(2);
    }
    rest = rest.substr(0, 8);
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    a.profile = rest.empty() ? "DEFAULT" : rest;
    return a;
}

}  // namespace twy
