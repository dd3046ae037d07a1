// Little-endian fields of the fixed-size blocks that cross the terminal's
// queues and the profile. Callers pass blocks whose size they have checked.
#pragma once
#include <cstddef>
#include <cstdint>

namespace twy {

inline std::uint16_t GetLe16(const std::uint8_t* block, std::size_t offset) {
    return static_cast<std::uint16_t>(block[offset] | block[offset + 1] << 8);
}

inline std::uint32_t GetLe32(const std::uint8_t* block, std::size_t offset) {
    return static_cast<std::uint32_t>(GetLe16(block, offset)) |
           static_cast<std::uint32_t>(GetLe16(block, offset + 2)) << 16;
}

inline void PutLe16(std::uint8_t* block, std::size_t offset, std::uint32_t value) {
    block[offset] = static_cast<std::uint8_t>(value);
    block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(std::uint8_t* block, std::size_t offset, std::uint32_t value) {
    PutLe16(block, offset, value & 0xFFFF);
    PutLe16(block, offset + 2, value >> 16);
}

}  // namespace twy
