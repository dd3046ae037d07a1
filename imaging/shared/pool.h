// Memory pools: small blocks carved out of a bounded number of segments, so
// that many small records cost few segments and a whole pool is released at
// once. Each pool is guarded by a system semaphore "\SEM\POOLX\SEMn" (the
// first free n of 0 to 99 among all processes of the user), so any thread
// may allocate and free.
//
// A block carries an 8-byte header (requested size 32, block size 16, 0);
// the caller gets the address behind it. A segment goes back to the system
// as soon as its last block is freed.
#pragma once

#include "platform/kernel/types.h"

struct POOL;
using HPOOL = POOL*;  ///< a pool is its record's address

constexpr USHORT POOL_TYPE = 1;
constexpr USHORT POOL_SIGNATURE = 0x1123;

constexpr USHORT POOL_DEFAULT_SLOTS = 256;      ///< at most 256, at least 1
constexpr USHORT POOL_DEFAULT_SEGMENT_KB = 60;  ///< 4 to 60, a multiple of 4

/// Parameters at creation; a null pointer means the defaults.
struct POOLPARAMS {
    USHORT slotCount;  ///< segments the pool may hold
    USHORT segmentKB;  ///< size of each segment, rounded up to a multiple of 4
};

// Create results.
constexpr USHORT POOL_CREATE_NORECORD = 1;
constexpr USHORT POOL_CREATE_NOSEMAPHORE = 2;

// The pool's last error.
constexpr USHORT POOLERR_SEGMENT = 1;     ///< a segment could not be allocated
constexpr USHORT POOLERR_TOOLARGE = 3;    ///< block of 65536 or more, or over segment size - 64
constexpr USHORT POOLERR_FULL = 4;        ///< every slot holds a segment and none has room
constexpr USHORT POOLERR_PREPARE = 5;     ///< a new segment could not be prepared
constexpr USHORT POOLERR_FOREIGN = 6;     ///< the block does not belong to the pool
constexpr USHORT POOLERR_FREEFAILED = 7;  ///< the system refused to free the block

struct POOLSLOT {
    BYTE* segment;  ///< null when the slot is empty
    SEL selector;
    USHORT blocks;  ///< blocks allocated in the segment
};

/// The pool record (memory of its own; the handle is its address).
struct POOL {
    USHORT type;
    USHORT signature;
    USHORT lastError;
    USHORT slotCount;
    USHORT segmentKB;
    HSEM semaphore;
    POOLSLOT slots[256];  ///< the first slotCount used
};

/// 0 on success; POOL_CREATE_NORECORD or POOL_CREATE_NOSEMAPHORE.
USHORT PoolCreate(const POOLPARAMS* params, HPOOL* pool);
/// Frees every segment and the record, clears and closes the semaphore.
/// FALSE for a handle that is not a pool.
BOOL PoolDestroy(HPOOL pool);
/// Frees every segment; the pool stays usable.
BOOL PoolReset(HPOOL pool);
/// A block of size bytes, or null (the pool's last error says why).
PVOID PoolAlloc(HPOOL pool, ULONG size);
/// FALSE with last error POOLERR_FOREIGN or POOLERR_FREEFAILED.
BOOL PoolFree(HPOOL pool, PVOID block);
/// The size requested for a block.
ULONG PoolBlockSize(const void* block);
/// Slot count (low word) and segment size in KB (high word).
BOOL PoolQueryParams(HPOOL pool, PULONG params);
/// The last error, which is then reset to 0.
USHORT PoolQueryError(HPOOL pool);
