// The debug adapter's input: byte streams through the framing, each message
// decoded and handed to the adapter (all but those naming launch or
// configurationDone, which would run macros found on disk), and any text read as a macro's source.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/dap/adapter.h"
#include "debugger/dap/framing.h"
#include "debugger/dap/source_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* text = reinterpret_cast<const char*>(data);
    DebugSession session;
    Transport client(nowhere);
    MacroInput input;  // not installed: standard input stays the fuzzer's
    Adapter adapter(session, client, input, 0);
    size_t total = 0;
    FrameDecoder decoder(
        [&](std::string body) {
            total += body.size();
            if (body.find("\"launch\"") != std::string::npos ||
                body.find("configurationDone") != std::string::npos)
                return;
            adapter.receive(body);
        },
        [](std::string why) {
            if (why.empty()) __builtin_trap();
        },
        FrameDecoder::Limits{512, 8192});
    size_t third = size / 3;
    decoder.feed(text, third);  // pieces split anywhere
    decoder.feed(text + third, size - third);
    if (total > size) __builtin_trap();

    SourceMap map(std::string_view(text, size));
    for (LONG line = 0; line <= map.lineCount() + 1; ++line) {
        LONG at = map.clauseLineFrom(line);
        if (at != 0 && (at < line || at > map.lineCount())) __builtin_trap();
        (void)map.routineOf(line);
    }
    return 0;
}
