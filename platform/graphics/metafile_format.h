// The engine's metafile byte form: structured fields, each
//   length (2 bytes, big-endian, counting the whole field) | type (3) | flag (1) | sequence (2) |
//   data
// in this order:
//   D3 A8 A8  begin document: 8-byte name (blank padded), engine tag "TSGE", version 1
//   D3 EE BB  drawing orders, any number of fields; their data concatenated form
//             the order stream
//   D3 A9 A8  end document: the same 8-byte name
// An order is opcode (1 byte) | payload length (4 bytes, LE) | payload (LE fields).
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace gfx {

enum MetafileOrder : BYTE {
    MFO_SETCOLOR = 1,       // LONG
    MFO_SETBACKCOLOR = 2,   // LONG
    MFO_SETMIX = 3,         // LONG
    MFO_SETBACKMIX = 4,     // LONG
    MFO_SETLINETYPE = 5,    // LONG
    MFO_COLORTABLE = 6,     // options, format, start, count, count LONGs
    MFO_MOVE = 7,           // point
    MFO_LINE = 8,           // point
    MFO_BOX = 9,            // control, corner, hRound, vRound
    MFO_SETPEL = 10,        // point
    MFO_CHARSTRINGAT = 11,  // point, count, bytes
    MFO_SETFONT = 12,       // point size, name length (16 bits), name
    MFO_ERASE = 13,         // -
    MFO_BITBLT = 14,        // count, count points, rop, options, bitmap (cx, cy, bits, table, pels)
};

struct Order {
    BYTE opcode;
    std::vector<BYTE> payload;
};

/// The structured fields of a recording named name.
std::vector<BYTE> encodeMetafile(const std::string& name, const std::vector<Order>& orders);
/// Parses and checks a metafile; false for anything this engine did not write.
bool decodeMetafile(const BYTE* data, size_t size, std::string* name, std::vector<Order>* orders);

}  // namespace gfx
