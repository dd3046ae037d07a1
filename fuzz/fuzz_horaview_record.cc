// The clock's stored profile record and its command line. The input's first
// byte picks one; the record is read over the defaults and written back,
// which must give a valid record again; the command line is split at NULs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "clock/clock_settings.h"
#include "clock/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    horaview::ClockSettings s = horaview::DefaultSettings(2);
    if (data[0] & 1) {
        auto decoded = horaview::DecodeRecord(std::span(data + 1, size - 1), s);
        if (decoded) {
            auto again = horaview::DecodeRecord(horaview::EncodeRecord(*decoded), s);
            if (!again || horaview::EncodeRecord(*again) != horaview::EncodeRecord(*decoded) ||
                again->updateInterval < horaview::kMinInterval) {
                std::abort();
            }
        }
        return 0;
    }
    std::vector<std::string> words(1, "horaview");
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    horaview::RunOptions run = horaview::DefaultRunOptions(2);
    horaview::ApplyCommandLine(int(argv.size()), argv.data(), s, run);
    if (s.updateInterval < horaview::kMinInterval) std::abort();
    return 0;
}
