// Message-file reader and message-source parser: any input is accepted or
// refused without harm; a file that reads encodes back to the same bytes'
// contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaro::msg;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto cat = decodeCatalogue(bytes)) {
        auto again = decodeCatalogue(encodeCatalogue(*cat));
        if (!again || again->messages.size() != cat->messages.size()) std::abort();
        for (std::size_t i = 0; i < cat->messages.size(); ++i)
            if (again->messages[i].text != cat->messages[i].text) std::abort();
    }
    std::string error;
    if (auto cat = parseSource(bytes, error)) {
        if (!decodeCatalogue(encodeCatalogue(*cat))) std::abort();
    }
    return 0;
}
