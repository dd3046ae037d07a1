// The system profile's port map (see port_map.h).
#include "platform/kernel/port_map.h"

#include "platform/kernel/resolve.h"

// Reads the profile on each call: "exec:cat -n" gives {true, "cat -n"}, while an empty value
// selects the fallback path.
PortTarget PortMapLookup(const std::string& port, const std::string& fallback) {
    std::string value = SystemProfileValue("Ports", port.c_str());
    if (value.empty()) return {false, fallback};
    if (value.rfind("exec:", 0) == 0) return {true, value.substr(5)};
    return {false, value};
}
