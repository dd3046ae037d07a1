// The page segment writer: a monochrome raster image at 240 pels per inch
// for host page printers, as structured fields (0x5A, a big-endian length
// that counts the field after the 0x5A, a 3-byte type, a flag byte and a
// 2-byte sequence number, then the data): three comments in EBCDIC, begin
// page segment, begin image, image output control, image input descriptor,
// one raster data field per row from the top, end image, end page segment.
// Colour and grey bitmaps are dithered first with the properties' scale,
// darkness and pattern; monochrome ones are copied.
//
// Departures: a set bit of the raster is a dark pel, the significant one a
// page printer prints (the engine's monochrome bitmaps set the bit of the
// light pels); only predefined dither patterns can be named in the 32-bit
// pattern field of the properties (another value is error 8); images whose
// rows or height do not fit the 16-bit fields are error 16.
#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/handlers/file_io.h"
#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/handlers/page_segment.h"
#include "imaging/handlers/properties.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/kernel/codepage.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr BYTE kComment[3] = {0xD3, 0xEE, 0xEE};
constexpr BYTE kBeginSegment[3] = {0xD3, 0xA8, 0x5F};
constexpr BYTE kEndSegment[3] = {0xD3, 0xA9, 0x5F};
constexpr BYTE kBeginImage[3] = {0xD3, 0xA8, 0x7B};
constexpr BYTE kEndImage[3] = {0xD3, 0xA9, 0x7B};
constexpr BYTE kOutputControl[3] = {0xD3, 0xA7, 0x7B};
constexpr BYTE kInputDescriptor[3] = {0xD3, 0xA6, 0x7B};
constexpr BYTE kRasterData[3] = {0xD3, 0xEE, 0x7B};
const Bytes kSegmentName(8, 0xC1);                                          // "AAAAAAAA"
const Bytes kImageName = {0xC9, 0xD4, 0xC7, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};  // "IMG00000"
constexpr ULONG kMaxComment = 240;

bool CopyMonochrome(HAB hab, HBITMAP source, ULONG cx, ULONG cy, OwnedBitmap* copy) {
    MemorySpace space;
    if (space.open(hab, static_cast<LONG>(cx), static_cast<LONG>(cy)) != MemorySpace::OK)
        return false;
    BITMAPINFOHEADER2 header = PxlBitmapHeader(cx, cy, 1);
    copy->reset(GpiCreateBitmap(space.ps(), &header, 0, nullptr, nullptr));
    if (copy->get() == NULLHANDLE || !space.select(copy->get())) return false;
    const POINTL points[3] = {
        {0, 0}, {static_cast<LONG>(cx) - 1, static_cast<LONG>(cy) - 1}, {0, 0}};
    return GpiWCBitBlt(space.ps(), source, 3, points, ROP_SRCCOPY, BBO_IGNORE) == GPI_OK;
}

// The monochrome bitmap to write: a copy or the dithered image.
bool MonochromeOf(HFORMAT format, HBITMAP bitmap, const PageSegmentSettings& settings,
                  OwnedBitmap* mono) {
    ULONG cx, cy;
    USHORT bits;
    if (!QueryBitmap(bitmap, &cx, &cy, &bits)) return false;
    if (bits == 1) return CopyMonochrome(AnchorOf(format), bitmap, cx, cy, mono);
    if ((settings.pattern >> 16) != 0xFFFF) return false;
    PXLDITHER dither = settings.dither;
    mono->reset(PxlDitherImage(PxlQueryHiab(format), bitmap, &dither,
                               PxlPredefinedPattern(static_cast<USHORT>(settings.pattern))));
    return mono->get() != NULLHANDLE;
}

}  // namespace

Bytes StructuredField(const BYTE type[3], const Bytes& data) {
    const ULONG length = static_cast<ULONG>(data.size()) + 8;
    Bytes field(9 + data.size());
    field[0] = 0x5A;
    field[1] = static_cast<BYTE>(length >> 8);
    field[2] = static_cast<BYTE>(length);
    std::copy(type, type + 3, field.begin() + 3);  // then flag 0 and sequence number 0
    std::copy(data.begin(), data.end(), field.begin() + 9);
    return field;
}

