/*
 * Converts transfer requests, status reports and profile summaries between structs and flat queue
 * blocks. Writers fill a block that the caller supplies; readers copy everything out, so a
 * returned struct no longer depends on the block. Requests vary in length and are checked against
 * the available size before a struct is built. The status and summary functions take no length and
 * rely on the caller for a block of the fixed size.
 */
#include "terminal/shared/transfer_records.h"

#include <cstring>

#include "terminal/shared/bytes.h"

namespace twy {
namespace {

// Copies text into a field of size bytes, zero-terminated, the rest zero.
void putText(std::uint8_t* field, std::size_t size, const std::string& text) {
    // At most size - 1 bytes are copied, which leaves a zero from the memset as terminator: 200
    // characters in a 128-byte field become 127.
    const std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

std::string getText(const std::uint8_t* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    // A field filled to its last byte has no zero and is taken whole, as with six digits in the
    // record length.
    const std::size_t n = end ? static_cast<const std::uint8_t*>(end) - field : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

void WriteTransferRequest(std::uint8_t* block, const TransferRequest& req) {
    std::memset(block, 0, kRequestHeadSize);
    block[0] = static_cast<std::uint8_t>(req.command);
    block[1] = static_cast<std::uint8_t>(req.protocol);
    block[2] = static_cast<std::uint8_t>(req.hostSystem);
    block[3] = static_cast<std::uint8_t>(req.ascii);
    block[4] = static_cast<std::uint8_t>(req.crlf);
    // Two characters fill bytes 5 and 6 without a terminator; for shorter text the memset has
    // already padded the field.
    std::memcpy(block + 5, req.recordFormat.data(),
                req.recordFormat.size() < 2 ? req.recordFormat.size() : 2);
    block[7] = static_cast<std::uint8_t>(req.append);
    std::memcpy(block + 8, req.recordLength.data(),
                req.recordLength.size() < 6 ? req.recordLength.size() : 6);
    putText(block + 14, kRequestOptionsSize, req.options);
    std::uint8_t* p = block + 142;
    // The + 1 takes the terminator along. With two empty strings only bytes 142 and 143 are
    // written here, and the block is just the head.
    std::memcpy(p, req.pcPath.c_str(), req.pcPath.size() + 1);
    p += req.pcPath.size() + 1;
    std::memcpy(p, req.hostName.c_str(), req.hostName.size() + 1);
}

std::optional<TransferRequest> ReadTransferRequest(const std::uint8_t* block,
                                                   std::size_t available) {
    // Past this test the fixed fields and at least two string bytes can be read.
    if (available < kRequestHeadSize) return std::nullopt;
    const std::uint8_t* p = block + 142;
    const std::uint8_t* end = block + available;
    const void* pcEnd = std::memchr(p, 0, end - p);
    if (!pcEnd) return std::nullopt;
    const std::uint8_t* host = static_cast<const std::uint8_t*>(pcEnd) + 1;
    // The path's terminator may be the last available byte, which leaves nothing for a host name.
    if (host >= end) return std::nullopt;
    const void* hostEnd = std::memchr(host, 0, end - host);
    if (!hostEnd) return std::nullopt;
    TransferRequest r;
    r.command = static_cast<char>(block[0]);
    r.protocol = static_cast<char>(block[1]);
    r.hostSystem = static_cast<char>(block[2]);
    r.ascii = static_cast<char>(block[3]);
    r.crlf = static_cast<char>(block[4]);
    r.recordFormat = block[5] == ' ' || block[5] == 0 ? std::string() : getText(block + 5, 2);
    r.append = static_cast<char>(block[7]);
    r.recordLength = block[8] == 0 ? std::string() : getText(block + 8, 6);
    r.options = getText(block + 14, kRequestOptionsSize);
    r.pcPath.assign(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(pcEnd) - p);
    r.hostName.assign(reinterpret_cast<const char*>(host),
                      static_cast<const std::uint8_t*>(hostEnd) - host);
    return r;
}

TransferRequest ControlRequest(char command) {
    TransferRequest r;
    r.command = command;
    // Replaces the struct's default 'I', which would name a protocol.
    r.protocol = ' ';
    return r;
}

void WriteTransferStatus(std::uint8_t* block, const TransferStatus& s) {
    block[0] = static_cast<std::uint8_t>(s.kind);
    block[1] = static_cast<std::uint8_t>(s.direction);
    block[2] = static_cast<std::uint8_t>(s.protocol);
    PutLe32(block, 3, s.bytes);
    PutLe16(block, 7, s.code);
    putText(block + 9, kStatusTextSize, s.text);
}

TransferStatus ReadTransferStatus(const std::uint8_t* block) {
    TransferStatus s;
    s.kind = static_cast<char>(block[0]);
    s.direction = static_cast<char>(block[1]);
    s.protocol = static_cast<char>(block[2]);
    s.bytes = GetLe32(block, 3);
    s.code = GetLe16(block, 7);
    s.text = getText(block + 9, kStatusTextSize);
    return s;
}

void WriteProfileSummary(std::uint8_t* block, const std::uint8_t* profileRecord) {
    std::memcpy(block, profileRecord, kProfileSummarySize);
    // Has to follow the copy, which would put the name's first letter back.
    block[0] = '?';
}

std::uint16_t SummaryDefaultHost(const std::uint8_t* summary) {
    return GetLe16(summary, 24);
}

}  // namespace twy
