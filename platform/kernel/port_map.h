// Private to platform/kernel: the system profile's port map, application
// "Ports", key the port name ("COM1", "LPT1"): a host device or file path, or
// "exec:COMMAND" for a program at the other end.
#pragma once

#include <string>

struct PortTarget {
    bool exec = false;   ///< target is a command for /bin/sh -c
    std::string target;  ///< host path, or the command
};

/// The port's entry in the map, else fallback (a host path).
PortTarget PortMapLookup(const std::string& port, const std::string& fallback);
