// One writer connection's ring of queue records; see queue_ring.h.
// The header words are atomics of this machine's byte order (both ends run
// on it); the records are little-endian.
#include "platform/kernel/queue_ring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/kernel/errors.h"

namespace tessaro::kernel {

namespace {

constexpr uint32_t kMagic = 0x31525154;  // "TQR1"
constexpr size_t kMagicAt = 0, kCapAt = 4;
// Each group of words starts on a 64-byte boundary: what Put advances at 64, what Pop advances at
// 128, the wake-up flags at 192. Writer and reader thus seldom touch the same cache line.
constexpr size_t kTailAt = 64, kFdSentAt = 72;
constexpr size_t kHeadAt = 128, kFdTakenAt = 136;
constexpr size_t kArmedAt = 192, kWaitingAt = 196, kClosedAt = 200;
constexpr size_t kRecordsAt = 256;

// Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays 16.
size_t Align8(size_t n) {
    return (n + 7) & ~size_t{7};
}

}  // namespace

// The offset must be a multiple of 8, since atomic_ref needs aligned storage. The base is a
// page-aligned mapping or an array of uint64_t.
std::atomic_ref<uint64_t> Ring::U64(size_t at) const {
    return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(base_ + at));
}
std::atomic_ref<uint32_t> Ring::U32(size_t at) const {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base_ + at));
}

// A ring from OverRecords keeps its bytes in own_ and leaves mapped_ unset, so only real mappings
// are unmapped.
Ring::~Ring() {
    if (mapped_ != 0) munmap(base_, mapped_);
}

// A new memfd reads as zeros, so tail, head and the descriptor counts start at 0 without being
// stored. The outputs are set only on success.
APIRET Ring::Create(std::unique_ptr<Ring>* out, Fd* memfd) {
    Fd fd(memfd_create("tessaro-queue", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) return ERROR_TOO_MANY_OPEN_FILES;
    size_t len = kRecordsAt + kCapacity;
    if (ftruncate(fd.get(), static_cast<off_t>(len)) != 0) return ERROR_QUE_NO_MEMORY;
    // Sealing has to follow ftruncate, because F_SEAL_GROW would refuse the resize. F_SEAL_SEAL
    // then fixes the set of seals.
    if (fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        return ERROR_QUE_NO_MEMORY;
    }
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (p == MAP_FAILED) return ERROR_QUE_NO_MEMORY;
    std::unique_ptr<Ring> r(new Ring);
    r->base_ = static_cast<unsigned char*>(p);
    r->mapped_ = len;
    r->cap_ = kCapacity;
    std::memcpy(r->base_ + kMagicAt, &kMagic, 4);
    std::memcpy(r->base_ + kCapAt, &kCapacity, 4);
    r->U32(kArmedAt).store(1);  // the first element wakes the owner
    *out = std::move(r);
    *memfd = std::move(fd);
    return NO_ERROR;
}

// Checks capacity, file size and seal before mapping, because touching a shared mapping beyond the
// end of its file raises SIGBUS. The mapping stays valid after the descriptor is closed.
std::unique_ptr<Ring> Ring::Adopt(Fd memfd, uint32_t capacity) {
    if (capacity != kCapacity) return nullptr;
    size_t len = kRecordsAt + capacity;
    struct stat st {};
    if (fstat(memfd.get(), &st) != 0 || static_cast<size_t>(st.st_size) != len) return nullptr;
    int seals = fcntl(memfd.get(), F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0) return nullptr;  // it could vanish under us
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, memfd.get(), 0);
    if (p == MAP_FAILED) return nullptr;
    std::unique_ptr<Ring> r(new Ring);
    r->base_ = static_cast<unsigned char*>(p);
    r->mapped_ = len;
    r->cap_ = capacity;
    return r;
}

