// The console's command line: "QUEUE name" selects the queue name.
#pragma once

#include <string>

namespace murmur {

constexpr const char* kDefaultQueue = "MURMUR32";
constexpr std::size_t kMaxQueueName = 8;

struct QueueChoice {
    std::string shown = kDefaultQueue;  ///< as typed, for the title
    std::string name = kDefaultQueue;   ///< upper case, the queue is created under it
    bool isDefault = true;              ///< equals "MURMUR32" in any case
};

/// The word "QUEUE" (any case) followed by a name of at most 8 characters
/// selects it; a longer name, or none, leaves the default.
QueueChoice ParseCommandLine(int argc, const char* const* argv);

}  // namespace murmur
