// Segments, named shared segments, private and giveable memory, and tokens.
//
// Every segment or object has a range of selectors, one per 64 KiB, so an
// address inside it has the token (selector << 16) | offset. Selectors of
// shared objects (0x0008..0x7FFF) are claimed in the namespace by a listening
// socket each, so they are unique among the user's processes while any holder
// lives, and an opener can ask a holder for the object by its selector.
// Private selectors (0x8000..0xFFFE) are unique within the process only;
// 0xFFFF is never given out: programs use it as a marker (predefined patterns).
#include "platform/kernel/memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory_internal.h"
#include "platform/kernel/shared_object.h"

namespace tessaro::kernel {

namespace {

// Tracks the memory blocks this process holds as Segment records in one Registry, findable by base
// address and by selector. AllocPrivate and AllocShared create blocks, while OpenNamed and
// ResolveToken bring in objects of other processes through Register. The 16-bit calls work on
// selectors, the 32-bit calls on addresses, and tokens convert between the two. Each successful
// allocation or open by name counts one reference, which DosFreeSeg or DosFreeMem gives back
// through Release; the last one removes the record. Registry::m guards the records, and it is not
// recursive.
constexpr SEL kFirstShared = 0x0008;
constexpr SEL kLastShared = 0x7FFF;
constexpr SEL kFirstPrivate = 0x8000;
constexpr SEL kLastPrivate = 0xFFFE;
constexpr size_t kSelSpan = 65536;
// Caps a shared object at 240 * 64 KiB, which is 15 MiB.
constexpr size_t kMaxSharedSelectors = 240;  // descriptors travel in one packet

// size is the length asked for and bounds address checks; mapped is that length rounded up to
// pages, needed for munmap. refs counts this process's own uses, not those of other processes.
// There is no destructor: a private mapping ends in Registry::Remove, even if a shared_ptr to the
// record survives.
struct Segment {
    unsigned char* base = nullptr;
    size_t size = 0;
    size_t mapped = 0;  // private mappings only
    SEL firstSel = 0;
    uint16_t selCount = 0;
    std::shared_ptr<SharedObject> shared;  // null for private memory
    int refs = 1;
};

// The methods take no lock themselves; callers hold m. Both maps point to the same records and
// must change together, which is why insertion and removal go through Add and Remove. A segment
// appears once in byBase but once per selector in bySel.
class Registry {
  public:
    static Registry& Get() {
        // Allocated and never deleted, so the registry stays usable while static objects are being
        // destroyed at exit.
        static Registry* r = new Registry;
        return *r;
    }
    std::mutex m;
    std::map<uintptr_t, std::shared_ptr<Segment>> byBase;
    std::unordered_map<SEL, std::shared_ptr<Segment>> bySel;
    // One flag per private selector, indexed by selector minus 0x8000.
    std::vector<bool> privateUsed = std::vector<bool>(kLastPrivate + 1 - kFirstPrivate, false);

