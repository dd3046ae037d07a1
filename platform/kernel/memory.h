// Memory: segments and sub-allocation (16-bit family), named shared segments
// "\SHAREMEM\...", and private and giveable shared memory (32-bit family).
//
// Addresses never cross a process as raw pointers: a block in a shared
// segment or a giveable object is named by a 32-bit token, selector in the
// high word and offset in the low word, which every process maps to its own
// address with DosTokenToPtr.
#pragma once

#include "platform/kernel/types.h"

// ---- 16-bit segments ----
constexpr USHORT SEG_NONSHARED = 0x0000;
constexpr USHORT SEG_GIVEABLE = 0x0001;
constexpr USHORT SEG_GETTABLE = 0x0002;
/// Allocates a segment of size bytes (0 means 65,536).
APIRET DosAllocSeg(USHORT size, PSEL sel, USHORT flags);
/// Creates the named shared segment; ERROR_ALREADY_EXISTS when the name exists.
APIRET DosAllocShrSeg(USHORT size, PCSZ name, PSEL sel);
/// Opens a named shared segment; ERROR_FILE_NOT_FOUND when no process holds it.
APIRET DosGetShrSeg(PCSZ name, PSEL sel);
/// Releases this process's access to a segment.
APIRET DosFreeSeg(SEL sel);
/// Address of offset within segment sel in this process (null for a bad selector).
PVOID DosSelToPtr(SEL sel, USHORT offset);

/// Prepares a segment for sub-allocation (flags 1 = initialise, size = usable size,
/// 0 = whole segment). Sub-allocation is safe between processes sharing the segment.
APIRET DosSubSet(SEL sel, USHORT flags, USHORT size);
/// Allocates size bytes in the segment; *offset receives the block's offset.
APIRET DosSubAlloc(SEL sel, PUSHORT offset, USHORT size);
/// Frees a block with the size it was allocated with.
APIRET DosSubFree(SEL sel, USHORT offset, USHORT size);

// ---- 32-bit memory objects ----
constexpr ULONG PAG_READ = 0x0001;
constexpr ULONG PAG_WRITE = 0x0002;
constexpr ULONG PAG_EXECUTE = 0x0004;
constexpr ULONG PAG_COMMIT = 0x0010;
constexpr ULONG OBJ_TILE = 0x0040;
constexpr ULONG OBJ_GIVEABLE = 0x0100;
constexpr ULONG OBJ_GETTABLE = 0x0200;
APIRET DosAllocMem(PPVOID base, ULONG size, ULONG flags);
/// Shared object: name null (giveable or gettable) or "\SHAREMEM\...".
APIRET DosAllocSharedMem(PPVOID base, PCSZ name, ULONG size, ULONG flags);
APIRET DosGetNamedSharedMem(PPVOID base, PCSZ name, ULONG flags);
/// Gives the process pid access to the object at base. The receiver learns the
/// object's token (from a queue element, say) and maps it with DosTokenToPtr.
APIRET DosGiveSharedMem(PVOID base, PID pid, ULONG flags);
/// Frees this process's access; the object goes when the last access is freed.
APIRET DosFreeMem(PVOID base);

// ---- tokens ----
/// Token of an address inside a shared segment or object of this process (0 when not shared).
ULONG DosPtrToToken(const void* p);
/// This process's address for a token, mapping an object given to it if needed;
/// null when the token names nothing this process may access.
PVOID DosTokenToPtr(ULONG token);
