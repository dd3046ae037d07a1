// The command line: the input split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror/common/cmdline.h"

// Turns the input into an argument list behind a fixed program name and parses it. A NUL ends a
// word even when it is empty, so "a", NUL, NUL, "b" gives "a", "" and "b".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1, "qvmirror");
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    // Pointers are taken only once words is complete, since growing it could move the strings.
    for (const auto& w : words) argv.push_back(w.c_str());
    QvOptions options;
    std::vector<QvNote> notes;
    QvParseCommandLine(int(argv.size()), argv.data(), options, notes);
    return 0;
}
