// The 16-byte line element of the line-in and line-out queues:
//   0 type (2)   2 count or parameter (2)   4 reserved (2): 0, except that a
//   send element of a longer write has 1 when the write goes on in the next
//   element (the queue is the terminal's own)
//   6 communication-error word of received data, else 0 (2)   8 payload (8)
// An open-port element's payload: 8 speed (2), 10 data bits, 11 parity code,
// 12 stop-bits code, 13 port digit '1'..'4', 14 reader pause in ms (2).
// A push element's payload holds the receive-handler index (4).
#pragma once
#include <cstddef>
#include <cstdint>

namespace twy {

constexpr std::size_t kLineElementSize = 16;
constexpr std::size_t kLineElementChars = 8;

// Line-in types.
constexpr std::uint16_t LINE_RECEIVED = 1;
constexpr std::uint16_t LINE_PUSH_HANDLER = 3;
constexpr std::uint16_t LINE_POP_HANDLER = 4;
// Line-out types.
constexpr std::uint16_t LINE_OPEN_PORT = 0;
constexpr std::uint16_t LINE_SEND = 1;
constexpr std::uint16_t LINE_CLOSE_PORT = 2;
constexpr std::uint16_t LINE_HANG_UP = 5;
constexpr std::uint16_t LINE_TEXT_MODE = 6;
constexpr std::uint16_t LINE_BINARY_MODE = 7;

/// Line settings of an open-port element.
struct PortSettings {
    std::uint16_t speed = 2400;      ///< bit/s
    std::uint8_t dataBits = 7;       ///< 7 or 8
    std::uint8_t parity = 2;         ///< 0 none, 1 odd, 2 even
    std::uint8_t stopBits = 0;       ///< 0 one, 2 two
    char portDigit = '1';            ///< '1'..'4'
    std::uint16_t readerPause = 20;  ///< ms between reads
};

struct LineElement {
    std::uint16_t type = 0;
    std::uint16_t count = 0;      ///< characters (1..8) or the parameter
    std::uint16_t commError = 0;  ///< received data only
    bool more = false;            ///< send elements: the write goes on in the next element
    std::uint8_t payload[kLineElementChars] = {};

    /// Characters of a received or send element (count cut to 8).
    std::size_t chars() const { return count < kLineElementChars ? count : kLineElementChars; }
};

void WriteLineElement(std::uint8_t* block, const LineElement& e);
LineElement ReadLineElement(const std::uint8_t* block);

/// Element of type 1 with up to 8 characters (the rest are not taken).
LineElement CharsElement(std::uint16_t type, const char* chars, std::size_t n,
                         std::uint16_t commError = 0);
LineElement OpenPortElement(const PortSettings& s);
PortSettings ReadPortSettings(const LineElement& e);
LineElement PushHandlerElement(std::uint32_t handler);
std::uint32_t PushedHandler(const LineElement& e);
LineElement PopHandlerElement();
/// An element of a type without fields (close, hang up, text and binary mode).
LineElement ControlElement(std::uint16_t type);

}  // namespace twy
