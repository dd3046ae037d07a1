/*
 * Computes check values over byte buffers: a plain 8-bit sum, a CRC-16 that can be carried on from
 * call to call, and a CRC-32 done in one call. Both CRCs take a whole byte per step from tables
 * filled at compile time, so no set-up call is needed.
 */
#include "terminal/transfer/checks.h"

#include <array>

namespace twy {
namespace {

// Entry i is what eight bit steps leave of byte i placed in the top bits: entry 1 shifts up to
// 0x8000, then becomes 0x1021.
constexpr std::array<std::uint16_t, 256> kCrc16 = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<std::uint16_t>(c & 0x8000 ? c << 1 ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}();

constexpr std::array<std::uint32_t, 256> kCrc32 = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 24;
        for (int b = 0; b < 8; ++b) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
        t[i] = c;
    }
    return t;
}();

}  // namespace

std::uint8_t Checksum8(const std::uint8_t* data, std::size_t n) {
    unsigned sum = 0;
    // The sum may wrap on long data; its low byte stays right, since 256 divides the unsigned
    // range.
    for (std::size_t i = 0; i < n; ++i) sum += data[i];
    return static_cast<std::uint8_t>(sum);
}

std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>(crc << 8 ^ kCrc16[(crc >> 8 ^ byte) & 0xFF]);
}

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) crc = Crc16Byte(crc, data[i]);
    return crc;
}

std::uint32_t Crc32Msb(const std::uint8_t* data, std::size_t n) {
    // Empty data gives 0, the inverse of this start value.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) crc = crc << 8 ^ kCrc32[(crc >> 24 ^ data[i]) & 0xFF];
    return ~crc;
}

}  // namespace twy
