// Help file panels from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/window/helpfile.h"

// Parses the input as help panels and traps when a panel's id exceeds 65535 or its html outgrows
// the whole input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto panels = HelpParsePanels(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const HelpPanel& p : panels)
        if (p.id > 65535 || p.html.size() > size) __builtin_trap();
    return 0;
}