    void Add(const std::shared_ptr<Segment>& s) {
        byBase[reinterpret_cast<uintptr_t>(s->base)] = s;
        for (uint16_t i = 0; i < s->selCount; ++i) bySel[static_cast<SEL>(s->firstSel + i)] = s;
    }
    // The record leaves both maps before its memory is unmapped, all with m held, so no lookup can
    // return an address that is already gone. For a shared object only the serving stops here; the
    // object itself lives until its last shared_ptr is dropped.
    void Remove(const std::shared_ptr<Segment>& s) {
        byBase.erase(reinterpret_cast<uintptr_t>(s->base));
        for (uint16_t i = 0; i < s->selCount; ++i) bySel.erase(static_cast<SEL>(s->firstSel + i));
        if (!s->shared) {
            for (uint16_t i = 0; i < s->selCount; ++i)
                privateUsed[s->firstSel + i - kFirstPrivate] = false;
            munmap(s->base, s->mapped);
        } else {
            s->shared->StopServing();
        }
    }
    std::shared_ptr<Segment> Containing(const void* p) {
        auto a = reinterpret_cast<uintptr_t>(p);
        // upper_bound finds the first base above the address, so the block before it is the only
        // candidate. With bases 0x10000 and 0x30000, address 0x20000 leads to the first and is
        // accepted only if that block is larger than 0x10000 bytes.
        auto it = byBase.upper_bound(a);
        if (it == byBase.begin()) return nullptr;
        --it;
        const Segment& s = *it->second;
        // Compares with size rather than mapped, so the padding up to the page end does not count
        // as part of the block.
        if (a >= it->first + s.size) return nullptr;
        return it->second;
    }
    // Sees only objects this process already holds; OpenNamed asks other processes when this finds
    // nothing.
    std::shared_ptr<Segment> ByName(const std::string& name) {
        for (auto& [b, s] : byBase) {
            if (s->shared && (s->shared->desc().flags & SharedDesc::kHasName) &&
                s->shared->desc().name == name) {
                return s;
            }
        }
        return nullptr;
    }
    // Reserves count consecutive private selectors (with m held).
    bool ReservePrivate(uint16_t count, SEL* first) {
        // First fit: run counts the free flags in a row ending at i. If the first flag is used and
        // the next two are free, a request for 2 succeeds at i = 2 with start 1, giving selector
        // 0x8001.
        size_t run = 0;
        for (size_t i = 0; i < privateUsed.size(); ++i) {
            run = privateUsed[i] ? 0 : run + 1;
            if (run == count) {
                size_t start = i + 1 - count;
                for (size_t j = start; j <= i; ++j) privateUsed[j] = true;
                *first = static_cast<SEL>(kFirstPrivate + start);
                return true;
            }
        }
        return false;
    }
};

// Rounds up: 65536 bytes need one selector, 65537 need two.
uint16_t SelectorsFor(size_t size) {
    return static_cast<uint16_t>((size + kSelSpan - 1) / kSelSpan);
}

// Claims count consecutive shared selectors in the namespace.
APIRET ClaimSelectors(uint16_t count, SEL* first, std::vector<Fd>* claims) {
    // The pid sets where the search starts, so that processes tend to try different selectors
    // first. A clash costs only another attempt.
    static unsigned hint = static_cast<unsigned>(getpid()) * 2654435761u;
    const unsigned span = kLastShared - kFirstShared + 1;
    for (unsigned attempt = 0; attempt < span; ++attempt) {
        unsigned start = kFirstShared + (hint++ % span);
        // A range may not run past the shared selectors into the private ones: start 0x7FFF with
        // count 2 is skipped, not wrapped.
        if (start + count - 1 > kLastShared) continue;
        // Holds the claims of this attempt only. If a later selector in the range is taken, they
        // go out of scope before the next start is tried, and the caller's list stays untouched.
        std::vector<Fd> got;
        bool ok = true;
        for (uint16_t i = 0; i < count && ok; ++i) {
            Fd claim;
            APIRET rc = BindName(Kind::Selector, std::to_string(start + i), &claim);
            // Both results mean that this selector is not to be had, so another start may still
            // work. Other errors would probably repeat and end the search.
            if (rc == ERROR_DUPLICATE_NAME || rc == ERROR_ACCESS_DENIED) {
                ok = false;
            } else if (rc != NO_ERROR) {
                return rc;
            } else {
                got.push_back(std::move(claim));
            }
        }
        if (ok) {
            *first = static_cast<SEL>(start);
            // Appends, because AllocShared may already have put the listener for the name into the
            // same list.
            for (Fd& f : got) claims->push_back(std::move(f));
            return NO_ERROR;
        }
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

APIRET AllocPrivate(size_t size, std::shared_ptr<Segment>* out) {
    auto s = std::make_shared<Segment>();
    s->size = size;
    s->selCount = SelectorsFor(size);
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes map 8192.
    s->mapped = (size + page - 1) / page * page;
    // Anonymous memory starts out zero-filled.
    void* p = mmap(nullptr, s->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    s->base = static_cast<unsigned char*>(p);
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    // The mapping has no owner until the segment is registered, so running out of selectors must
    // undo it by hand.
    if (!r.ReservePrivate(s->selCount, &s->firstSel)) {
        munmap(p, s->mapped);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    r.Add(s);
    *out = std::move(s);
    return NO_ERROR;
}

// A new shared object; name empty for a giveable or gettable one.
APIRET AllocShared(size_t size, const std::string& name, uint32_t flags,
                   std::shared_ptr<Segment>* out) {
    uint16_t count = SelectorsFor(size);
    if (count > kMaxSharedSelectors) return ERROR_NOT_ENOUGH_MEMORY;
    std::vector<Fd> listeners;
    SharedDesc desc;
    desc.size = static_cast<uint32_t>(size);
    desc.selCount = count;
    desc.flags = flags;
    if (!name.empty()) {
        Fd l;
        // Binding tests and reserves the name in one step, so two processes creating the same name
        // cannot both succeed. It comes before the selectors so that a duplicate name fails early.
        if (APIRET rc = BindName(Kind::Memory, name, &l); rc != NO_ERROR) {
            return rc == ERROR_DUPLICATE_NAME ? ERROR_ALREADY_EXISTS : rc;
        }
        listeners.push_back(std::move(l));
        desc.flags |= SharedDesc::kHasName;
        desc.name = name;
    }
    if (APIRET rc = ClaimSelectors(count, &desc.firstSel, &listeners); rc != NO_ERROR) return rc;
    std::shared_ptr<SharedObject> obj;
    if (APIRET rc = SharedObject::Create(desc, std::move(listeners), &obj); rc != NO_ERROR) {
        return rc;
    }
    auto s = std::make_shared<Segment>();
    s->base = obj->base();
    s->size = size;
    s->firstSel = desc.firstSel;
    s->selCount = count;
    s->shared = obj;
    Registry& r = Registry::Get();
    {
        std::lock_guard lock(r.m);
        r.Add(s);
    }
    // Other processes are served only after the object is in this process's registry.
    obj->Serve();
    *out = std::move(s);
    return NO_ERROR;
}

// Registers an object received from another process, or counts another access
// to the one this process already holds under the same selector.
std::shared_ptr<Segment> Register(std::shared_ptr<SharedObject> obj) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    // Lookup and insertion happen under one lock, so two threads receiving the same object end up
    // with one Segment. If it is already held, the received copy is not registered and the caller
    // gets the existing base, which keeps one address per object in the process.
    auto it = r.bySel.find(obj->desc().firstSel);
    if (it != r.bySel.end()) {
        ++it->second->refs;
        return it->second;
    }
    auto s = std::make_shared<Segment>();
    s->base = obj->base();
    s->size = obj->desc().size;
    s->firstSel = obj->desc().firstSel;
    s->selCount = obj->desc().selCount;
    s->shared = obj;
    r.Add(s);
    obj->Serve();
    return s;
}

APIRET OpenNamed(PCSZ name, std::shared_ptr<Segment>* out) {
    std::string n;
    if (APIRET rc =
            NormaliseName(name, "\\SHAREMEM\\", &n, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE);
        rc != NO_ERROR) {
        return rc;
    }
    Registry& r = Registry::Get();
    {
        std::lock_guard lock(r.m);
        // A name already held here is answered locally with the same address and one more
        // reference.
        if (auto s = r.ByName(n)) {
            ++s->refs;
            *out = s;
            return NO_ERROR;
        }
    }
    std::shared_ptr<SharedObject> obj;
    if (APIRET rc = SharedObject::Open(Kind::Memory, n, &obj); rc != NO_ERROR) {
        // Apart from a refusal of access, any failure to reach a holder is reported as a name that
        // does not exist.
        return rc == ERROR_ACCESS_DENIED ? rc : ERROR_FILE_NOT_FOUND;
    }
    *out = Register(std::move(obj));
    return NO_ERROR;
}

APIRET Release(const std::shared_ptr<Segment>& s) {
    Registry& r = Registry::Get();
    // Must stay above the lock_guard: locals are destroyed in reverse order, so the mutex is
    // released first.
    std::shared_ptr<SharedObject> last;  // dropped outside the lock
    std::lock_guard lock(r.m);
    if (--s->refs == 0) {
        r.Remove(s);
        last = s->shared;
    }
    return NO_ERROR;
}

}  // namespace

// ---- internal interface for queues ----

bool SharedRef(const void* p, pid_t peer, ULONG* token, std::string* desc, std::vector<int>* fds,
               std::weak_ptr<const void>* object) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    auto s = r.Containing(p);
    // Private memory cannot be passed to another process, so it gets no token here.
    if (!s || !s->shared) return false;
    // The selector advances by one per 64 KiB. Offset 70000 in a block with first selector 0x0100
    // is 65536 + 4464, giving token 0x01011170.
    size_t off = static_cast<const unsigned char*>(p) - s->base;
    *token = (static_cast<ULONG>(s->firstSel + off / kSelSpan) << 16) | (off % kSelSpan);
    // A weak reference lets the caller notice the object's end without keeping it alive.
    if (object != nullptr) *object = s->shared;
    // Without permission for the peer, desc and fds stay as they were, yet the call still succeeds
    // with a token.
    if (s->shared->MayOpen(peer)) {
        *desc = s->shared->DescPacket();
        *fds = s->shared->Descriptors();
    }
    return true;
}

// Tries what this process already holds, then the descriptor that came with the token, then a
// holder found through the selector. Taking in an object by either of the last two adds a
// reference that a later free must give back; a hit in the first lookup adds none.
void* ResolveToken(ULONG token, const std::string& desc, std::vector<Fd> fds) {
    if (token == 0) return nullptr;
    SEL sel = static_cast<SEL>(token >> 16);
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.m);
        auto it = r.bySel.find(sel);
        if (it != r.bySel.end()) {
            const Segment& s = *it->second;
            // Reverses the token arithmetic: selector 0x0101 in a block starting at 0x0100 with
            // low half 0x1170 gives 65536 + 4464 = 70000.
            size_t off = (sel - s.firstSel) * kSelSpan + (token & 0xFFFF);
            return off < s.size ? s.base + off : nullptr;
        }
    }
    SharedDesc d;
    // The descriptor is used only if its selector range covers the token. Once it matches, a
    // failed Adopt is final and no holder is asked.
    if (!desc.empty() &&
        SharedObject::ParseDesc(reinterpret_cast<const unsigned char*>(desc.data()), desc.size(),
                                &d) &&
        sel >= d.firstSel && sel < d.firstSel + d.selCount) {
        std::shared_ptr<SharedObject> obj;
        if (SharedObject::Adopt(d, std::move(fds), &obj) == NO_ERROR) Register(std::move(obj));
    } else if (sel >= kFirstShared && sel <= kLastShared) {
        std::shared_ptr<SharedObject> obj;  // ask a holder by the selector's claim
        if (SharedObject::Open(Kind::Selector, std::to_string(sel), &obj) == NO_ERROR) {
            Register(std::move(obj));
        }
    }
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    // Looks the selector up afresh, because the lock was released while the object was fetched and
    // nothing may have been registered.
    auto it = r.bySel.find(sel);
    if (it == r.bySel.end()) return nullptr;
    const Segment& s = *it->second;
    size_t off = (sel - s.firstSel) * kSelSpan + (token & 0xFFFF);
    return off < s.size ? s.base + off : nullptr;
}

// Accepts only a block's first selector and reports at most the 64 KiB it spans, even if the block
// is larger.
bool SegmentOf(SEL sel, unsigned char** base, size_t* size) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    auto it = r.bySel.find(sel);
    if (it == r.bySel.end() || it->second->firstSel != sel) return false;
    *base = it->second->base;
    *size = std::min(it->second->size, kSelSpan);
    return true;
}

}  // namespace tessaro::kernel

