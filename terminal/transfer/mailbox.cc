#include "terminal/transfer/mailbox.h"

#include <chrono>
#include <cstring>

namespace twy {

void Mailbox::open() {
    std::lock_guard g(lock_);
    open_ = true;
    full_ = false;
}

void Mailbox::close() {
    {
        std::lock_guard g(lock_);
        open_ = false;
        full_ = false;
    }
    changed_.notify_all();
}

void Mailbox::deliver(const char* chars, std::size_t n) {
    std::unique_lock g(lock_);
    if (!open_) return;
    changed_.wait(g, [this] { return !full_ || !open_; });
    if (!open_) return;
    count_ = n < kLineElementChars ? n : kLineElementChars;
    std::memcpy(chars_, chars, count_);
    full_ = true;
    changed_.notify_all();
    changed_.wait(g, [this] { return !full_ || !open_; });
}

bool Mailbox::take(ULONG ms, std::uint8_t* chars, std::size_t& n) {
    std::unique_lock g(lock_);
    if (!changed_.wait_for(g, std::chrono::milliseconds(ms), [this] { return full_; }))
        return false;
    n = count_;
    std::memcpy(chars, chars_, count_);
    full_ = false;
    g.unlock();
    changed_.notify_all();
    return true;
}

}  // namespace twy
