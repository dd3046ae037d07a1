// Xmodem over the raw line: 128-byte blocks with an 8-bit sum or a CRC-16,
// and 1024-byte blocks ("1K", header STX) with CRC-16. A block is the header,
// its number (the first is 1) and 255 - number, the data (the last block
// padded with zero bytes), then the sum or the CRC, high byte first.
//
// The receiver asks for CRC with "C" (ten times, 3 s apart), then for sums
// with NAK; the sender takes the receiver's first character as the choice.
// Both sides give up with the abort sequence (six CAN, six backspaces).
// Departures from common practice, kept for the peers of this terminal: the
// sender counts whole blocks as bytes transferred, a second handshake
// character within 500 ms fails the send, and a repeated block is drained
// (2 s of quiet) before it is acknowledged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/types.h"
#include "terminal/transfer/transfer_file.h"

namespace twy {

constexpr std::uint8_t XM_SOH = 1, XM_STX = 2, XM_EOT = 4, XM_ACK = 6, XM_NAK = 21, XM_CAN = 24,
                       XM_CRC = 'C';
constexpr char kXmodemAbort[] = "\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b";

/// The time-outs in ms (tests shorten them).
struct XmodemTimings {
    ULONG handshake = 3000;       ///< between the receiver's "C"
    ULONG insideBlock = 1000;     ///< between the characters of a block
    ULONG betweenBlocks = 10000;  ///< waiting for a block, an answer or a NAK handshake
    ULONG afterHandshake = 500;   ///< the sender's quiet time after the handshake character
    ULONG drainQuiet = 2000;      ///< a drain ends after this much quiet
    ULONG drainLimit = 20000;     ///< and after this long at most (a line that never quiets)

    /// Every time-out divided by n (for tests).
    XmodemTimings scaled(ULONG n) const;
};

/// The line as the protocol sees it: reads of one received element and
/// writes of characters, and the status records of the transfer.
class XmodemLine {
  public:
    enum class Read { Data, Timeout, Cancelled };
    virtual ~XmodemLine() = default;
    /// Waits up to timeoutMs for the next element (1 to 8 characters).
    virtual Read read(ULONG timeoutMs, std::uint8_t* chars, std::size_t& n) = 0;
    virtual void send(const std::uint8_t* chars, std::size_t n) = 0;
    /// A status record: kind 'B', 'M', 'Z' or 'C'.
    virtual void status(char kind, std::uint32_t bytes, std::uint16_t code,
                        const std::string& text) = 0;
};

/// Result codes of the status records.
constexpr std::uint16_t XM_CODE_COMPLETE = 22;  ///< the "M" of a success
constexpr std::uint16_t XM_CODE_FAILED = 99;
constexpr std::uint16_t XM_CODE_SEND_FAILED = 23;
constexpr std::uint16_t XM_CODE_RECEIVER_ABORT = 28;

/// Runs one transfer to its end: success ("M" and "Z" after the file was
/// closed) or failure (drain, the abort sequence where due, "C"). The file is
/// closed either way.
void XmodemReceive(XmodemLine& line, TransferFile& file, const XmodemTimings& t);
/// oneK: 1024-byte blocks.
void XmodemSend(XmodemLine& line, TransferFile& file, bool oneK, const XmodemTimings& t);

}  // namespace twy
