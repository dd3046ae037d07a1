// The 56-byte font attributes record, little-endian, field by field.
#include <cstring>

#include "platform/window/fontdlg.h"

namespace {

void put16(BYTE* p, USHORT v) {
    // Together with the shift below this puts the low byte first: 0x0102 is stored as 02 01 on a
    // host of either byte order.
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void put32(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
USHORT get16(const BYTE* p) {
    return static_cast<USHORT>(p[0] | (p[1] << 8));
}
ULONG get32(const BYTE* p) {
    // Bytes are widened to ULONG before the shift; as a signed int, a byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) |
           (static_cast<ULONG>(p[2]) << 16) | (static_cast<ULONG>(p[3]) << 24);
}

}  // namespace

void FattrsWrite(const FATTRS& f, BYTE out[FATTRS_SIZE]) {
    // Clearing the record first pads the name field with zeros and supplies its terminator.
    std::memset(out, 0, FATTRS_SIZE);
    // The length goes out as the caller set it; FattrsRead refuses a record where it is not 56.
    put16(out + 0, f.usRecordLength);
    put16(out + 2, f.fsSelection);
    put32(out + 4, static_cast<ULONG>(f.lMatch));
    std::size_t n = strnlen(f.szFacename, sizeof f.szFacename);
    // A name that fills all 32 bytes is cut to 31, so byte 39 of the record stays zero.
    if (n == sizeof f.szFacename) n = sizeof f.szFacename - 1;
    std::memcpy(out + 8, f.szFacename, n);
    put16(out + 40, f.idRegistry);
    put16(out + 42, f.usCodePage);
    put32(out + 44, static_cast<ULONG>(f.lMaxBaselineExt));
    put32(out + 48, static_cast<ULONG>(f.lAveCharWidth));
    put16(out + 52, f.fsType);
    put16(out + 54, f.fsFontUse);
}

BOOL FattrsRead(const BYTE* data, std::size_t size, FATTRS* f) {
    // The size is tested before get16 touches the data, so a short buffer is not read.
    if (data == nullptr || f == nullptr || size != FATTRS_SIZE || get16(data) != FATTRS_SIZE)
        return FALSE;
    FATTRS r;
    r.usRecordLength = get16(data + 0);
    r.fsSelection = get16(data + 2);
    r.lMatch = static_cast<LONG>(get32(data + 4));
    std::memcpy(r.szFacename, data + 8, sizeof r.szFacename);
    r.szFacename[sizeof r.szFacename - 1] = 0;
    r.idRegistry = get16(data + 40);
    r.usCodePage = get16(data + 42);
    r.lMaxBaselineExt = static_cast<LONG>(get32(data + 44));
    r.lAveCharWidth = static_cast<LONG>(get32(data + 48));
    r.fsType = get16(data + 52);
    r.fsFontUse = get16(data + 54);
    *f = r;
    return TRUE;
}
