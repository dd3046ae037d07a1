/*
 * Turns the headers of a bitmap file into one BitmapHeaders record and loads a bitmap from it.
 * ParseShort and ParseLong fill the record from raw bytes; for a bitmap array, SearchArray first
 * picks an entry, and its caller parses that entry's bytes with the offset it returns.
 * LoadBitmapFile then works from the record alone: it checks the fields, reads the colour table,
 * creates the bitmap and fills it from plain or run-length data. The record's offsets count from
 * the start of the file, so each step seeks before it reads.
 */
#include "imaging/handlers/bmp_file.h"

#include <memory>
#include <new>

#include "imaging/handlers/handler.h"
#include "imaging/handlers/rle.h"
#include "imaging/handlers/scanlines.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/window/window.h"

namespace {

constexpr std::uint64_t kNone = ~std::uint64_t{0};
// Longer chains than this are taken to be cycles: the search stops there.
constexpr int kMaxArrayEntries = 1024;

}  // namespace

bool ValidBitCount(ULONG bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24;
}

ULONG ColorCount(ULONG bits) {
    return bits >= 24 ? 0 : 1u << bits;
}

// Only the colour table depends on at, the file offset of this file header; imageOffset is already
// absolute. In the first entry of an array at is 14, so the table starts at 14 + 14 + 12 = 40,
// right behind the entry.
BitmapHeaders ParseShort(const BYTE* header, std::uint64_t at) {
    BitmapHeaders h;
    h.imageOffset = Le32(header + 10);
    h.infoSize = Le32(header + 14);
    h.cx = Le16(header + 18);
    h.cy = Le16(header + 20);
    h.planes = Le16(header + 22);
    h.bitCount = Le16(header + 24);
    h.colorTable = at + kFileHeaderBytes + h.infoSize;
    return h;
}

BitmapHeaders ParseLong(const BYTE* header, ULONG size, std::uint64_t at) {
    BitmapHeaders h;
    h.shortForm = false;
    h.imageOffset = Le32(header + 10);
    h.infoSize = Le32(header + 14);
    h.cx = Le32(header + 18);
    const LONG cy = static_cast<LONG>(Le32(header + 22));
    h.topDown = cy < 0;
    // Negated as unsigned, because the most negative height has no positive LONG. A stored
    // 0xFFFFFFFB is -5 and gives 5 lines, top line first.
    h.cy = h.topDown ? 0u - static_cast<ULONG>(cy) : static_cast<ULONG>(cy);
    h.planes = Le16(header + 26);
    h.bitCount = Le16(header + 28);
    // A field counts only if the header claims to reach it and the bytes were really read.
    // Compression ends at byte 30 + 4 = 34; colorsUsed ends at 46 + 4 = 50, which is 36 bytes into
    // the information header.
    if (h.infoSize > 16 && size >= 34) h.compression = Le32(header + 30);
    if (h.infoSize >= 36 && size >= 50) h.colorsUsed = Le32(header + 46);
    h.colorTable = at + kFileHeaderBytes + h.infoSize;
    return h;
}

bool Usable(const BitmapHeaders& h) {
    return h.planes == 1 && ValidBitCount(h.bitCount);
}

void ScreenSize(LONG* cx, LONG* cy) {
    *cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    *cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
}

bool SearchArray(FileReader& in, bool longForm, BYTE* entry, std::uint64_t* at) {
    const std::size_t want = longForm ? kLongEntryBytes : kShortEntryBytes;
    // A long entry may be cut short by the end of the file: 14 + 14 + 16 = 44 bytes are enough,
    // and leave ParseLong the 30 it needs after the array header.
    const std::size_t least = longForm ? kArrayHeaderBytes + kFileHeaderBytes + 16 : want;
    LONG screenX, screenY;
    ScreenSize(&screenX, &screenY);
    std::uint64_t exact = kNone, independent = kNone, any = kNone, position = 0;
    for (int n = 0; n < kMaxArrayEntries; ++n) {
        BYTE buffer[kLongEntryBytes] = {};
        // A broken link fails the whole search, even when an earlier entry was usable.
        if (!in.seek(position)) return false;
        const std::size_t got = in.readSome(buffer, want);
        if (got < least || Le16(buffer) != kTypeArray) return false;
        const ULONG infoSize = Le32(buffer + 28);
        if (longForm ? infoSize < 16 : infoSize != kShortInfoBytes) return false;
        // Offset 0 will do here, since this record only serves the Usable test and its colour
        // table offset is dropped.
        const BitmapHeaders h = longForm ? ParseLong(buffer + 14, static_cast<ULONG>(got - 14), 0)
                                         : ParseShort(buffer + 14, 0);
        if (Usable(h)) {
            const LONG displayX = Le16(buffer + 10), displayY = Le16(buffer + 12);
            if (displayX == screenX && displayY == screenY && exact == kNone)
                exact = position;
            else if (displayX == 0 && displayY == 0 && independent == kNone)
                independent = position;
            else if (any == kNone)
                any = position;
        }
        const ULONG next = Le32(buffer + 6);
        if (next == 0) break;
        position = next;
    }
    // The whole chain is walked before choosing, so an exact match late in the file still wins
    // over an earlier entry of another size.
    const std::uint64_t chosen = exact != kNone ? exact : independent != kNone ? independent : any;
    if (chosen == kNone || !in.seek(chosen)) return false;
    // Cleared first because a short entry fills only 40 of the 92 bytes, and a long one at the end
    // of the file may also stop early.
    std::fill(entry, entry + kLongEntryBytes, BYTE{0});
    if (in.readSome(entry, want) < least) return false;
    *at = chosen;
    return true;
}