// Builds a private ring holding the given bytes as if a writer had put them there. For n = 13 the
// capacity and the tail are both 16, and the last 3 bytes are zero.
std::unique_ptr<Ring> Ring::OverRecords(const unsigned char* records, size_t n) {
    std::unique_ptr<Ring> r(new Ring);
    r->cap_ = static_cast<uint32_t>(Align8(std::max<size_t>(n, 8)));
    r->own_ = std::make_unique<uint64_t[]>((kRecordsAt + r->cap_) / 8);
    r->base_ = reinterpret_cast<unsigned char*>(r->own_.get());
    if (n > 0) std::memcpy(r->base_ + kRecordsAt, records, n);
    r->U64(kTailAt).store(Align8(n));
    return r;
}

uint64_t Ring::LoadTail() const {
    return U64(kTailAt).load(std::memory_order_acquire);
}

// Tail and head are running byte counts that never wrap to the start of the ring, so their
// difference is the space in use; only the offset is taken modulo cap_.
uint64_t Ring::Used() const {
    uint64_t tail = U64(kTailAt).load(std::memory_order_relaxed);
    return tail - U64(kHeadAt).load(std::memory_order_acquire);
}

// ---- writer ----

bool Ring::CanPut(size_t n, bool withFds) const {
    uint64_t tail = U64(kTailAt).load(std::memory_order_relaxed);
    size_t need = Align8(kRecordHeader + n);
    size_t off = tail % cap_;
    size_t pad = off + need > cap_ ? cap_ - off : 0;
    if (Used() + pad + need > cap_) return false;
    if (!withFds) return true;
    uint64_t sent = U64(kFdSentAt).load(std::memory_order_relaxed);
    return sent - U64(kFdTakenAt).load(std::memory_order_acquire) < kMaxFdsInFlight;
}

// Does not block: false means there is still no room and the waiting flag stays set for Pop to
// find. The flag is raised before the second look, with a fence between, so room freed meanwhile
// is either seen here or announced by Pop.
bool Ring::WaitForRoom(size_t n, bool withFds) {
    U32(kWaitingAt).store(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!CanPut(n, withFds)) return false;
    U32(kWaitingAt).store(0, std::memory_order_relaxed);
    return true;
}

// Gives the position Put would use for a body of n bytes, skipping the same pad, so it holds only
// until the next Put.
uint64_t Ring::NextPosition(size_t n) const {
    uint64_t tail = U64(kTailAt).load(std::memory_order_relaxed);
    size_t need = Align8(kRecordHeader + n);
    size_t off = tail % cap_;
    return off + need > cap_ ? tail + (cap_ - off) : tail;
}

// Does not check for room; CanPut must have accepted the same size first, or unread records are
// overwritten. Returns true when the caller has to wake the reader.
bool Ring::Put(uint32_t kind, const void* body, size_t n) {
    uint64_t tail = U64(kTailAt).load(std::memory_order_relaxed);
    size_t need = Align8(kRecordHeader + n);
    size_t off = tail % cap_;
    unsigned char* records = base_ + kRecordsAt;
    auto header = [&](size_t at, uint32_t size, uint32_t k) {
        unsigned char h[8] = {
            static_cast<unsigned char>(size),       static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24),
            static_cast<unsigned char>(k),          static_cast<unsigned char>(k >> 8),
            static_cast<unsigned char>(k >> 16),    static_cast<unsigned char>(k >> 24)};
        std::memcpy(records + at, h, sizeof h);
    };
    if (off + need > cap_) {
        header(off, static_cast<uint32_t>(cap_ - off), kPad);
        tail += cap_ - off;
        off = 0;
    }
    header(off, static_cast<uint32_t>(kRecordHeader + n), kind);
    std::memcpy(records + off + kRecordHeader, body, n);
    if (kind == kElementWithFds) {
        U64(kFdSentAt).fetch_add(1, std::memory_order_relaxed);
    }
    // The release store publishes the pad, the record and the descriptor count together, so it
    // must come after all of them.
    U64(kTailAt).store(tail + need, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The fence pairs with the one in Arm: either this load sees the armed flag or Arm sees the
    // new tail. The exchange clears the flag, so one arming yields one wake-up.
    return U32(kArmedAt).load(std::memory_order_relaxed) != 0 && U32(kArmedAt).exchange(0) != 0;
}

