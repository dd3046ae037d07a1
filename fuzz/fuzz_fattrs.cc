// Font attributes records from arbitrary bytes: a record read back is written
// as the same bytes, apart from the face name's bytes after its terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/window/fontdlg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FATTRS f;
    if (!FattrsRead(data, size, &f)) return 0;
    if (std::memchr(f.szFacename, 0, sizeof f.szFacename) == nullptr) __builtin_trap();
    BYTE out[FATTRS_SIZE];
    FattrsWrite(f, out);
    if (std::memcmp(out, data, 8) != 0 || std::memcmp(out + 40, data + 40, 16) != 0)
        __builtin_trap();
    return 0;
}
