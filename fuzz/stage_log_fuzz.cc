// Feeds arbitrary bytes, cut into two chunks at the first byte's offset, through
// the staging-log line splitter and parser, and checks the splitter's promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "stageupd/log_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t cut = size ? data[0] % (size + 1) : 0;
    stage::LogLineSplitter splitter;
    std::vector<stage::LogLine> lines;
    splitter.feed(bytes.substr(0, cut), lines);
    splitter.feed(bytes.substr(cut), lines);
    splitter.finish(lines);
    for (const stage::LogLine& line : lines) {
        if (line.text.size() > stage::kMaxLineLength) std::abort();
        if (line.text.find('\n') != std::string::npos) std::abort();
        if (line.text.find('\0') != std::string::npos) std::abort();
        stage::StageAction action = stage::ParseLogLine(line.text);
        if (action.kind == stage::ActionKind::Copy &&
            (action.source.empty() || action.target.empty()))
            std::abort();
    }
    return 0;
}
