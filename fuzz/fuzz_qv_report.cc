// qvstat's report-line reader on arbitrary lines, verbose and quiet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mirror/qvstat/stats.h"

// Splits the input at newlines and gives each piece to two QvStatistics objects built with
// opposite flags, then asks both for a report; the output they share is emptied once it passes 1
// MiB, so it does not pile up over many lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    QvStatistics loud('S', true, false), quiet('S', false, true);
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        loud.line(text.substr(0, end), out);
        quiet.line(text.substr(0, end), out);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        if (out.size() > (1u << 20)) out.clear();
    }
    loud.report(out);
    quiet.report(out);
    return 0;
}
