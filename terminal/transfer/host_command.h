// The command that starts the host transfer program, typed into the session:
// "XFER$PGM PTP " (send) or "GTP " (receive), the host file name, then the
// options in the syntax of the host system. Kesh puts the options in
// parentheses after the name and their values after a blank; Ludo writes no
// parentheses around the options and puts each value in them.
#pragma once
#include <cstdint>
#include <string>

#include "terminal/shared/transfer_records.h"

namespace twy {

/// defaultHost: the profile's (212 Kesh, 213 Ludo), for a blank host system.
std::string HostCommand(const TransferRequest& request, std::uint16_t defaultHost);

}  // namespace twy
