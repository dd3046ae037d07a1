// Reader and writer of the engine's metafile fields (see metafile_format.h).
#include "platform/graphics/metafile_format.h"

#include <cstring>

#include "platform/graphics/bytes.h"

namespace gfx {
namespace {

constexpr BYTE kBeginDocument[3] = {0xD3, 0xA8, 0xA8};
constexpr BYTE kOrders[3] = {0xD3, 0xEE, 0xBB};
constexpr BYTE kEndDocument[3] = {0xD3, 0xA9, 0xA8};
constexpr BYTE kTag[5] = {'T', 'S', 'G', 'E', 1};
constexpr size_t kFieldHeader = 8;
// With the 8-byte header a full field is 32008 bytes, which fits the 16-bit length.
constexpr size_t kMaxFieldData = 32000;

// The length written includes the header, so n must stay below 65528. The caller's sequence starts
// at 0, goes up by one per field and is written modulo 65536.
void field(ByteWriter& w, const BYTE* type, const BYTE* data, size_t n, ULONG& sequence) {
    w.be16(static_cast<ULONG>(kFieldHeader + n));
    w.raw(type, 3);
    w.u8(0);
    w.be16(sequence++ & 0xFFFF);
    w.raw(data, n);
}

// Gives exactly 8 bytes: JOB gets five blanks, and a longer name loses everything after its eighth
// character.
std::vector<BYTE> paddedName(const std::string& name) {
    std::vector<BYTE> n(8, ' ');
    for (size_t i = 0; i < name.size() && i < 8; ++i) n[i] = static_cast<BYTE>(name[i]);
    return n;
}

}  // namespace

std::vector<BYTE> encodeMetafile(const std::string& name, const std::vector<Order>& orders) {
    ByteWriter w;
    ULONG sequence = 0;
    std::vector<BYTE> begin = paddedName(name);
    begin.insert(begin.end(), kTag, kTag + sizeof kTag);
    field(w, kBeginDocument, begin.data(), begin.size(), sequence);
    ByteWriter stream;
    for (const Order& o : orders) {
        stream.u8(o.opcode);
        stream.le32(static_cast<ULONG>(o.payload.size()));
        stream.raw(o.payload.data(), o.payload.size());
    }
    const std::vector<BYTE>& s = stream.bytes();
    // The stream is cut purely by size, so an order may straddle two fields: 70000 bytes become
    // fields of 32000, 32000 and 6000. With no orders, no such field is written.
    for (size_t off = 0; off < s.size(); off += kMaxFieldData)
        field(w, kOrders, s.data() + off, std::min(kMaxFieldData, s.size() - off), sequence);
    const std::vector<BYTE> end = paddedName(name);
    field(w, kEndDocument, end.data(), end.size(), sequence);
    return std::move(w.bytes());
}

bool decodeMetafile(const BYTE* data, size_t size, std::string* name, std::vector<Order>* orders) {
    ByteReader r(data, size);
    std::vector<BYTE> stream;
    bool begun = false, ended = false;
    while (r.remaining() > 0) {
        if (ended) return false;  // nothing may follow the end of the document
        const size_t length = r.be16();
        const BYTE* type = r.bytes(3);
        // The flag and the sequence number are read only to step over them; their values are not
        // checked.
        r.u8();
        r.be16();
        // A length below the header size would make the subtraction on the next line wrap.
        if (!r.ok() || length < kFieldHeader) return false;
        const BYTE* body = r.bytes(length - kFieldHeader);
        if (!r.ok()) return false;
        const size_t n = length - kFieldHeader;
        if (!begun) {
            // The size test comes first, so the comparison with the tag never reads beyond the
            // body.
            if (std::memcmp(type, kBeginDocument, 3) != 0 || n != 8 + sizeof kTag ||
                std::memcmp(body + 8, kTag, sizeof kTag) != 0)
                return false;
            if (name) {
                // Removes the padding that paddedName added; blanks at the end of the original
                // name go with it. The name is set here even if a later field makes the call fail.
                name->assign(reinterpret_cast<const char*>(body), 8);
                while (!name->empty() && name->back() == ' ') name->pop_back();
            }
            begun = true;
        } else if (std::memcmp(type, kOrders, 3) == 0) {
            // Orders can only be parsed once all the pieces are joined, hence the second loop
            // after this one.
            stream.insert(stream.end(), body, body + n);
        } else if (std::memcmp(type, kEndDocument, 3) == 0) {
            ended = true;
        } else {
            return false;
        }
    }
    // Both ends are required, so empty or truncated data fail.
    if (!begun || !ended) return false;
    ByteReader s(stream.data(), stream.size());
    std::vector<Order> out;
    while (s.remaining() > 0) {
        Order o;
        o.opcode = s.u8();
        const ULONG n = s.le32();
        const BYTE* p = s.bytes(n);
        // Checks only the opcode range and the framing. Whether a payload suits its opcode is left
        // to runOrder.
        if (!s.ok() || o.opcode < MFO_SETCOLOR || o.opcode > MFO_BITBLT) return false;
        o.payload.assign(p, p + n);
        out.push_back(std::move(o));
    }
    // Assigned only after full success, so the caller's orders stay unchanged on failure.
    if (orders) *orders = std::move(out);
    return true;
}

}  // namespace gfx
