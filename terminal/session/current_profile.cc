/*
 * Keeps the profile record twice, as a member that get and word read and as raw bytes in the pool
 * block. Each change copies the whole record to the block under the same lock, so the two agree
 * whenever the lock is free.
 */
#include "terminal/session/current_profile.h"

#include <cstring>

#include "terminal/shared/transfer_records.h"

namespace twy {

CurrentProfile::CurrentProfile(std::uint8_t* block) : block_(block) {
    std::memcpy(block_, record_.data(), kProfileRecordSize);
}

ProfileRecord CurrentProfile::get() const {
    std::lock_guard g(lock_);
    return record_;
}

void CurrentProfile::set(const ProfileRecord& record) {
    std::lock_guard g(lock_);
    record_ = record;
    std::memcpy(block_, record_.data(), kProfileRecordSize);
}

std::uint16_t CurrentProfile::word(std::size_t offset) const {
    std::lock_guard g(lock_);
    return record_.word(offset);
}

void CurrentProfile::setWord(std::size_t offset, std::uint16_t value) {
    std::lock_guard g(lock_);
    record_.setWord(offset, value);
    std::memcpy(block_, record_.data(), kProfileRecordSize);
}

void CurrentProfile::summary(std::uint8_t* out) const {
    std::lock_guard g(lock_);
    // This reads the block, not record_, so it needs the lock as much as the other readers do.
    WriteProfileSummary(out, block_);
}

}  // namespace twy
