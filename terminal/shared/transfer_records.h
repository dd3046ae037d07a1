// The records of the request and status queues.
//
// Transfer request: 144 bytes and two zero-terminated strings.
//   0 command 'S' 'R' 'C' '?'   1 protocol 'I' 'X'   2 host system 'T' 'V' ' '
//   3 'A' ASCII / 'B' / ' '     4 'C' CRLF / ' '     5 record format (2: up to two
//                                                      characters, zero-padded)
//   7 'A' APPEND / ' '          8 record length, up to 6 digits (not terminated)
//   14 other options (128, zero-terminated)   142 PC path, then the host name
// Profile summary: the first 46 bytes of the profile record, byte 0 = '?'.
// Transfer status (137 bytes):
//   0 kind 'B' 'M' 'C' 'Z'   1 direction   2 protocol   3 bytes so far (4)
//   7 retransmissions or result code (2)   9 text (128, zero-terminated)
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace twy {

constexpr std::size_t kRequestHeadSize = 144;
constexpr std::size_t kRequestOptionsSize = 128;
constexpr std::size_t kProfileSummarySize = 46;
constexpr std::size_t kTransferStatusSize = 137;
constexpr std::size_t kStatusTextSize = 128;

struct TransferRequest {
    char command = '?';
    char protocol = 'I';
    char hostSystem = ' ';
    char ascii = ' ';
    char crlf = ' ';
    std::string recordFormat;  ///< up to 2 characters; empty = not given
    char append = ' ';
    std::string recordLength;  ///< up to 6 digits; empty = not given
    std::string options;       ///< up to 127 characters
    std::string pcPath;
    std::string hostName;

    /// 144 + the lengths of the two strings: the size the block is freed with.
    std::size_t blockSize() const { return kRequestHeadSize + pcPath.size() + hostName.size(); }
};

/// Writes the request into a block of req.blockSize() bytes.
void WriteTransferRequest(std::uint8_t* block, const TransferRequest& req);
/// Reads a request from the available bytes of a block; nothing when the two
/// strings do not end within them.
std::optional<TransferRequest> ReadTransferRequest(const std::uint8_t* block,
                                                   std::size_t available);

/// A cancel request or status query: command and two empty strings.
TransferRequest ControlRequest(char command);

struct TransferStatus {
    char kind = 'M';
    char direction = ' ';
    char protocol = ' ';
    std::uint32_t bytes = 0;
    std::uint16_t code = 0;  ///< retransmissions, or the result code of 'C'
    std::string text;        ///< cut to 127 characters
};

void WriteTransferStatus(std::uint8_t* block, const TransferStatus& s);
TransferStatus ReadTransferStatus(const std::uint8_t* block);

/// The 46-byte reply to a status query from the start of a profile record.
void WriteProfileSummary(std::uint8_t* block, const std::uint8_t* profileRecord);
/// Default host system of a summary (offset 24: 212 Kesh, 213 Ludo).
std::uint16_t SummaryDefaultHost(const std::uint8_t* summary);

}  // namespace twy