using namespace tessaro::kernel;

// ---- 16-bit segments ----

APIRET DosAllocSeg(USHORT size, PSEL sel, USHORT flags) {
    if (sel == nullptr) return ERROR_INVALID_PARAMETER;
    if (flags & ~(SEG_GIVEABLE | SEG_GETTABLE)) return ERROR_INVALID_PARAMETER;
    // A USHORT cannot express 65536, so size 0 stands for a full 64 KiB segment.
    size_t bytes = size == 0 ? 65536 : size;
    std::shared_ptr<Segment> s;
    APIRET rc;
    if (flags == SEG_NONSHARED) {
        rc = AllocPrivate(bytes, &s);
    } else {
        uint32_t f = ((flags & SEG_GIVEABLE) ? SharedDesc::kGiveable : 0) |
                     ((flags & SEG_GETTABLE) ? SharedDesc::kGettable : 0);
        rc = AllocShared(bytes, "", f, &s);
    }
    if (rc != NO_ERROR) return rc;
    *sel = s->firstSel;
    return NO_ERROR;
}

APIRET DosAllocShrSeg(USHORT size, PCSZ name, PSEL sel) {
    if (sel == nullptr) return ERROR_INVALID_PARAMETER;
    std::string n;
    if (APIRET rc =
            NormaliseName(name, "\\SHAREMEM\\", &n, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE);
        rc != NO_ERROR) {
        return rc;
    }
    std::shared_ptr<Segment> s;
    // Neither giveable nor gettable: other processes reach this segment by name, and
    // DosGiveSharedMem refuses it.
    if (APIRET rc = AllocShared(size == 0 ? 65536 : size, n, 0, &s); rc != NO_ERROR) return rc;
    *sel = s->firstSel;
    return NO_ERROR;
}

