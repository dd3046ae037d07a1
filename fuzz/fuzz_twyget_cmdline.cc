// twyget's command line: the input split at NUL bytes into arguments, the
// first byte choosing the terminal's default host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/shared/profile_record.h"
#include "twyget/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> args(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    twyget::SessionLetter(args);
    twy::TransferRequest r;
    if (twyget::ParseReceiveCommand(args, data[0] & 1 ? twy::HOST_KESH : twy::HOST_LUDO, r) ==
        twyget::ParseResult::Ok) {
        // What the parser accepts fits the request block.
        if (r.options.size() >= twy::kRequestOptionsSize || r.recordFormat.size() > 2 ||
            r.recordLength.size() > 6)
            __builtin_trap();
    }
    return 0;
}
