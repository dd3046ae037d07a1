// Sub-allocation inside a segment, safe between processes sharing it.
//
// The allocator's state lives in the segment itself, so every process that
// maps the segment sees the same pool. Layout (offsets in the segment):
//   0   pool header: process-shared robust mutex, magic, end of the pool,
//       first free block (all in native order: only this machine reads it)
//   64  blocks; a free block starts with its size and the offset of the next
//       free block, both u16 in units of 4 bytes, the list sorted by offset.
// Blocks are multiples of 4 bytes. A free that overlaps a free block or leaves
// the pool is refused, so a double free cannot corrupt the list.
#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/memory_internal.h"

namespace {

constexpr uint32_t kMagic = 0x53554231;  // "SUB1"
constexpr uint32_t kUnit = 4;
constexpr uint32_t kStart = 64;

struct PoolHeader {
    pthread_mutex_t lock;
    uint32_t magic;
    uint32_t end;       // bytes from the segment start
    uint32_t freeHead;  // offset of the first free block, 0 = none
};
static_assert(sizeof(PoolHeader) <= kStart);

// Free-block fields, read and written through memcpy (blocks are 4-aligned).
uint32_t BlockSize(unsigned char* seg, uint32_t off) {
    uint16_t v;
    std::memcpy(&v, seg + off, 2);
    return v * kUnit;
}
uint32_t BlockNext(unsigned char* seg, uint32_t off) {
    uint16_t v;
    std::memcpy(&v, seg + off + 2, 2);
    return v * kUnit;
}
void SetBlock(unsigned char* seg, uint32_t off, uint32_t size, uint32_t next) {
    auto s = static_cast<uint16_t>((size / kUnit) & 0xFFFF);
    auto n = static_cast<uint16_t>(next / kUnit);
    std::memcpy(seg + off, &s, 2);
    std::memcpy(seg + off + 2, &n, 2);
}

class PoolLock {
  public:
    explicit PoolLock(PoolHeader* h) : h_(h) {
        if (pthread_mutex_lock(&h_->lock) == EOWNERDEAD) pthread_mutex_consistent(&h_->lock);
    }
    ~PoolLock() { pthread_mutex_unlock(&h_->lock); }

  private:
    PoolHeader* h_;
};

APIRET PoolOf(SEL sel, unsigned char** seg, size_t* size, PoolHeader** h) {
    if (!tessaro::kernel::SegmentOf(sel, seg, size)) return ERROR_ACCESS_DENIED;
    *h = reinterpret_cast<PoolHeader*>(*seg);
    return NO_ERROR;
}

// Points the free block prev, or the list's head when prev is 0, at next.
void LinkAfter(unsigned char* seg, PoolHeader* h, uint32_t prev, uint32_t next) {
    if (prev == 0) {
        h->freeHead = next;
    } else {
        SetBlock(seg, prev, BlockSize(seg, prev), next);
    }
}

// Returns [off, off + size) to the free list, merging neighbours (lock held).
APIRET InsertFree(unsigned char* seg, PoolHeader* h, uint32_t off, uint32_t size) {
    uint32_t prev = 0, cur = h->freeHead;
    while (cur != 0 && cur < off) {
        prev = cur;
        cur = BlockNext(seg, cur);
    }
    // Refuse overlaps with the free neighbours: a double or a wrong-sized free.
    if (prev != 0 && prev + BlockSize(seg, prev) > off) return ERROR_INVALID_PARAMETER;
    if (cur != 0 && off + size > cur) return ERROR_INVALID_PARAMETER;
    uint32_t next = cur;
    if (cur != 0 && off + size == cur) {  // merge with the following block
        size += BlockSize(seg, cur);
        next = BlockNext(seg, cur);
    }
    if (prev != 0 && prev + BlockSize(seg, prev) == off) {  // merge into the preceding one
        SetBlock(seg, prev, BlockSize(seg, prev) + size, next);
    } else {
        SetBlock(seg, off, size, next);
        LinkAfter(seg, h, prev, off);
    }
    return NO_ERROR;
}

}  // namespace

APIRET DosSubSet(SEL sel, USHORT flags, USHORT size) {
    unsigned char* seg;
    size_t segSize;
    PoolHeader* h;
    if (APIRET rc = PoolOf(sel, &seg, &segSize, &h); rc != NO_ERROR) return rc;
    uint32_t end = size == 0 ? static_cast<uint32_t>(segSize) : size;
    end -= end % kUnit;
    if (end > segSize || end < kStart + kUnit) return ERROR_INVALID_PARAMETER;
    if (flags == 1) {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&h->lock, &a);
        pthread_mutexattr_destroy(&a);
        PoolLock lock(h);
        h->end = end;
        h->freeHead = kStart;
        SetBlock(seg, kStart, end - kStart, 0);
        h->magic = kMagic;
        return NO_ERROR;
    }
    if (flags != 0 || h->magic != kMagic) return ERROR_INVALID_PARAMETER;
    PoolLock lock(h);
    if (end < h->end) return ERROR_INVALID_PARAMETER;  // a pool only grows
    if (end == h->end) return NO_ERROR;
    uint32_t old = h->end;
    h->end = end;
    return InsertFree(seg, h, old, end - old);
}

APIRET DosSubAlloc(SEL sel, PUSHORT offset, USHORT size) {
    if (offset == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
    unsigned char* seg;
    size_t segSize;
    PoolHeader* h;
    if (APIRET rc = PoolOf(sel, &seg, &segSize, &h); rc != NO_ERROR) return rc;
    if (h->magic != kMagic) return ERROR_INVALID_PARAMETER;
    uint32_t want = (static_cast<uint32_t>(size) + kUnit - 1) / kUnit * kUnit;
    PoolLock lock(h);
    uint32_t prev = 0, cur = h->freeHead;
    while (cur != 0) {  // first fit
        uint32_t have = BlockSize(seg, cur), next = BlockNext(seg, cur);
        if (have >= want) {
            uint32_t rest = have - want;
            uint32_t after = next;
            if (rest > 0) {  // the tail stays free
                after = cur + want;
                SetBlock(seg, after, rest, next);
            }
            LinkAfter(seg, h, prev, after);
            *offset = static_cast<USHORT>(cur);
            return NO_ERROR;
        }
        prev = cur;
        cur = next;
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosSubFree(SEL sel, USHORT offset, USHORT size) {
    if (size == 0) return ERROR_INVALID_PARAMETER;
    unsigned char* seg;
    size_t segSize;
    PoolHeader* h;
    if (APIRET rc = PoolOf(sel, &seg, &segSize, &h); rc != NO_ERROR) return rc;
    if (h->magic != kMagic) return ERROR_INVALID_PARAMETER;
    uint32_t len = (static_cast<uint32_t>(size) + kUnit - 1) / kUnit * kUnit;
    PoolLock lock(h);
    if (offset < kStart || offset % kUnit != 0 || offset + len > h->end) {
        return ERROR_INVALID_PARAMETER;
    }
    return InsertFree(seg, h, offset, len);
}