APIRET DosGetShrSeg(PCSZ name, PSEL sel) {
    if (sel == nullptr) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Segment> s;
    if (APIRET rc = OpenNamed(name, &s); rc != NO_ERROR) return rc;
    *sel = s->firstSel;
    return NO_ERROR;
}

APIRET DosFreeSeg(SEL sel) {
    std::shared_ptr<Segment> s;
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.m);
        auto it = r.bySel.find(sel);
        // Inner selectors of a larger block are refused, so a block is freed only through its
        // first one.
        if (it == r.bySel.end() || it->second->firstSel != sel) return ERROR_ACCESS_DENIED;
        // Copies the pointer and leaves the scope before calling Release, which locks the same
        // mutex again.
        s = it->second;
    }
    return Release(s);
}

PVOID DosSelToPtr(SEL sel, USHORT offset) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    auto it = r.bySel.find(sel);
    if (it == r.bySel.end()) return nullptr;
    const Segment& s = *it->second;
    // The end check uses the block's real size, so offset 100 in a 100-byte segment gives null.
    size_t off = (sel - s.firstSel) * kSelSpan + offset;
    return off < s.size ? s.base + off : nullptr;
}

// ---- 32-bit memory objects ----

namespace {
constexpr ULONG kPagFlags = PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT | OBJ_TILE;
}

