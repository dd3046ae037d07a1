// The profile parser on arbitrary text, then the defaults and the matcher
// with the stored patterns.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mirror/common/profile_parse.h"
#include "mirror/common/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QvOptions options;
    std::vector<QvNote> notes;
    QvParseProfile(text, options, notes);
    QvApplyDefaults(options);
    for (const auto& pattern : options.lists[SKIPFILE]) {
        QvWildcardMatch(pattern, text.substr(0, 64));
        QvWildcardMatch(text.substr(0, 64), pattern);
    }
    return 0;
}
