// Private to platform/kernel: the checks of what a writer sends (the formats
// are described in queues.cc and queue_ring.h), exposed for the fuzz target.
#pragma once

#include <cstddef>

namespace tessaro::kernel {

/// True when p[0..n) is a well-formed element packet.
bool ParseElementPacket(const unsigned char* p, size_t n);
/// Reads p[0..n) as the records of a writer's ring (queue_ring.h) and returns
/// the number of well-formed element records before the first malformed one.
size_t ParseRingRecords(const unsigned char* p, size_t n);

}  // namespace tessaro::kernel
