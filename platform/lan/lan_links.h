// The network interfaces behind the adapters: from the host (netlink for the
// links and their addresses, ethtool for the link speed and driver,
// /sys/class/net for wireless), or from a fixture directory.
//
// Fixture (TESSARO_LAN_FIXTURE=DIR): one folder per interface, named as the
// interface, holding files as /sys/class/net has them plus two of its own:
//   ifindex       interface index (decimal; order of the adapters)
//   address       current address, "02:00:00:00:00:01"
//   perm_address  permanent address (optional)
//   type          link type, ARPHRD number (optional, default 1 = Ethernet)
//   speed         link speed in Mbit/s (optional, -1 or absent: unknown)
//   driver        driver name (optional)
//   wireless      present (file or folder): a wireless interface
//   functional    functional address, 8 hex digits, first byte most significant
//   retcode       a return code (hex) DIR.STATUS gives for this adapter instead
//                 of its status, e.g. 1D to stand for an absent adapter
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lan {

using MacAddress = std::array<std::uint8_t, 6>;

struct LinkInfo {
    int index = 0;
    std::string name;
    unsigned type = 1;  ///< ARPHRD_*
    std::vector<std::uint8_t> address;
    std::vector<std::uint8_t> permanentAddress;  ///< empty when the driver reports none
    bool wireless = false;
    std::uint32_t speedMbps = 0xFFFFFFFFu;  ///< unknown
    std::string driver;
    std::uint32_t functional = 0;            ///< fixtures only: the functional address
    std::optional<std::uint8_t> returnCode;  ///< fixtures only: the command's answer
};

constexpr unsigned kArphrdLoopback = 772;

/// The links that are adapters, in adapter order: not loopback, a 6-byte
/// address, sorted by index (then name).
std::vector<LinkInfo> AdapterLinks(std::vector<LinkInfo> links);

/// The links of the fixture directory, or of the host; nothing on failure.
std::optional<std::vector<LinkInfo>> ReadLinks();
std::optional<std::vector<LinkInfo>> ReadHostLinks();
std::optional<std::vector<LinkInfo>> ReadFixtureLinks(const std::string& dir);

// Parsers of outside input (also used by the fuzz targets).

/// One reply buffer of a netlink RTM_GETLINK dump: appends each link and
/// returns whether the dump is complete (NLMSG_DONE); nothing on a malformed
/// or error reply.
std::optional<bool> ParseLinkDump(std::span<const std::uint8_t> buffer,
                                  std::vector<LinkInfo>& links);
/// "aa:bb:cc:dd:ee:ff" (a trailing line end allowed).
std::optional<MacAddress> ParseMacAddress(std::string_view text);
/// A decimal number with optional sign and trailing line end.
std::optional<long long> ParseDecimal(std::string_view text);
/// Hexadecimal digits and an optional trailing line end.
std::optional<unsigned long long> ParseHex(std::string_view text);

}  // namespace lan
