// The session's shared pool: the 65,536-byte named segment, sub-allocated.
// Every block that crosses a queue lives here; its reader frees it with the
// size its writer allocated.
#pragma once
#include <cstdint>

#include "platform/kernel/types.h"

namespace twy {

class Pool {
  public:
    explicit Pool(SEL sel = 0) : sel_(sel) {}
    SEL selector() const { return sel_; }
    /// A block, or null when the pool is exhausted.
    std::uint8_t* alloc(USHORT size);
    /// Waits retryMs between attempts until a block is free.
    std::uint8_t* allocWaiting(USHORT size, ULONG retryMs);
    void free(const void* block, USHORT size);
    /// True when block lies inside the segment.
    bool contains(const void* block) const;
    /// Bytes from block to the segment's end (0 when it lies outside).
    std::size_t bytesAfter(const void* block) const;

  private:
    SEL sel_;
};

}  // namespace twy
