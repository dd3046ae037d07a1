// The six sample terminal profiles: dial-up information services, bulletin
// boards and a plain TTY line. Their logon scripts set up and dial the modem
// and wait for the service's prompts; they stop where a user's own identity
// would be typed.
#pragma once
#include <string>
#include <vector>

#include "terminal/shared/profile_record.h"

namespace seed {

struct Sample {
    std::string display;        ///< shown while it is stored
    std::string description;    ///< one line
    twy::ProfileRecord record;  ///< stored under its own name
};

const std::vector<Sample>& Samples();

}  // namespace seed