Bytes ToEbcdic(const char* text) {
    Bytes out;
    for (const char* p = text; *p != 0; ++p) {
        const BYTE c = static_cast<BYTE>(*p);
        out.push_back(c == '['   ? 0xAD
                      : c == ']' ? 0xBD
                      : c == '^' ? 0x5F
                                 : CpTranslateChar(CP_437, CP_037, c, 0x6F));
    }
    return out;
}

Bytes ImageInputDescriptor(ULONG bytesPerRow, ULONG height) {
    Bytes data = {0x00, 0x00, 0x09, 0x60, 0x09, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x09, 0x60, 0x09, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF};
    const ULONG w = bytesPerRow * 8;  // the width in bits of whole bytes, then the height
    data[18] = static_cast<BYTE>(w >> 8);
    data[19] = static_cast<BYTE>(w);
    data[20] = static_cast<BYTE>(height >> 8);
    data[21] = static_cast<BYTE>(height);
    return StructuredField(kInputDescriptor, data);
}

void MonochromeRow(BYTE* row, ULONG width, bool invert) {
    const ULONG bytes = (width + 7) / 8;
    if (invert)
        for (ULONG i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>(~row[i]);
    if (width % 8 != 0) row[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
}

BOOL PageSegmentSave(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap) {
    if (properties == nullptr) return Fail(format, FMTERR_NOPROPERTIES);
    OwnedBitmap mono;  // declared before the space: deleted after it let go of it
    if (!MonochromeOf(format, bitmap, ReadPageSegment(properties), &mono))
        return Fail(format, FMTERR_CREATEBITMAP);
    ULONG cx, cy;
    USHORT bits;
    QueryBitmap(mono.get(), &cx, &cy, &bits);
    MemorySpace space;
    if (!space.open(format, cx, cy)) return FALSE;
    if (!space.select(mono.get())) return Fail(format, FMTERR_PRESSPACE);
    const ULONG bytesPerRow = (cx + 7) / 8;
    if (bytesPerRow * 8 > 0xFFFF || cy > 0xFFFF) return Fail(format, FMTERR_ENCODING);
    Bytes row(BitmapLineBytes(1, cx));

    FileWriter out(file);
    const HAB hab = AnchorOf(format);
    for (USHORT id : {FMTSTR_GENERATED, FMTSTR_CREDIT1, FMTSTR_CREDIT2}) {
        char text[kMaxComment + 1];
        LoadHandlerString(hab, id, text, sizeof text);
        out.write(StructuredField(kComment, ToEbcdic(text)));
    }
    out.write(StructuredField(kBeginSegment, kSegmentName));
    out.write(StructuredField(kBeginImage, kImageName));
    out.write(StructuredField(
        kOutputControl, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x03, 0xE8, 0xFF, 0xFF}));
    out.write(ImageInputDescriptor(bytesPerRow, cy));
    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, 1);
    for (ULONG i = 0; i < cy; ++i) {
        if (GpiQueryBitmapBits(space.ps(), static_cast<LONG>(cy - 1 - i), 1, row.data(),
                               info.get()) != 1)
            return Fail(format, FMTERR_QUERYBITS);
        const RGB2 &zero = info->argbColor[0], &one = info->argbColor[1];
        const bool invert =
            one.bRed + one.bGreen + one.bBlue > zero.bRed + zero.bGreen + zero.bBlue;
        MonochromeRow(row.data(), cx, invert);
        out.write(StructuredField(kRasterData, Bytes(row.begin(), row.begin() + bytesPerRow)));
    }
    out.write(StructuredField(kEndImage, kImageName));
    out.write(StructuredField(kEndSegment, kSegmentName));
    return out.flush() || Fail(format, FMTERR_WRITE);
}
