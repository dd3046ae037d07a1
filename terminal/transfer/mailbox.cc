/*
 * Passes received elements from one thread to another through a ring under one mutex. deliver()
 * fills slot (head_ + count_) % kSlots, so slot 1 when head_ is 62 and count_ is 3, and take()
 * empties slot head_. open() must come first, since a closed mailbox drops what is delivered.
 */
#include "terminal/transfer/mailbox.h"

#include <chrono>
#include <cstring>

namespace twy {

void Mailbox::open() {
    std::lock_guard g(lock_);
    open_ = true;
    head_ = count_ = 0;
}

void Mailbox::close() {
    {
        std::lock_guard g(lock_);
        open_ = false;
        head_ = count_ = 0;
    }
    room_.notify_all();
}

void Mailbox::deliver(const char* chars, std::size_t n) {
    std::unique_lock g(lock_);
    // close() ends this wait too, so open_ is tested again and the element dropped.
    while (open_ && count_ == kSlots) {
        delivering_ = true;
        room_.wait(g);
        delivering_ = false;
    }
    if (!open_) return;
    Element& e = ring_[(head_ + count_) % kSlots];
    e.count = n < kLineElementChars ? n : kLineElementChars;
    std::memcpy(e.chars, chars, e.count);
    ++count_;
    if (taking_) arrived_.notify_one();
}

bool Mailbox::take(ULONG ms, std::uint8_t* chars, std::size_t& n) {
    std::unique_lock g(lock_);
    if (count_ == 0) {
        taking_ = true;
        arrived_.wait_for(g, std::chrono::milliseconds(ms), [this] { return count_ > 0; });
        taking_ = false;
        if (count_ == 0) return false;
    }
    const Element& e = ring_[head_];
    n = e.count;
    std::memcpy(chars, e.chars, e.count);
    head_ = (head_ + 1) % kSlots;
    --count_;
    if (delivering_) room_.notify_one();
    return true;
}

}  // namespace twy
