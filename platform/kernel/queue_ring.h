// Private to platform/kernel: the shared-memory ring that carries one writer
// connection's queue elements to the queue's owner.
//
// The writer creates the ring (a sealed memfd: it can neither shrink nor grow)
// and hands it to the owner over the connection. Layout: four 64-byte lines
// (magic and capacity; the writer's tail and descriptor-packet count; the
// reader's head and descriptor-packet count; the wake-up flags), then
// `capacity` bytes of records. Head and tail are byte positions that only
// grow; a record starts at an 8-byte boundary and never wraps: one that does
// not fit before the end follows a pad record that fills it.
//
// Record (little-endian): size u32 (header included, padding not), kind u32
// (kPad, kElement, kElementWithFds: its descriptors follow on the socket),
// then the element packet (queues.cc). The tail moves only once a record is
// complete, so a writer killed mid-record leaves nothing half-written.
//
// Wake-ups: the reader arms the ring before it sleeps and re-checks it; a
// writer that publishes and finds it armed disarms it and sends one wake-up
// packet. The writer marks itself waiting when the ring is full and re-checks;
// the reader that frees half of it (or more) and finds the mark sends one
// packet back. Both sides check with sequentially consistent fences, so no
// wake-up is lost; the sockets carry them, so each side also sees the other
// end (also by SIGKILL) as a hang-up. A reader that closes the queue also
// sets a closed flag in the wake-up line, which a writer sees without a
// system call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kernel/named_objects.h"

namespace tessaro::kernel {

class Ring {
  public:
    static constexpr uint32_t kCapacity = 256 * 1024;
    /// Element records whose descriptor packets the reader has not yet taken.
    static constexpr uint64_t kMaxFdsInFlight = 8;
    enum : uint32_t { kPad = 0, kElement = 1, kElementWithFds = 2 };
    static constexpr size_t kRecordHeader = 8;

    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    /// Writer: a new ring and its memfd (to send to the owner).
    static APIRET Create(std::unique_ptr<Ring>* out, Fd* memfd);
    /// Reader: maps a ring received from a writer; null when it is not one.
    static std::unique_ptr<Ring> Adopt(Fd memfd, uint32_t capacity);
    /// Reader over plain memory laid out as records from position 0 to n
    /// (for checking record streams without a writer).
    static std::unique_ptr<Ring> OverRecords(const unsigned char* records, size_t n);

    // ---- writer ----
    /// True when a record of n bytes fits now (and, withFds, another
    /// descriptor packet may be in flight).
    bool CanPut(size_t n, bool withFds) const;
    /// Marks the writer waiting for room; true when there is room after all
    /// (the mark is then cleared).
    bool WaitForRoom(size_t n, bool withFds);
    /// The position the next record of n bytes will start at.
    uint64_t NextPosition(size_t n) const;
    /// Writes the record (header added) and publishes it. Requires CanPut.
    /// Returns true when the reader asked to be woken.
    bool Put(uint32_t kind, const void* body, size_t n);
    /// True once the reader has closed the queue (MarkClosed).
    bool Closed() const;

    // ---- reader ----
    /// The next element record (header included), or null when none is
    /// published. Sets broken() on a malformed ring.
    const std::vector<unsigned char>* Front();
    uint64_t FrontPosition() const { return frontPos_; }
    /// Takes the front record. Returns true when the writer waits for room
    /// and now has it (the caller wakes it).
    bool Pop();
    /// Arms the wake-up; false when records arrived meanwhile.
    bool Arm();
    /// Tells the writer that the queue is closed (before the hang-up reaches it).
    void MarkClosed();
    /// Element records published and not yet taken.
    size_t Count() const;
    bool broken() const { return broken_; }

  private:
    struct Record {
        size_t off;     // offset in the record area
        uint32_t size;  // header included
        uint32_t kind;
        size_t span;  // size rounded up to 8
    };
    Ring() = default;
    /// The record that starts at pos when the tail is at tail; nullopt when
    /// the bytes there cannot be one (a malformed ring).
    std::optional<Record> RecordAt(uint64_t pos, uint64_t tail) const;
    std::atomic_ref<uint64_t> U64(size_t at) const;
    std::atomic_ref<uint32_t> U32(size_t at) const;
    uint64_t LoadTail() const;
    uint64_t Used() const;
    unsigned char* base_ = nullptr;
    size_t mapped_ = 0;                // 0 for OverRecords
    std::unique_ptr<uint64_t[]> own_;  // OverRecords: the copy
    uint32_t cap_ = 0;
    uint64_t head_ = 0;  // the reader's own copy
    std::vector<unsigned char> front_;
    uint64_t frontPos_ = 0;
    uint64_t frontEnd_ = 0;
    bool haveFront_ = false;
    bool broken_ = false;
};

}  // namespace tessaro::kernel
