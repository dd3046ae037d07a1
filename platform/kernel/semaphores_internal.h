// Private to platform/kernel: signalling a semaphore by handle from queues and timers.
#pragma once

#include "platform/kernel/types.h"

namespace tessaro::kernel {

/// Posts an event semaphore or clears a system semaphore; ignores other handles.
void NotifySem(ULONG handle);
bool IsEventSem(ULONG handle);
bool IsSystemSem(ULONG handle);

}  // namespace tessaro::kernel
