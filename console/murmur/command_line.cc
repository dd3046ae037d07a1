/*
 * Scans the arguments for QUEUE and a usable name; the last valid pair wins.
 */
#include "console/murmur/command_line.h"

#include <strings.h>

#include <cctype>

namespace murmur {

QueueChoice ParseCommandLine(int argc, const char* const* argv) {
    QueueChoice choice;
    // Stops one short of the end so that argv[i + 1] exists; a trailing QUEUE is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcasecmp(argv[i], "QUEUE") != 0) continue;
        std::string name = argv[i + 1];
        if (name.empty() || name.size() > kMaxQueueName) continue;
        choice.shown = name;
        choice.name.clear();
        for (char c : name) choice.name += char(std::toupper(static_cast<unsigned char>(c)));
        choice.isDefault = choice.name == kDefaultQueue;
        // Skips the accepted name, so a queue called "queue" isn't read as the keyword.
        ++i;
    }
    return choice;
}

}  // namespace murmur
