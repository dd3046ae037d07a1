// Profile text parser: any input parses; what it parses to writes out and
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/profile/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaro::profile;
    Contents first = parseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string text = formatProfile(first);
    std::size_t skipped = 0;
    Contents second = parseProfile(text, &skipped);
    if (skipped != 0 || formatProfile(second) != text) std::abort();
    if (second.applications().size() != first.applications().size()) std::abort();
    return 0;
}
