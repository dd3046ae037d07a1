// Bitmap formats 1.1 (one bitmap: "BM" file header, 12-byte information
// header, colour table of 3-byte entries, bits from the bottom line up) and
// 1.2 (a bitmap array: one "BA" entry per device form, each with its own
// file and information header and colour table; the bits of all entries
// follow the headers). The savers write the bitmap at the bit count the
// properties choose and let the graphics engine convert the pels.
//
// Departures: recognition of 1.1 also asks for the 12-byte information
// header (a longer one, read at the short offsets, could pass by chance);
// bitmaps too large for the 16-bit fields are refused with error 15 rather
// than written with truncated sizes; a bit count other than 1, 2, 4, 8 or
// 24 in the properties is error 11.
#include <vector>

#include "imaging/handlers/bmp_file.h"
#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/handlers/properties.h"
#include "imaging/handlers/scanlines.h"
#include "imaging/shared/bitmap_headers.h"

namespace {

constexpr ULONG kShortHeaderBytes = kFileHeaderBytes + kShortInfoBytes;  // 26

bool ReadShortHeader(FileReader& in, BYTE* header) {
    return in.read(header, kShortHeaderBytes);
}

void PutFileHeader(BYTE* p, ULONG size, ULONG imageOffset) {
    PutLe16(p, kTypeBitmap);
    PutLe32(p + 2, size);
    PutLe16(p + 6, 0);
    PutLe16(p + 8, 0);
    PutLe32(p + 10, imageOffset);
}

void PutShortInfo(BYTE* p, ULONG cx, ULONG cy, USHORT bits) {
    PutLe32(p, kShortInfoBytes);
    PutLe16(p + 4, cx);
    PutLe16(p + 6, cy);
    PutLe16(p + 8, 1);
    PutLe16(p + 10, bits);
}

// The bitmap to save, selected into a memory space of its size.
struct SaveSource {
    ULONG cx = 0, cy = 0;
    USHORT bits = 0;
    MemorySpace space;
};

// The bytes of the bits at a bit count, when a file's 32-bit fields can hold them.
bool ImageBytes(USHORT bits, const SaveSource& s, ULONG* bytes) {
    const std::uint64_t n = std::uint64_t{BitmapLineBytes(bits, s.cx)} * s.cy;
    *bytes = static_cast<ULONG>(n);
    return n <= 0xFFFF0000u;
}

bool OpenSource(HFORMAT format, HBITMAP bitmap, SaveSource* s) {
    if (!QueryBitmap(bitmap, &s->cx, &s->cy, &s->bits) || s->cx > 0xFFFF || s->cy > 0xFFFF)
        return Fail(format, FMTERR_BITMAPFORMAT);
    return s->space.open(format, s->cx, s->cy) &&
           (s->space.select(bitmap) || Fail(format, FMTERR_PRESSPACE));
}

// The colour table the engine gives for bits (grey when asked), written with
// 3-byte entries; info keeps the table for the transfer of the bits.
bool WriteShortTable(HFORMAT format, FileWriter& out, HPS ps, BITMAPINFO2* info, bool grey) {
    if (GpiQueryBitmapBits(ps, 0, 1, nullptr, info) < 0) return Fail(format, FMTERR_QUERYBITS);
    const ULONG colors = ColorCount(info->cBitCount);
    if (colors == 0) return true;
    if (grey) GreyTable(info->argbColor, colors);
    std::vector<BYTE> table(3 * colors);
    for (ULONG i = 0; i < colors; ++i) {
        table[3 * i] = info->argbColor[i].bBlue;
        table[3 * i + 1] = info->argbColor[i].bGreen;
        table[3 * i + 2] = info->argbColor[i].bRed;
    }
    return out.write(table) || Fail(format, FMTERR_WRITE);
}

}  // namespace

BOOL Bmp11Recognize(HFORMAT, HFILE file) {
    FileReader in(file);
    BYTE header[kShortHeaderBytes];
    if (!ReadShortHeader(in, header) || Le16(header) != kTypeBitmap) return FALSE;
    const BitmapHeaders h = ParseShort(header, 0);
    return h.infoSize == kShortInfoBytes && Usable(h);
}

HBITMAP Bmp11Load(HFORMAT format, HFILE file, PVOID) {
    FileReader in(file);
    BYTE header[kShortHeaderBytes];
    if (!ReadShortHeader(in, header)) return NoBitmap(format, FMTERR_READ);
    return LoadBitmapFile(format, in, ParseShort(header, 0), FMTERR_PRESSPACE);
}

