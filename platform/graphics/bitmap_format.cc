// Readers and writers of the bitmap header byte forms (see bitmap_format.h).
#include "platform/graphics/bitmap_format.h"

#include "platform/graphics/bytes.h"

using gfx::ByteReader;
using gfx::ByteWriter;

namespace {

// Turns the file header and both information header forms into in-memory structs and back. The
// readers fetch fields in file order from a byte cursor and report short or invalid data through
// their result. The writers build the bytes in a local buffer and append them to the caller's
// vector at the end. Reader and writers get the table length from BmpColorEntries, so the same
// rule sizes the table in both directions.
bool validBits(ULONG bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24;
}

}  // namespace

bool BmpReadFileHeader(const BYTE* data, size_t size, BITMAPFILEHEADER* header) {
    ByteReader r(data, size);
    header->usType = r.le16();
    header->cbSize = r.le32();
    header->xHotspot = static_cast<SHORT>(r.le16());
    header->yHotspot = static_cast<SHORT>(r.le16());
    header->offBits = r.le32();
    return r.ok();
}

void BmpWriteFileHeader(const BITMAPFILEHEADER& header, std::vector<BYTE>* out) {
    ByteWriter w;
    w.le16(header.usType);
    w.le32(header.cbSize);
    w.le16(static_cast<USHORT>(header.xHotspot));
    w.le16(static_cast<USHORT>(header.yHotspot));
    w.le32(header.offBits);
    out->insert(out->end(), w.bytes().begin(), w.bytes().end());
}

ULONG BmpColorEntries(const BITMAPINFO2& info) {
    // No table for 24 bits or an unsupported count. At 4 bits, cclrUsed 10 gives 10 entries, while
    // 0 or 300 gives the full 16.
    if (info.cBitCount >= 24 || !validBits(info.cBitCount)) return 0;
    const ULONG full = 1u << info.cBitCount;
    return info.cclrUsed && info.cclrUsed < full ? info.cclrUsed : full;
}

size_t BmpReadInfo(const BYTE* data, size_t size, BITMAPINFO2* info) {
    ByteReader r(data, size);
    *info = BITMAPINFO2{};
    const ULONG cbFix = r.le32();
    if (!r.ok()) return 0;
    if (cbFix == 12) {
        info->cx = r.le16();
        info->cy = r.le16();
        info->cPlanes = r.le16();
        info->cBitCount = r.le16();
    } else if (cbFix >= 16 && cbFix <= 64) {
        info->cx = r.le32();
        info->cy = r.le32();
        info->cPlanes = r.le16();
        info->cBitCount = r.le16();
        ULONG* optional[] = {&info->ulCompression, &info->cbImage,  &info->cxResolution,
                             &info->cyResolution,  &info->cclrUsed, &info->cclrImportant};
        size_t used = 16;
        for (ULONG* field : optional) {
            // Takes only fields that fit whole in cbFix. With cbFix 36 the loop stops after
            // cclrUsed; with 64 it reads all six and the skip below passes the remaining 24 bytes,
            // leaving the later fields 0.
            if (used + 4 > cbFix) break;
            *field = r.le32();
            used += 4;
        }
        r.skip(cbFix - used);
    } else {
        return 0;
    }
    info->cbFix = cbFix;
    if (!r.ok() || info->cPlanes != 1 || !validBits(info->cBitCount)) return 0;
    if (cbFix == 12) info->cclrUsed = 0;
    // At most 256 entries, since the bit count was checked above, so the loop stays inside
    // argbColor.
    const ULONG entries = BmpColorEntries(*info);
    for (ULONG i = 0; i < entries; ++i) {
        info->argbColor[i].bBlue = r.u8();
        info->argbColor[i].bGreen = r.u8();
        info->argbColor[i].bRed = r.u8();
        info->argbColor[i].fcOptions = cbFix == 12 ? 0 : r.u8();
    }
    if (!r.ok()) return 0;
    // Makes the count explicit even if the header held 0: an 8-bit header without a count leaves
    // here with 256.
    info->cclrUsed = entries;
    return r.offset();
}

void BmpWriteInfo12(const BITMAPINFO2& info, std::vector<BYTE>* out) {
    ByteWriter w;
    w.le32(12);
    w.le16(info.cx & 0xFFFF);
    w.le16(info.cy & 0xFFFF);
    w.le16(1);
    w.le16(info.cBitCount);
    BITMAPINFO2 full = info;
    // The short header has no field for a count, so the full 2^cBitCount entries must follow,
    // whatever cclrUsed says.
    full.cclrUsed = 0;
    const ULONG entries = BmpColorEntries(full);
    for (ULONG i = 0; i < entries; ++i) {
        w.u8(info.argbColor[i].bBlue);
        w.u8(info.argbColor[i].bGreen);
        w.u8(info.argbColor[i].bRed);
    }
    out->insert(out->end(), w.bytes().begin(), w.bytes().end());
}

bool BmpWriteInfo2(const BITMAPINFO2& info, ULONG cbFix, std::vector<BYTE>* out) {
    // Rejected sizes return before anything is appended. A multiple of 4 lets the 4-byte fields
    // end exactly at cbFix.
    if (cbFix < 16 || cbFix > 64 || cbFix % 4) return false;
    ByteWriter w;
    w.le32(cbFix);
    w.le32(info.cx);
    w.le32(info.cy);
    w.le16(1);
    w.le16(info.cBitCount);
    const ULONG optional[] = {info.ulCompression, info.cbImage,  info.cxResolution,
                              info.cyResolution,  info.cclrUsed, info.cclrImportant};
    size_t used = 16;
    for (ULONG v : optional) {
        if (used + 4 > cbFix) break;
        w.le32(v);
        used += 4;
    }
    // Pads a header longer than 40 bytes with zeros; fields from usUnits on are not carried over.
    while (used < cbFix) {
        w.u8(0);
        ++used;
    }
    BITMAPINFO2 counted = info;
    // cclrUsed occupies bytes 32 to 35, so a header of 32 bytes leaves it out and must be followed
    // by the full table.
    if (cbFix < 36) counted.cclrUsed = 0;  // the header cannot say fewer entries
    const ULONG entries = BmpColorEntries(counted);
    for (ULONG i = 0; i < entries; ++i) {
        w.u8(info.argbColor[i].bBlue);
        w.u8(info.argbColor[i].bGreen);
        w.u8(info.argbColor[i].bRed);
        w.u8(0);
    }
    out->insert(out->end(), w.bytes().begin(), w.bytes().end());
    return true;
}
