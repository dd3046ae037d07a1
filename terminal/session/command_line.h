// The command line: [letter:][profile].
#pragma once
#include <string>

namespace twy {

struct StartArguments {
    char letter = 0;      ///< the session letter asked for (upper case), 0 for none
    std::string profile;  ///< cut to 8 characters, upper case; "DEFAULT" when none
};

StartArguments ParseStartArgument(const char* arg);

}  // namespace twy
