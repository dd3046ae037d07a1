// The values of a LAN fixture's files: addresses and numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/lan/lan_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    lan::ParseMacAddress(text);
    lan::ParseDecimal(text);
    lan::ParseHex(text);
    return 0;
}
