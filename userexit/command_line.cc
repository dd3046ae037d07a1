/*
 * Joins a program name and its arguments into one line and splits a line into words; an empty
 * argument, or the blanks inside one, do not survive both steps.
 */
#include "userexit/command_line.h"

namespace kelp {

bool BuildCommandLine(PCSZ program, const KELPARGS& args, std::string& line) {
    line.clear();
    // Guards the loop below, since the block has only that many slots.
    if (args.count > KELPEXIT_MAX_ARGS) return false;
    line = kGatewickCommand;
    line += ' ';
    if (program) line += program;
    line += ' ';
    for (USHORT i = 0; i < args.count; ++i) {
        if (args.args[i]) line += args.args[i];
        line += ' ';
    }
    return true;
}

std::vector<std::string> SplitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has unspecified content.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace kelp
