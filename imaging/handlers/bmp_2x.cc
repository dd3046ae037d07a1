// Bitmap formats 2.0 and Windows 3.0: files with the long information
// header (16 to 64 bytes read; 40 in Windows 3.0 files), single or in
// bitmap arrays, uncompressed or run-length encoded (8-bit, 4-bit and
// 24-bit forms, rle.h). Both table entries share recognition and load, so
// automatic recognition reports such files as 2.0. The saver writes the
// version 2 form: a 16-byte header, 4-byte colour entries, uncompressed bits.
//
// Departures from common practice and from the format's first readers:
// files smaller than the 92 bytes recognition reads (a one-pel bitmap) are
// recognised from the 30 bytes that matter; a header that gives the colours
// used reads only those entries (the rest are black), so small files whose
// table is short load; a negative height (the bits stored from the top
// line down) is read as such when uncompressed; the saver's file header
// carries the file's true size (30 + 4 x colours + bits).
#include <vector>

#include "imaging/handlers/bmp_file.h"
#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/handlers/scanlines.h"
#include "imaging/shared/bitmap_headers.h"

namespace {

constexpr ULONG kLongFixBytes = 16;                               // the header written
constexpr ULONG kLeastHeader = kFileHeaderBytes + kLongFixBytes;  // 30: fields read
constexpr ULONG kLoadHeader = kFileHeaderBytes + 64;              // 78

}  // namespace

BOOL Bmp20Recognize(HFORMAT, HFILE file) {
    FileReader in(file);
    BYTE head[kLongEntryBytes] = {};
    const std::size_t got = in.readSome(head, sizeof head);
    if (got >= kLeastHeader && Le16(head) == kTypeBitmap) {
        const BitmapHeaders h = ParseLong(head, static_cast<ULONG>(got), 0);
        return h.infoSize >= kLongFixBytes && Usable(h);
    }
    if (got < 2 || Le16(head) != kTypeArray) return FALSE;
    std::uint64_t at;
    return SearchArray(in, true, head, &at);
}

HBITMAP Bmp20Load(HFORMAT format, HFILE file, PVOID) {
    FileReader in(file);
    BYTE head[kLongEntryBytes] = {};
    const std::size_t got = in.readSome(head, kLoadHeader);
    if (got < kLeastHeader) return NoBitmap(format, FMTERR_READ);
    BitmapHeaders h;
    if (Le16(head) == kTypeArray) {
        std::uint64_t at;
        if (!SearchArray(in, true, head, &at)) return NoBitmap(format, FMTERR_READ);
        h = ParseLong(head + kArrayHeaderBytes, kLongEntryBytes - kArrayHeaderBytes,
                      at + kArrayHeaderBytes);
    } else {
        h = ParseLong(head, static_cast<ULONG>(got), 0);
        if (got < kFileHeaderBytes + std::min<ULONG>(h.infoSize, 64))
            return NoBitmap(format, FMTERR_READ);
    }
    if (h.infoSize < kLongFixBytes) return NoBitmap(format, FMTERR_BITMAPFORMAT);
    return LoadBitmapFile(format, in, h, FMTERR_DEVICECONTEXT);
}

BOOL Bmp20Save(HFORMAT format, HFILE file, PVOID, HBITMAP bitmap) {
    ULONG cx, cy;
    USHORT bits;
    if (!QueryBitmap(bitmap, &cx, &cy, &bits)) return Fail(format, FMTERR_BITMAPFORMAT);
    if (!ValidBitCount(bits)) return Fail(format, FMTERR_COLORS);
    const ULONG colors = ColorCount(bits);
    const std::uint64_t imageBytes = std::uint64_t{BitmapLineBytes(bits, cx)} * cy;
    const ULONG headers = kLeastHeader + 4 * colors;
    if (imageBytes > 0xFFFF0000u - headers) return Fail(format, FMTERR_BITMAPFORMAT);

    MemorySpace space;
    if (!space.open(format, cx, cy)) return FALSE;
    if (!space.select(bitmap)) return Fail(format, FMTERR_PRESSPACE);

    BYTE header[kLeastHeader];
    PutLe16(header, kTypeBitmap);
    PutLe32(header + 2, headers + static_cast<ULONG>(imageBytes));
    PutLe32(header + 6, 0);  // hot spots
    PutLe32(header + 10, headers);
    PutLe32(header + 14, kLongFixBytes);
    PutLe32(header + 18, cx);
    PutLe32(header + 22, cy);
    PutLe16(header + 26, 1);
    PutLe16(header + 28, bits);
    FileWriter out(file);
    if (!out.write(header, sizeof header)) return Fail(format, FMTERR_WRITE);

    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, bits);
    if (GpiQueryBitmapBits(space.ps(), 0, 1, nullptr, info.get()) < 0)
        return Fail(format, FMTERR_QUERYBITS);
    if (colors > 0) {
        std::vector<BYTE> table(4 * colors);
        for (ULONG i = 0; i < colors; ++i) {
            table[4 * i] = info->argbColor[i].bBlue;
            table[4 * i + 1] = info->argbColor[i].bGreen;
            table[4 * i + 2] = info->argbColor[i].bRed;
        }
        if (!out.write(table)) return Fail(format, FMTERR_WRITE);
    }
    return WriteLines(format, out, space.ps(), info.get(), cy, false);
}