BOOL Bmp11Save(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap) {
    if (properties == nullptr) return Fail(format, FMTERR_NOPROPERTIES);
    const Bmp11Settings settings = ReadBmp11(properties);
    const USHORT bits = settings.bitsPerPel;
    if (!ValidBitCount(bits)) return Fail(format, FMTERR_COLORS);
    SaveSource source;
    if (!OpenSource(format, bitmap, &source)) return FALSE;

    const ULONG colors = ColorCount(bits);
    ULONG imageBytes;
    if (!ImageBytes(bits, source, &imageBytes)) return Fail(format, FMTERR_BITMAPFORMAT);
    BYTE header[kShortHeaderBytes];
    PutFileHeader(header, kShortHeaderBytes + 3 * colors + imageBytes,
                  kShortHeaderBytes + 3 * colors);
    PutShortInfo(header + kFileHeaderBytes, source.cx, source.cy, bits);
    FileWriter out(file);
    if (!out.write(header, sizeof header)) return Fail(format, FMTERR_WRITE);
    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, bits);
    return WriteShortTable(format, out, source.space.ps(), info.get(), settings.grey != 0) &&
           WriteLines(format, out, source.space.ps(), info.get(), source.cy, settings.grey != 0);
}

BOOL Bmp12Recognize(HFORMAT, HFILE file) {
    FileReader in(file);
    BYTE entry[kLongEntryBytes];
    std::uint64_t at;
    return SearchArray(in, false, entry, &at);
}

HBITMAP Bmp12Load(HFORMAT format, HFILE file, PVOID) {
    FileReader in(file);
    BYTE entry[kLongEntryBytes];
    std::uint64_t at;
    if (!SearchArray(in, false, entry, &at)) return NoBitmap(format, FMTERR_READ);
    return LoadBitmapFile(format, in, ParseShort(entry + kArrayHeaderBytes, at + kArrayHeaderBytes),
                          FMTERR_PRESSPACE);
}

BOOL Bmp12Save(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap) {
    if (properties == nullptr) return Fail(format, FMTERR_NOPROPERTIES);
    std::vector<DeviceForm> forms;
    for (const DeviceForm& f : ReadBmp12(properties))
        if (f.include != 0) forms.push_back(f);
    if (forms.empty()) return Fail(format, FMTERR_NOFORMS);
    ULONG headers = 0;
    for (const DeviceForm& f : forms) {
        if (!ValidBitCount(f.bitsPerPel)) return Fail(format, FMTERR_COLORS);
        headers += kShortEntryBytes + 3 * ColorCount(f.bitsPerPel);
    }
    SaveSource source;
    if (!OpenSource(format, bitmap, &source)) return FALSE;

    FileWriter out(file);
    ULONG headerAt = 0, imageAt = headers;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const DeviceForm& f = forms[i];
        const ULONG colors = ColorCount(f.bitsPerPel);
        const ULONG entryBytes = kShortEntryBytes + 3 * colors;
        ULONG imageBytes;
        if (!ImageBytes(f.bitsPerPel, source, &imageBytes) || imageBytes > ~ULONG{0} - imageAt)
            return Fail(format, FMTERR_BITMAPFORMAT);
        BYTE entry[kShortEntryBytes];
        PutLe16(entry, kTypeArray);
        PutLe32(entry + 2, kShortEntryBytes);
        PutLe32(entry + 6, i + 1 < forms.size() ? headerAt + entryBytes : 0);
        PutLe16(entry + 10, f.displayWidth);
        PutLe16(entry + 12, f.displayHeight);
        PutFileHeader(entry + kArrayHeaderBytes, imageBytes + 3 * colors + kShortHeaderBytes,
                      imageAt);
        PutShortInfo(entry + kArrayHeaderBytes + kFileHeaderBytes, source.cx, source.cy,
                     f.bitsPerPel);
        if (!out.write(entry, sizeof entry)) return Fail(format, FMTERR_WRITE);
        std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, f.bitsPerPel);
        if (!WriteShortTable(format, out, source.space.ps(), info.get(), f.grey != 0)) return FALSE;
        headerAt += entryBytes;
        imageAt += imageBytes;
    }
    for (const DeviceForm& f : forms) {
        std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, f.bitsPerPel);
        if (GpiQueryBitmapBits(source.space.ps(), 0, 1, nullptr, info.get()) < 0)
            return Fail(format, FMTERR_QUERYBITS);
        if (!WriteLines(format, out, source.space.ps(), info.get(), source.cy, f.grey != 0))
            return FALSE;
    }
    return TRUE;
}
