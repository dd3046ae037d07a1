/*
 * Passes line buffers between a client and the console through bitmaps in shared memory.
 * LineBlocks sets a slot's bit when it hands the slot out, and BlockReturns clears it after the
 * text is copied, so the two processes need no common lock. Lines that don't fit a slot, or find
 * none free, get a separate object. Both sides use ArenaOf to tell the two kinds apart from the
 * address alone. Sweep later releases the arenas of ended writers.
 */
#include "console/client/line_blocks.h"

#include <signal.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

#include "console/client/murmur_client.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/threads.h"

namespace murmur {

namespace {

constexpr uint32_t kMagic = 0x4D524D41;  // "AMRM"
constexpr std::size_t kWords = kArenaSlots / 64;
constexpr std::size_t kPage = 4096;

struct Header {
    uint32_t magic;
    uint32_t writer;         // the client's process id
    uint64_t inUse[kWords];  // bit s of word s / 64: slot s holds a line; slot 0 is this header
};
static_assert(sizeof(Header) <= kSlotSize);

std::atomic_ref<uint64_t> Word(unsigned char* base, std::size_t w) {
    return std::atomic_ref<uint64_t>(reinterpret_cast<Header*>(base)->inUse[w]);
}

// The arena a slot address lies in, or null. The token gives the address's
// offset in its 64 KiB span of a shared object; the span's start lies in the
// same object, so it is mapped whatever the object is.
unsigned char* ArenaOf(const void* data) {
    ULONG token = DosPtrToToken(data);
    std::size_t offset = token & 0xFFFF;
    // Offset 0 is the header, which is not handed out as a line, and a slot address is always a
    // multiple of 128. These tests come before the magic is read.
    if (token == 0 || offset == 0 || offset % kSlotSize != 0) return nullptr;
    auto* base = static_cast<unsigned char*>(const_cast<void*>(data)) - offset;
    uint32_t magic = std::atomic_ref<uint32_t>(reinterpret_cast<Header*>(base)->magic).load();
    return magic == kMagic ? base : nullptr;
}

bool AnyInUse(unsigned char* base) {
    // Bit 0 of the first word stands for the header and stays set, so it is masked out; otherwise
    // an arena would never count as empty.
    uint64_t mine = Word(base, 0).load() & ~uint64_t(1);
    for (std::size_t w = 1; w < kWords && mine == 0; ++w) mine = Word(base, w).load();
    return mine != 0;
}

}  // namespace

// ---- client ----

LineBlocks::~LineBlocks() {
    for (Arena& a : arenas_) DosFreeMem(a.base);
}

void* LineBlocks::TakeSlot(Arena& arena) {
    for (std::size_t w = 0; w < kWords; ++w) {
        auto word = Word(arena.base, w);
        uint64_t used = word.load(std::memory_order_acquire);
        if (used == ~uint64_t(0)) continue;
        // The count of trailing ones is the lowest free bit: 0b1011 gives 2, so in word 0 the
        // address is base + 256. Loading first and setting later is enough because the console
        // only clears bits, so a bit seen free stays free.
        int bit = std::countr_one(used);
        word.fetch_or(uint64_t(1) << bit, std::memory_order_acq_rel);  // only this process sets
        return arena.base + (w * 64 + std::size_t(bit)) * kSlotSize;
    }
    return nullptr;
}

int LineBlocks::Alloc(std::size_t n, PID console, bool remote, void** block, bool* slot) {
    *slot = false;
    if (n <= kSlotSize) {
        void* taken = nullptr;
        std::size_t count = arenas_.size(), at = 0;
        for (std::size_t k = 0; k < count && taken == nullptr; ++k) {
            // The search starts at the arena that served last and wraps round, so full arenas are
            // not tried first each time.
            at = (next_ + k) % count;
            taken = TakeSlot(arenas_[at]);
        }
        if (taken == nullptr && count < kMaxArenas) {
            void* base = nullptr;
            if (DosAllocSharedMem(&base, nullptr, kArenaSize,
                                  PAG_COMMIT | OBJ_GIVEABLE | PAG_READ | PAG_WRITE) == NO_ERROR) {
                auto* h = static_cast<Header*>(base);
                h->writer = DosQueryProcessId();
                // Only the first word is written, so the other words rely on a new object reading
                // as zero. The magic is stored last, so whoever sees it also sees the header's
                // slot as taken.
                h->inUse[0] = 1;
                std::atomic_ref<uint32_t>(h->magic).store(kMagic);
                arenas_.push_back({static_cast<unsigned char*>(base), 0});
                at = count;
                taken = TakeSlot(arenas_[at]);
            }
        }
        if (taken != nullptr) {
            next_ = at;
            Arena& arena = arenas_[at];
            // An arena is given once per console process, not once per line; a console with a new
            // process id makes it be given again. It needs write access because the console clears
            // bits in the header.
            if (remote && arena.givenTo != console) {
                if (DosGiveSharedMem(arena.base, console, PAG_READ | PAG_WRITE) != NO_ERROR) {
                    Unwind(taken);
                    return kErrGive;
                }
                arena.givenTo = console;
            }
            *block = taken;
            *slot = true;
            return 0;
        }
    }
    // A long line, or every slot in flight: a block of its own.
    if (DosAllocSharedMem(block, nullptr, ULONG(n),
                          PAG_COMMIT | OBJ_GIVEABLE | PAG_READ | PAG_WRITE) != NO_ERROR)
        return kErrAlloc;
    // Read access is enough here, since a separate block has no bitmap to update.
    if (remote && DosGiveSharedMem(*block, console, PAG_READ) != NO_ERROR) {
        DosFreeMem(*block);
        return kErrGive;
    }
    return 0;
}

void LineBlocks::Unwind(void* block) {
    if (unsigned char* base = ArenaOf(block)) {
        std::size_t slot = std::size_t(static_cast<unsigned char*>(block) - base) / kSlotSize;
        Word(base, slot / 64).fetch_and(~(uint64_t(1) << (slot % 64)));
    } else {
        DosFreeMem(block);
    }
}

// ---- console ----

BlockReturns::~BlockReturns() {
    // DosFreeMem is repeated until it fails because this process may hold more than one access to
    // an arena.
    for (Seen& s : arenas_)
        if (s.writer != DosQueryProcessId())  // the own client's arenas stay its own
            while (DosFreeMem(s.base) == NO_ERROR) {
            }
}

std::size_t BlockReturns::Readable(const void* data, std::size_t limit) {
    // A slot address starts its slot, so all 128 bytes are readable. Elsewhere only the current
    // page is counted on: an address 256 bytes into a page leaves 3840.
    std::size_t room =
        ArenaOf(data) != nullptr ? kSlotSize : kPage - (reinterpret_cast<uintptr_t>(data) % kPage);
    return limit < room ? limit : room;
}

void BlockReturns::Return(void* data, PID writer) {
    if (data == nullptr) return;
    unsigned char* base = ArenaOf(data);
    if (base == nullptr) {
        DosFreeMem(data);
        return;
    }
    std::size_t slot = std::size_t(static_cast<unsigned char*>(data) - base) / kSlotSize;
    // The client may reuse the slot as soon as the bit is clear, so the text must be copied before
    // this call. The release ordering keeps those reads ahead of the reuse.
    Word(base, slot / 64).fetch_and(~(uint64_t(1) << (slot % 64)), std::memory_order_acq_rel);
    for (const Seen& s : arenas_)
        if (s.base == base) return;
    // The first returned slot records its arena, once, so that Sweep and the destructor can find
    // it.
    arenas_.push_back({base, writer});
}

void BlockReturns::Sweep() {
    for (std::size_t i = 0; i < arenas_.size();) {
        Seen& s = arenas_[i];
        // Signal 0 delivers nothing and only tests that the process exists. Other errors, such as
        // a lack of permission, don't mean that it ended, so only ESRCH counts.
        bool ended =
            s.writer != DosQueryProcessId() && kill(pid_t(s.writer), 0) != 0 && errno == ESRCH;
        // Slots still in use may belong to lines waiting to be read, so the arena stays mapped
        // until their bits are cleared.
        if (ended && !AnyInUse(s.base)) {
            while (DosFreeMem(s.base) == NO_ERROR) {
            }  // every access this process took
            // The last entry moves into the gap, and i stays put so that the moved entry is
            // examined too.
            arenas_[i] = arenas_.back();
            arenas_.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace murmur
