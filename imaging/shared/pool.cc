// Memory pools over the kernel's segments and sub-allocation. The slot table
// is the only state outside the segments; every operation but the block-size
// query holds the pool's system semaphore.
#include "imaging/shared/pool.h"

#include <cstdint>
#include <cstring>

#include "imaging/shared/numbered_sem.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/semaphores.h"

namespace {

constexpr ULONG kHeader = 8;
constexpr ULONG kSubAllocHeader = 64;  // what sub-allocation keeps at a segment's start

// Stored in front of the caller's bytes. blockSize can be recomputed from requested and zero is
// constant; this redundancy is what lets PoolFree recognise a block.
struct BlockHeader {
    ULONG requested;
    USHORT blockSize;
    USHORT zero;
};
static_assert(sizeof(BlockHeader) == kHeader);

// Only null is refused without a read; any other address is dereferenced, so it must point at
// readable memory.
bool IsPool(HPOOL pool) {
    return pool != nullptr && pool->type == POOL_TYPE && pool->signature == POOL_SIGNATURE;
}

ULONG SegmentBytes(const POOL* pool) {
    return static_cast<ULONG>(pool->segmentKB) * 1024;
}

// Block size for a request: rounded up to 8, plus the header (64 bits: no wrap).
std::uint64_t BlockSizeFor(ULONG size) {
    // 13 bytes give 20 / 8 * 8 + 8 = 24; a request of 0 gives 8, a block of header alone.
    return (static_cast<std::uint64_t>(size) + 7) / 8 * 8 + kHeader;
}

// Holds the pool's semaphore for a scope, so early returns release it too. The semaphore handle is
// copied, so the destructor does not read the pool record.
class Guard {
  public:
    explicit Guard(HPOOL pool) : sem_(pool->semaphore) { DosSemRequest(sem_, -1); }
    ~Guard() { DosSemClear(sem_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    HSEM sem_;
};

// The caller must hold the semaphore. Clearing the slot marks it empty, so a later PoolAlloc can
// fill it again.
void FreeSegments(HPOOL pool) {
    for (USHORT i = 0; i < pool->slotCount; ++i) {
        POOLSLOT& slot = pool->slots[i];
        if (slot.segment == nullptr) continue;
        DosFreeSeg(slot.selector);
        slot = POOLSLOT{};
    }
}

// A new segment in slot, prepared for sub-allocation; an error code or 0.
USHORT FillSlot(HPOOL pool, POOLSLOT& slot) {
    SEL sel;
    // PoolCreate caps segmentKB at 60, so at most 61440 bytes reach the cast and nothing is cut
    // off.
    if (DosAllocSeg(static_cast<USHORT>(SegmentBytes(pool)), &sel, SEG_NONSHARED) != NO_ERROR)
        return POOLERR_SEGMENT;
    if (DosSubSet(sel, 1, 0) != NO_ERROR) {
        DosFreeSeg(sel);
        return POOLERR_PREPARE;
    }
    slot.segment = static_cast<BYTE*>(DosSelToPtr(sel, 0));
    slot.selector = sel;
    slot.blocks = 0;
    return 0;
}

}  // namespace

USHORT PoolCreate(const POOLPARAMS* params, HPOOL* out) {
    if (out == nullptr) return POOL_CREATE_NORECORD;
    *out = nullptr;
    int slots = params != nullptr ? params->slotCount : POOL_DEFAULT_SLOTS;
    int kb = params != nullptr ? params->segmentKB : POOL_DEFAULT_SEGMENT_KB;
    // Rounding comes before clamping: 5 KB becomes 8, 61 becomes 64 and then 60, and 0 ends at 4.
    kb = (kb + 3) / 4 * 4;
    kb = kb < 4 ? 4 : kb > 60 ? 60 : kb;
    slots = slots < 1 ? 1 : slots > 256 ? 256 : slots;

    PVOID mem = nullptr;
    if (DosAllocMem(&mem, sizeof(POOL), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return POOL_CREATE_NORECORD;
    auto* pool = static_cast<HPOOL>(mem);
    if (CreateNumberedSem("POOLX", &pool->semaphore) != NO_ERROR) {
        DosFreeMem(mem);
        return POOL_CREATE_NOSEMAPHORE;
    }
    // The slots are not initialised here; they count as empty because freshly committed memory is
    // zero.
    pool->slotCount = static_cast<USHORT>(slots);
    pool->segmentKB = static_cast<USHORT>(kb);
    pool->lastError = 0;
    pool->type = POOL_TYPE;
    pool->signature = POOL_SIGNATURE;
    *out = pool;
    return 0;
}

BOOL PoolDestroy(HPOOL pool) {
    if (!IsPool(pool)) return FALSE;
    // The handle is copied because the record that holds it is freed before the semaphore is
    // cleared and closed.
    HSEM sem = pool->semaphore;
    DosSemRequest(sem, -1);
    FreeSegments(pool);
    pool->type = 0;
    pool->signature = 0;
    DosFreeMem(pool);
    DosSemClear(sem);
    DosCloseSem(sem);
    return TRUE;
}

BOOL PoolReset(HPOOL pool) {
    if (!IsPool(pool)) return FALSE;
    Guard guard(pool);
    FreeSegments(pool);
    return TRUE;
}

PVOID PoolAlloc(HPOOL pool, ULONG size) {
    if (!IsPool(pool)) return nullptr;
    Guard guard(pool);
    std::uint64_t blockSize = BlockSizeFor(size);
    // In a 60 KB segment 61440 - 64 = 61376 bytes remain, so a request of 61368 passes and 61369
    // is refused. The limit also keeps the cast to USHORT exact.
    if (blockSize >= 65536 || blockSize > SegmentBytes(pool) - kSubAllocHeader) {
        pool->lastError = POOLERR_TOOLARGE;
        return nullptr;
    }
    auto bytes = static_cast<USHORT>(blockSize);
    POOLSLOT* home = nullptr;
    POOLSLOT* empty = nullptr;
    USHORT offset = 0;
    // First fit over the segments in use; the first empty slot is only remembered, so a new
    // segment is allocated just when no existing one has room.
    for (USHORT i = 0; i < pool->slotCount && home == nullptr; ++i) {
        POOLSLOT& slot = pool->slots[i];
        if (slot.segment == nullptr) {
            if (empty == nullptr) empty = &slot;
        } else if (DosSubAlloc(slot.selector, &offset, bytes) == NO_ERROR) {
            home = &slot;
        }
    }
    if (home == nullptr) {
        if (empty == nullptr) {
            pool->lastError = POOLERR_FULL;
            return nullptr;
        }
        if (USHORT err = FillSlot(pool, *empty); err != 0) {
            pool->lastError = err;
            return nullptr;
        }
        // No block lives in the new segment, so no PoolFree would ever release it; it goes back at
        // once.
        if (DosSubAlloc(empty->selector, &offset, bytes) != NO_ERROR) {
            DosFreeSeg(empty->selector);
            *empty = POOLSLOT{};
            pool->lastError = POOLERR_PREPARE;
            return nullptr;
        }
        home = empty;
    }
    ++home->blocks;
    BYTE* block = home->segment + offset;
    BlockHeader header{size, bytes, 0};
    std::memcpy(block, &header, sizeof header);
    return block + kHeader;
}

BOOL PoolFree(HPOOL pool, PVOID p) {
    if (!IsPool(pool)) return FALSE;
    Guard guard(pool);
    if (p == nullptr) {
        pool->lastError = POOLERR_FOREIGN;
        return FALSE;
    }
    auto* block = static_cast<BYTE*>(p) - kHeader;
    const ULONG segBytes = SegmentBytes(pool);
    POOLSLOT* home = nullptr;
    for (USHORT i = 0; i < pool->slotCount && home == nullptr; ++i) {
        POOLSLOT& slot = pool->slots[i];
        if (slot.segment != nullptr && block >= slot.segment + kSubAllocHeader &&
            block < slot.segment + segBytes)
            home = &slot;
    }
    BlockHeader header{};
    if (home != nullptr) std::memcpy(&header, block, sizeof header);
    // A header that no allocation wrote: not a block of ours.
    auto offset = static_cast<ULONG>(block - (home != nullptr ? home->segment : block));
    // A header asking for 13 bytes must carry a block size of 24, and the block must end within
    // its segment.
    if (home == nullptr || header.zero != 0 || header.blockSize != BlockSizeFor(header.requested) ||
        offset + header.blockSize > segBytes) {
        pool->lastError = POOLERR_FOREIGN;
        return FALSE;
    }
    if (DosSubFree(home->selector, static_cast<USHORT>(offset), header.blockSize) != NO_ERROR) {
        pool->lastError = POOLERR_FREEFAILED;
        return FALSE;
    }
    if (--home->blocks == 0) {
        DosFreeSeg(home->selector);
        *home = POOLSLOT{};
    }
    return TRUE;
}

// Neither pool nor header is checked: p must be a live block from PoolAlloc, not null.
ULONG PoolBlockSize(const void* p) {
    BlockHeader header;
    std::memcpy(&header, static_cast<const BYTE*>(p) - kHeader, sizeof header);
    return header.requested;
}

// The defaults, 256 slots of 60 KB, give 0x003C0100.
BOOL PoolQueryParams(HPOOL pool, PULONG params) {
    if (!IsPool(pool) || params == nullptr) return FALSE;
    Guard guard(pool);
    *params = pool->slotCount | static_cast<ULONG>(pool->segmentKB) << 16;
    return TRUE;
}

// Successful calls leave lastError alone, so an old error stays until it is read here. A bad
// handle also gives 0.
USHORT PoolQueryError(HPOOL pool) {
    if (!IsPool(pool)) return 0;
    Guard guard(pool);
    USHORT err = pool->lastError;
    pool->lastError = 0;
    return err;
}
