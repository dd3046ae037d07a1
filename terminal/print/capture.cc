/*
 * Collects received characters in a heap buffer whose existence is the on/off state: start()
 * allocates it, copy() appends while it exists, and stop() hands over the text and frees it, all
 * under one lock.
 */
#include "terminal/print/capture.h"

#include <cstring>

#include "platform/kernel/tones.h"

namespace twy {

void Capture::start() {
    std::lock_guard g(lock_);
    buffer_ = std::make_unique<char[]>(kSize);
    offset_ = 0;
}

bool Capture::on() const {
    std::lock_guard g(lock_);
    return buffer_ != nullptr;
}

void Capture::copy(const char* chars, std::size_t n) {
    bool wrapped = false;
    {
        std::lock_guard g(lock_);
        if (!buffer_) return;
        while (n > 0) {  // elements hold up to 8 characters; any count works
            // The offset is at most 65,527 here, so at least 8 bytes are free and each pass makes
            // progress.
            const std::size_t part = std::min(n, kSize - 1 - offset_);
            std::memcpy(buffer_.get() + offset_, chars, part);
            offset_ += part;
            chars += part;
            n -= part;
            if (offset_ > kWrapAfter) {
                offset_ = 0;
                wrapped = true;
            }
        }
    }
    // Sounded after the lock is released, so stop() need not wait for the tone.
    if (wrapped) DosBeep(3000, 300);
}

std::string Capture::stop() {
    std::lock_guard g(lock_);
    if (!buffer_) return {};
    std::string text(buffer_.get(), offset_);
    buffer_.reset();
    offset_ = 0;
    return text;
}

}  // namespace twy
