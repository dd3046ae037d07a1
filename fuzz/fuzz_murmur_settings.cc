// The console's stored "Position" and "WinState" values and its command line:
// any input is accepted or refused whole; an accepted position is in range and
// a chosen queue name is at most 8 upper-case characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/murmur/command_line.h"
#include "console/murmur/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto p = murmur::ParsePosition(text)) {
        for (int v : {p->x, p->y, p->width, p->height})
            if (v < -31999 || v > 31999) std::abort();
    }
    murmur::ParseWinState(text);

    std::vector<std::string> words{"murmur"};
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    murmur::QueueChoice choice = murmur::ParseCommandLine(int(argv.size()), argv.data());
    if (choice.name.empty() || choice.name.size() > murmur::kMaxQueueName) std::abort();
    for (char c : choice.name)
        if (c >= 'a' && c <= 'z') std::abort();
    return 0;
}
