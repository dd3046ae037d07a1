// Shared-memory blocks for the lines a client sends. A client process keeps a
// few arenas: giveable 64 KiB objects cut into 128-byte slots, with a bitmap
// of the slots in use in the first slot. The writer sets a slot's bit, the
// console clears it once it has copied the text, so a line costs no object of
// its own. A line that finds no free slot travels in a block of its own (the
// console frees it with DosFreeMem).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kernel/types.h"

namespace murmur {

constexpr std::size_t kArenaSize = 65536;
constexpr std::size_t kSlotSize = 128;
constexpr std::size_t kArenaSlots = kArenaSize / kSlotSize;  // slot 0 holds the header
constexpr std::size_t kMaxArenas = 8;

/// Client side: hands out blocks for lines (callers serialise).
class LineBlocks {
  public:
    LineBlocks() = default;
    ~LineBlocks();
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;

    /// A block of n bytes readable by process console (given when remote);
    /// slot says whether it is an arena's slot (the console returns it) or a
    /// block of its own (the sender frees its access after writing).
    /// Returns 0 or the client call's error (kErrAlloc, kErrGive).
    int Alloc(std::size_t n, PID console, bool remote, void** block, bool* slot);
    /// Takes back a block whose element was never written.
    void Unwind(void* block);

  private:
    struct Arena {
        unsigned char* base;
        PID givenTo;
    };
    void* TakeSlot(Arena& arena);
    std::vector<Arena> arenas_;
    std::size_t next_ = 0;  // the arena looked at first
};

/// Console side: returns each line's block once its text is copied, and lets
/// go of the arenas of writers that have ended.
class BlockReturns {
  public:
    ~BlockReturns();
    /// The readable bytes at data, at most limit: a slot ends at its slot, any
    /// other block at the end of its page.
    static std::size_t Readable(const void* data, std::size_t limit);
    /// Returns the block of an element from process writer.
    void Return(void* data, PID writer);
    /// Frees the arenas whose writer has ended and whose slots are all back.
    void Sweep();

  private:
    struct Seen {
        unsigned char* base;
        PID writer;
    };
    std::vector<Seen> arenas_;
};

}  // namespace murmur