HBITMAP LoadBitmapFile(HFORMAT format, FileReader& in, const BitmapHeaders& h, USHORT noPs) {
    if (!Usable(h)) return NoBitmap(format, FMTERR_BITMAPFORMAT);
    const bool compressed = !h.shortForm && h.infoSize > 16 && h.compression != 0;
    if (compressed && RleBitCount(h.compression) != h.bitCount)
        return NoBitmap(format, FMTERR_COMPRESSION);
    if (compressed && h.topDown) return NoBitmap(format, FMTERR_BITMAPFORMAT);

    const ULONG colors = ColorCount(h.bitCount);
    // A count of 0, or one not below the full table, means the full table. An 8-bit file with
    // colorsUsed 16 reads 16 entries, one with 300 reads 256, so the read never exceeds the table
    // buffer.
    const ULONG stored = h.colorsUsed != 0 && h.colorsUsed < colors ? h.colorsUsed : colors;
    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(h.cx, h.cy, h.bitCount);
    if (colors > 0) {
        const ULONG entryBytes = h.shortForm ? 3 : 4;
        BYTE table[4 * BITMAP_MAX_COLORS];
        if (!in.seek(h.colorTable) || !in.read(table, std::size_t{entryBytes} * stored))
            return NoBitmap(format, FMTERR_READ);
        for (ULONG i = 0; i < stored; ++i) {
            const BYTE* e = table + i * entryBytes;
            info->argbColor[i] = RGB2{e[0], e[1], e[2], 0};
        }
    }

    // Checked before the bitmap is created, so a header asking for a huge size is refused without
    // allocating its pels.
    if (!LoadSizeAllowed(h.cx, h.cy)) return NoBitmap(format, FMTERR_CREATEBITMAP);
    // Computed in 64 bits so that large dimensions do not wrap and slip past the comparison with
    // the file size. Run-length data has no size known in advance and skips that test.
    const std::uint64_t imageBytes = std::uint64_t{BitmapLineBytes(h.bitCount, h.cx)} * h.cy;
    if (!compressed && std::uint64_t{h.imageOffset} + imageBytes > in.size())
        return NoBitmap(format, FMTERR_READ);  // the bits cannot all be there
    if (!in.seek(h.imageOffset)) return NoBitmap(format, FMTERR_READ);

    OwnedBitmap bitmap;  // declared first: deleted after the space let go of it
    MemorySpace space;
    if (!space.open(format, h.cx, h.cy, noPs)) return NULLHANDLE;
    BITMAPINFOHEADER2 header = PxlBitmapHeader(h.cx, h.cy, h.bitCount);
    bitmap.reset(GpiCreateBitmap(space.ps(), &header, 0, nullptr, info.get()));
    if (bitmap.get() == NULLHANDLE || !space.select(bitmap.get()))
        return NoBitmap(format, FMTERR_CREATEBITMAP);

    if (!compressed) {
        if (!ReadLines(format, in, space.ps(), *info, h.cy, h.topDown)) return NULLHANDLE;
    } else {
        // The length of the encoded data is not taken from the headers: everything from the image
        // offset to the end of the file goes to the decoder.
        const std::uint64_t left = in.size() - in.tell();
        std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[left]);
        if (data == nullptr) return NoBitmap(format, FMTERR_MEMORY);
        const std::size_t got = in.readSome(data.get(), left);
        if (in.failed()) return NoBitmap(format, FMTERR_READ);
        const HPS ps = space.ps();
        const BITMAPINFO2& described = *info;
        if (!DecodeRle(data.get(), got, h.compression, h.cx, h.cy,
                       [ps, &described](ULONG y, const BYTE* line) {
                           return GpiSetBitmapBits(ps, static_cast<LONG>(y), 1, line, &described) ==
                                  1;
                       }))
            return NoBitmap(format, FMTERR_SETBITS);
    }
    // The bitmap leaves the memory space before ownership passes to the caller, who would
    // otherwise receive one still selected there.
    space.select(NULLHANDLE);
    return bitmap.release();
}
