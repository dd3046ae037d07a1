/*
 * Builds line elements and converts them to and from the fixed block that crosses the queues: four
 * 16-bit fields, then the payload at offset 8. The type decides how the payload is read, as
 * characters, port settings or a handler number, so each builder and its reader must agree on the
 * offsets.
 */
#include "terminal/shared/line_element.h"

#include <cstring>

#include "terminal/shared/bytes.h"

namespace twy {

void WriteLineElement(std::uint8_t* block, const LineElement& e) {
    PutLe16(block, 0, e.type);
    PutLe16(block, 2, e.count);
    PutLe16(block, 4, e.more ? 1 : 0);
    PutLe16(block, 6, e.commError);
    // The whole payload is copied whatever count says, because port settings travel without
    // setting count.
    std::memcpy(block + 8, e.payload, kLineElementChars);
}

LineElement ReadLineElement(const std::uint8_t* block) {
    LineElement e;
    e.type = GetLe16(block, 0);
    e.count = GetLe16(block, 2);
    e.more = GetLe16(block, 4) == 1;
    e.commError = GetLe16(block, 6);
    std::memcpy(e.payload, block + 8, kLineElementChars);
    return e;
}

LineElement CharsElement(std::uint16_t type, const char* chars, std::size_t n,
                         std::uint16_t commError) {
    LineElement e;
    e.type = type;
    // Characters beyond the payload's size are dropped without a sign, so longer text must be
    // split by the caller.
    if (n > kLineElementChars) n = kLineElementChars;
    e.count = static_cast<std::uint16_t>(n);
    e.commError = commError;
    std::memcpy(e.payload, chars, n);
    return e;
}

LineElement OpenPortElement(const PortSettings& s) {
    LineElement e;
    e.type = LINE_OPEN_PORT;
    PutLe16(e.payload, 0, s.speed);
    e.payload[2] = s.dataBits;
    e.payload[3] = s.parity;
    e.payload[4] = s.stopBits;
    e.payload[5] = static_cast<std::uint8_t>(s.portDigit);
    PutLe16(e.payload, 6, s.readerPause);
    return e;
}

// Mirrors OpenPortElement and does not check the type; the settings take payload bytes 0 to 7.
PortSettings ReadPortSettings(const LineElement& e) {
    PortSettings s;
    s.speed = GetLe16(e.payload, 0);
    s.dataBits = e.payload[2];
    s.parity = e.payload[3];
    s.stopBits = e.payload[4];
    s.portDigit = static_cast<char>(e.payload[5]);
    s.readerPause = GetLe16(e.payload, 6);
    return s;
}

LineElement PushHandlerElement(std::uint32_t handler) {
    LineElement e;
    e.type = LINE_PUSH_HANDLER;
    // Not a byte length: the handler number fills four bytes, 110 being stored as 6E 00 00 00.
    e.count = 2;
    PutLe32(e.payload, 0, handler);
    return e;
}

std::uint32_t PushedHandler(const LineElement& e) {
    return GetLe32(e.payload, 0);
}

LineElement PopHandlerElement() {
    LineElement e;
    e.type = LINE_POP_HANDLER;
    e.count = 1;
    return e;
}

LineElement ControlElement(std::uint16_t type) {
    LineElement e;
    e.type = type;
    return e;
}

}  // namespace twy
