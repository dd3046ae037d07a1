/*
 * Hands out blocks of the shared segment as pointers and turns them back into offsets on free,
 * with a bounds check that keeps foreign addresses away from DosSubFree.
 */
#include "terminal/shared/pool.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/threads.h"
#include "terminal/shared/session_names.h"

namespace twy {

std::uint8_t* Pool::alloc(USHORT size) {
    USHORT offset = 0;
    if (DosSubAlloc(sel_, &offset, size) != NO_ERROR) return nullptr;
    return static_cast<std::uint8_t*>(DosSelToPtr(sel_, offset));
}

// Has no retry limit: it returns only once an allocation succeeds, so the caller blocks while the
// pool stays full.
std::uint8_t* Pool::allocWaiting(USHORT size, ULONG retryMs) {
    for (;;) {
        if (std::uint8_t* p = alloc(size)) return p;
        DosSleep(retryMs);
    }
}

bool Pool::contains(const void* block) const {
    return bytesAfter(block) != 0;
}

std::size_t Pool::bytesAfter(const void* block) const {
    const auto* base = static_cast<const std::uint8_t*>(DosSelToPtr(sel_, 0));
    const auto* p = static_cast<const std::uint8_t*>(block);
    // The end is exclusive, so a block inside has at least 1 byte after it and 0 can stand for
    // outside.
    if (!base || p < base || p >= base + kSegmentSize) return 0;
    return static_cast<std::size_t>(base + kSegmentSize - p);
}

void Pool::free(const void* block, USHORT size) {
    if (!contains(block)) return;
    const auto* base = static_cast<const std::uint8_t*>(DosSelToPtr(sel_, 0));
    DosSubFree(sel_, static_cast<USHORT>(static_cast<const std::uint8_t*>(block) - base), size);
}

}  // namespace twy