APIRET DosAllocMem(PPVOID base, ULONG size, ULONG flags) {
    if (base == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
    if ((flags & ~kPagFlags) != 0 || (flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<Segment> s;
    // Only the size is passed on: the pages are mapped for reading and writing whichever PAG_
    // flags were given.
    if (APIRET rc = AllocPrivate(size, &s); rc != NO_ERROR) return rc;
    *base = s->base;
    return NO_ERROR;
}

APIRET DosAllocSharedMem(PPVOID base, PCSZ name, ULONG size, ULONG flags) {
    if (base == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
    if ((flags & ~(kPagFlags | OBJ_GIVEABLE | OBJ_GETTABLE)) != 0 ||
        (flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string n;
    // Without a name, the object must be giveable or gettable, otherwise no other process could be
    // meant to reach it.
    if (name != nullptr) {
        if (APIRET rc = NormaliseName(name, "\\SHAREMEM\\", &n, ERROR_INVALID_NAME,
                                      ERROR_FILENAME_EXCED_RANGE);
            rc != NO_ERROR) {
            return rc;
        }
    } else if ((flags & (OBJ_GIVEABLE | OBJ_GETTABLE)) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    uint32_t f = ((flags & OBJ_GIVEABLE) ? SharedDesc::kGiveable : 0) |
                 ((flags & OBJ_GETTABLE) ? SharedDesc::kGettable : 0);
    std::shared_ptr<Segment> s;
    if (APIRET rc = AllocShared(size, n, f, &s); rc != NO_ERROR) return rc;
    *base = s->base;
    return NO_ERROR;
}

APIRET DosGetNamedSharedMem(PPVOID base, PCSZ name, ULONG) {
    if (base == nullptr) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Segment> s;
    if (APIRET rc = OpenNamed(name, &s); rc != NO_ERROR) return rc;
    *base = s->base;
    return NO_ERROR;
}

APIRET DosGiveSharedMem(PVOID base, PID pid, ULONG flags) {
    if ((flags & ~(PAG_READ | PAG_WRITE | PAG_EXECUTE)) != 0) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<SharedObject> obj;
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.m);
        // Needs the exact base address; a pointer into the middle of a block is refused.
        auto it = r.byBase.find(reinterpret_cast<uintptr_t>(base));
        if (it == r.byBase.end()) return ERROR_INVALID_ADDRESS;
        // The shared_ptr copy keeps the object alive after the lock is released, even if another
        // thread frees the block meanwhile. It is null for private memory, which is refused below.
        obj = it->second->shared;
    }
    if (!obj || !(obj->desc().flags & SharedDesc::kGiveable)) return ERROR_ACCESS_DENIED;
    // Signal 0 only probes for existence. A process that may not be signalled fails with EPERM but
    // exists, so only ESRCH counts as missing. Pid 0 is excluded first because kill would take it
    // as the caller's own process group.
    if (pid == 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
        return ERROR_INVALID_PROCID;
    }
    obj->GrantTo(static_cast<pid_t>(pid));
    return NO_ERROR;
}

// Serves private and shared blocks alike. For a shared one it gives back one reference of this
// process; other processes keep theirs.
APIRET DosFreeMem(PVOID base) {
    std::shared_ptr<Segment> s;
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.m);
        auto it = r.byBase.find(reinterpret_cast<uintptr_t>(base));
        if (it == r.byBase.end()) return ERROR_INVALID_ADDRESS;
        s = it->second;
    }
    return Release(s);
}

// ---- tokens ----

ULONG DosPtrToToken(const void* p) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.m);
    auto s = r.Containing(p);
    // Zero can mean failure because no block has a selector below 0x0008.
    if (!s) return 0;
    size_t off = static_cast<const unsigned char*>(p) - s->base;
    return (static_cast<ULONG>(s->firstSel + off / kSelSpan) << 16) | (off % kSelSpan);
}

PVOID DosTokenToPtr(ULONG token) {
    // With no descriptor supplied, an unknown token in the shared range can still be resolved by
    // asking a holder, while an unknown private one gives null.
    return ResolveToken(token, "", {});
}
