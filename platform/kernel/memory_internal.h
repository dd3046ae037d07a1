// Private to platform/kernel: how queues hand shared memory between processes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/named_objects.h"

namespace tessaro::kernel {

/// When p lies in a shared segment or object of this process: its token, and,
/// when process peer may map it, the description packet and the descriptors to
/// attach (valid while the object is held). object names the object (for a
/// writer that remembers what it has already described). False for any other
/// address.
bool SharedRef(const void* p, pid_t peer, ULONG* token, std::string* desc, std::vector<int>* fds,
               std::weak_ptr<const void>* object = nullptr);

/// This process's address for a token that arrived with (possibly empty)
/// description and descriptors: maps the object when this process has not yet.
void* ResolveToken(ULONG token, const std::string& desc, std::vector<Fd> fds);

/// Segment size and base of a selector of this process (false when unknown).
bool SegmentOf(SEL sel, unsigned char** base, size_t* size);

}  // namespace tessaro::kernel
