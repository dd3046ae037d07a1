// Both Xmodem state machines against what the other side sends: the input
// is a run of elements (a length byte, 0 for a time-out, then up to 8
// characters); the first byte chooses the side and the block size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/transfer/tests/script_line.h"
#include "terminal/transfer/xmodem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    twytest::ScriptLine line;
    line.cancelAfterTimeouts = 64;  // a peer that has said all it will: the user gives up
    std::size_t i = 1;
    while (i < size) {
        const std::size_t n = data[i++] % 9;
        if (n == 0) continue;  // an empty element reads as a time-out below
        const std::size_t take = n < size - i ? n : size - i;
        line.incoming.emplace_back(reinterpret_cast<const char*>(data + i), take);
        i += take;
    }
    twytest::MemoryFile file;
    file.content = std::string(3000, 'x');
    const twy::XmodemTimings t;
    if (mode & 1)
        twy::XmodemSend(line, file, (mode & 2) != 0, t);
    else
        twy::XmodemReceive(line, file, t);
    return 0;
}