// ---- reader ----

std::optional<Ring::Record> Ring::RecordAt(uint64_t pos, uint64_t tail) const {
    // Unsigned, so a tail behind pos becomes a huge number and fails the capacity test as well.
    uint64_t avail = tail - pos;
    if (avail > cap_ || avail % 8 != 0) return std::nullopt;
    const unsigned char* records = base_ + kRecordsAt;
    Record r{pos % cap_, 0, 0, 0};
    r.size = GetLe32(records + r.off);
    r.kind = GetLe32(records + r.off + 4);
    r.span = Align8(r.size);
    if (r.size < kRecordHeader || r.off + r.span > cap_ || r.span > avail) return std::nullopt;
    return r;
}

// Returns the same copy until Pop. The record is copied out of shared memory, where the writer can
// still change it.
const std::vector<unsigned char>* Ring::Front() {
    if (haveFront_) return &front_;
    if (broken_) return nullptr;
    uint64_t tail = LoadTail();
    while (head_ != tail) {
        std::optional<Record> r = RecordAt(head_, tail);
        if (!r) break;
        if (r->kind == kPad) {
            if (r->off + r->size != cap_) break;
            // Moves only the local head; the writer gets the pad's space back when the next Pop
            // stores head_.
            head_ += r->size;
            continue;
        }
        if (r->kind != kElement && r->kind != kElementWithFds) break;
        const unsigned char* at = base_ + kRecordsAt + r->off;
        front_.assign(at, at + r->size);
        frontPos_ = head_;
        frontEnd_ = head_ + r->span;
        haveFront_ = true;
        return &front_;
    }
    // The loop stopped at a malformed record. Its length cannot be relied on to find the next one,
    // so the ring stays broken for good.
    if (head_ != tail) broken_ = true;
    return nullptr;
}

// Releases the record Front returned; true means the caller has to wake the waiting writer.
bool Ring::Pop() {
    if (!haveFront_) return false;
    haveFront_ = false;
    head_ = frontEnd_;
    if (GetLe32(front_.data() + 4) == kElementWithFds) {
        U64(kFdTakenAt).fetch_add(1, std::memory_order_release);
    }
    U64(kHeadAt).store(head_, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (U32(kWaitingAt).load(std::memory_order_relaxed) == 0) return false;
    uint64_t used = LoadTail() - head_;
    uint64_t inFlight = U64(kFdSentAt).load(std::memory_order_relaxed) -
                        U64(kFdTakenAt).load(std::memory_order_relaxed);
    // Holds the wake-up back until at most half the ring and half the descriptor allowance are in
    // use, so a writer is not woken for each small gap. The flag stays set for a later Pop.
    if (used > cap_ / 2 || inFlight > kMaxFdsInFlight / 2) return false;
    return U32(kWaitingAt).exchange(0) != 0;
}

// The release order lets a reader that sees the flag also see the records put before it.
void Ring::MarkClosed() {
    U32(kClosedAt).store(1, std::memory_order_release);
}

bool Ring::Closed() const {
    return U32(kClosedAt).load(std::memory_order_acquire) != 0;
}

// True means nothing is left to read and the caller may sleep. On false the flag stays armed, so a
// later Put may still ask for a wake-up.
bool Ring::Arm() {
    U32(kArmedAt).store(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return !haveFront_ && LoadTail() == head_;
}

// Walks from head_ without moving it, so a record held by Front but not yet popped is counted.
// Stops at the first malformed record.
size_t Ring::Count() const {
    uint64_t tail = LoadTail();
    size_t count = 0;
    for (uint64_t pos = head_; pos != tail;) {
        std::optional<Record> r = RecordAt(pos, tail);
        if (!r) break;
        if (r->kind != kPad) ++count;
        pos += r->span;
    }
    return count;
}

}  // namespace tessaro::kernel
