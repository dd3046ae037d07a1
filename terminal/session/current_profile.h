// The current profile record: 690 bytes in the shared pool for as long as the
// copy runs. The window thread changes it; the request server and the
// transfers read it; a lock keeps each read whole.
#pragma once
#include <cstdint>
#include <mutex>

#include "terminal/shared/profile_record.h"

namespace twy {

class CurrentProfile {
  public:
    /// block: 690 bytes of the pool.
    explicit CurrentProfile(std::uint8_t* block);
    ProfileRecord get() const;
    void set(const ProfileRecord& record);
    std::uint16_t word(std::size_t offset) const;
    void setWord(std::size_t offset, std::uint16_t value);
    /// The 46-byte reply to a status query.
    void summary(std::uint8_t* out) const;

  private:
    mutable std::mutex lock_;
    ProfileRecord record_;
    std::uint8_t* block_;
};

}  // namespace twy
