// Private to platform/kernel: the check of an element packet from a writer
// (the format is described in queues.cc), exposed for the fuzz target.
#pragma once

#include <cstddef>

namespace tessaro::kernel {

/// True when p[0..n) is a well-formed element packet.
bool ParseElementPacket(const unsigned char* p, size_t n);

}  // namespace tessaro::kernel
