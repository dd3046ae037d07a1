// The imaging library's profile entries as anyone may have edited them: the
// "Dither patterns" words and the "Installed DLLs" list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/library/profile_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseDitherPatterns(data, static_cast<ULONG>(size), 12);
    std::string list(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : InstalledNames(list)) {
        std::string edited = list;
        RemoveInstalledName(edited, InstalledName(name));
    }
    return 0;
}
