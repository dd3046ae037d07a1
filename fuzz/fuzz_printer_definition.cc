// A printer definition of the system profile: the fields the terminal takes
// stay within the text, and the device name within its 32 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/print/printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const twy::PrinterOpen p = twy::ParsePrinterDefinition(text);
    if (p.device.size() > 32 || p.logAddress.size() > size || p.driver.size() > size) std::abort();
    return 0;
}
