// The check values of the two transfer protocols: Xmodem's 8-bit sum and
// CRC-16 (polynomial 0x1021, initial 0, most significant bit first, no final
// inversion), and the host transfer's CRC-32 (polynomial 0x04C11DB7, initial
// 0xFFFFFFFF, most significant bit first, final inversion).
#pragma once
#include <cstddef>
#include <cstdint>

namespace twy {

std::uint8_t Checksum8(const std::uint8_t* data, std::size_t n);
/// Continues crc over data (start with 0).
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t n);
std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t byte);
/// The whole CRC-32 of data, inverted at the end.
std::uint32_t Crc32Msb(const std::uint8_t* data, std::size_t n);

}  // namespace twy
