// A netlink link-dump reply as the kernel (or anyone on the socket) sends it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/lan/lan_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<lan::LinkInfo> links;
    if (lan::ParseLinkDump(std::span(data, size), links)) lan::AdapterLinks(links);
    return 0;
}
