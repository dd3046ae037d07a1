// Links of the host from a netlink RTM_GETLINK dump, with the link speed and
// driver through the ethtool ioctl and the wireless mark from /sys/class/net.
// glibc's net/if.h first: it keeps linux/if.h from defining the same names.
#include <net/if.h>

#include <linux/ethtool.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/lan/lan_links.h"

namespace lan {

namespace {

// Native-endian fields of netlink headers, read within the buffer.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::int32_t(ReadU32(b, at));
}

constexpr std::size_t kNlHeader = 16;   // len(4) type(2) flags(2) seq(4) pid(4)
constexpr std::size_t kIfInfo = 16;     // family(1) pad(1) type(2) index(4) flags(4) change(4)
constexpr std::size_t kAttrHeader = 4;  // len(2) type(2)

std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

bool ParseLink(std::span<const std::uint8_t> m, LinkInfo& link) {
    if (m.size() < kIfInfo) return false;
    link.type = ReadU16(m, 2);
    link.index = ReadI32(m, 4);
    for (std::size_t at = Align4(kIfInfo); at + kAttrHeader <= m.size();) {
        std::size_t len = ReadU16(m, at);
        unsigned type = ReadU16(m, at + 2) & NLA_TYPE_MASK;
        if (len < kAttrHeader || len > m.size() - at) return false;
        auto data = m.subspan(at + kAttrHeader, len - kAttrHeader);
        switch (type) {
            case IFLA_IFNAME:
                link.name.assign(data.begin(), data.end());
                link.name.resize(std::strlen(link.name.c_str()));
                break;
            case IFLA_ADDRESS:
                link.address.assign(data.begin(), data.end());
                break;
            case IFLA_PERM_ADDRESS:
                link.permanentAddress.assign(data.begin(), data.end());
                break;
            default:
                break;
        }
        at += Align4(len);
    }
    return true;
}

// A socket closed on every path.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::optional<std::vector<LinkInfo>> DumpLinks() {
    Fd s{socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)};
    if (s.fd < 0) return std::nullopt;
    timeval timeout{2, 0};  // the kernel answers at once; never wait for ever
    setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(s.fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        return std::nullopt;
    }
    std::vector<LinkInfo> links;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (int replies = 0; replies < 4096; ++replies) {
        ssize_t n = recv(s.fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        auto done = ParseLinkDump(std::span(buffer.data(), std::size_t(n)), links);
        if (!done) return std::nullopt;
        if (*done) return links;
    }
    return std::nullopt;
}

// Link speed and driver through the ethtool ioctl; left unknown where the
// driver does not tell.
void AddEthtool(int fd, LinkInfo& link) {
    ifreq ifr{};
    if (link.name.size() >= IFNAMSIZ) return;
    std::memcpy(ifr.ifr_name, link.name.c_str(), link.name.size() + 1);

    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifr.ifr_data = reinterpret_cast<char*>(&info);
    if (ioctl(fd, SIOCETHTOOL, &ifr) == 0) {
        info.driver[sizeof info.driver - 1] = '\0';
        link.driver = info.driver;
    }

    // The link settings come in two calls: the first asks how many words the
    // link-mode masks take, the second reads them.
    // The settings end in three masks of up to 127 words each.
    alignas(ethtool_link_settings)
        std::uint8_t buffer[sizeof(ethtool_link_settings) + 3 * 127 * 4] = {};
    auto* settings = reinterpret_cast<ethtool_link_settings*>(buffer);
    settings->cmd = ETHTOOL_GLINKSETTINGS;
    ifr.ifr_data = reinterpret_cast<char*>(buffer);
    if (ioctl(fd, SIOCETHTOOL, &ifr) != 0) return;
    int words = -settings->link_mode_masks_nwords;
    if (words <= 0 || words > 127) return;
    std::memset(buffer, 0, sizeof buffer);
    settings->cmd = ETHTOOL_GLINKSETTINGS;
    settings->link_mode_masks_nwords = std::int8_t(words);
    if (ioctl(fd, SIOCETHTOOL, &ifr) != 0) return;
    if (settings->speed != 0 && settings->speed != std::uint32_t(SPEED_UNKNOWN)) {
        link.speedMbps = settings->speed;
    }
}

// Wireless interfaces have "wireless" or "phy80211" in /sys/class/net; the
// folder must be this interface's (sysfs may belong to another namespace).
bool IsWireless(const LinkInfo& link) {
    std::string dir = "/sys/class/net/" + link.name;
    std::ifstream index(dir + "/ifindex");
    int shown = -1;
    if (!(index >> shown) || shown != link.index) return false;
    return access((dir + "/wireless").c_str(), F_OK) == 0 ||
           access((dir + "/phy80211").c_str(), F_OK) == 0;
}

}  // namespace

std::optional<bool> ParseLinkDump(std::span<const std::uint8_t> b, std::vector<LinkInfo>& links) {
    for (std::size_t at = 0; at + kNlHeader <= b.size();) {
        std::size_t len = ReadU32(b, at);
        if (len < kNlHeader || len > b.size() - at) return std::nullopt;
        switch (ReadU16(b, at + 4)) {
            case NLMSG_DONE:
                return true;
            case NLMSG_ERROR:
                return std::nullopt;
            case RTM_NEWLINK: {
                LinkInfo link;
                if (!ParseLink(b.subspan(at + kNlHeader, len - kNlHeader), link))
                    return std::nullopt;
                links.push_back(std::move(link));
                break;
            }
            default:
                break;
        }
        at += Align4(len);
    }
    return false;
}

std::optional<std::vector<LinkInfo>> ReadHostLinks() {
    auto links = DumpLinks();
    if (!links) return std::nullopt;
    Fd s{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    for (LinkInfo& link : *links) {
        if (link.type == ARPHRD_LOOPBACK) continue;
        if (s.fd >= 0) AddEthtool(s.fd, link);
        link.wireless = IsWireless(link);
    }
    return links;
}

}  // namespace lan
