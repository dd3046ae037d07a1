// The PostScript writer: a level 1 program that paints the bitmap in 256
// grey levels, one image pel per point, 20 points right and 30 up from the
// page's corner, optionally as encapsulated PostScript. Each row is written
// bottom row first as run-length records in hexadecimal, which the
// program's own procedure (the prolog, a resource of the module) decodes.
//
// Departures: grey levels come from each pel's own colour (the row is read
// at 24 bits) instead of from the nearest entry of the engine's 256-colour
// table, which turned photographs into a few dozen greys, and the runs are
// taken over the grey levels; the bounding box of the encapsulated form is
// the area the image covers (20 30 20+W 30+H), where "1 1 W H" cut its
// top and right edges off.
#include "imaging/handlers/postscript.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/handlers/file_io.h"
#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/handlers/properties.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/kernel/resources.h"

namespace {

constexpr std::size_t kMaxRecord = 127;
constexpr std::size_t kLineDigits = 78;

void Literals(const BYTE* row, std::size_t from, std::size_t to, std::vector<BYTE>* out) {
    while (from < to) {
        const std::size_t n = std::min(kMaxRecord, to - from);
        out->push_back(static_cast<BYTE>(n));
        out->insert(out->end(), row + from, row + from + n);
        from += n;
    }
}

void Run(BYTE value, std::size_t length, std::vector<BYTE>* out) {
    while (length > 0) {
        const std::size_t n = std::min(kMaxRecord, length);
        out->push_back(static_cast<BYTE>(0x80 + n));
        out->push_back(value);
        length -= n;
    }
}

// Writes a resource of the module up to its closing 0x1A.
bool WriteResource(FileWriter& out, USHORT id) {
    PVOID data = nullptr;
    ULONG size = 0;
    if (DosQueryResourceSize(HandlerModule(), kPostScriptResourceType, id, &size) != 0 ||
        DosGetResource(HandlerModule(), kPostScriptResourceType, id, &data) != 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    const void* end = std::memchr(bytes, 0x1A, size);
    const std::size_t n = end != nullptr ? static_cast<const char*>(end) - bytes : size;
    const bool ok = out.write(bytes, n);
    DosFreeResource(data);
    return ok;
}

}  // namespace

BYTE GreyLevel(BYTE red, BYTE green, BYTE blue) {
    return static_cast<BYTE>(10 * red / 40 + 10 * green / 20 + 10 * blue / 40);
}

std::vector<BYTE> EncodeRow(const BYTE* row, std::size_t n) {
    std::vector<BYTE> out;
    std::size_t start = 0, q = 0;
    while (start < n) {
        std::size_t runEnd = 0;
        bool found = false;
        for (; q + 1 < n; ++q) {
            if (row[q + 1] != row[q]) continue;
            runEnd = q + 1;
            while (runEnd + 1 < n && row[runEnd + 1] == row[q]) ++runEnd;
            if (runEnd - q >= 2) {
                found = true;
                break;
            }
        }
        if (!found) {
            Literals(row, start, n, &out);
            break;
        }
        Literals(row, start, q, &out);
        Run(row[q], runEnd - q + 1, &out);
        start = q = runEnd + 1;
    }
    return out;
}

std::string HexLines(const std::vector<BYTE>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2 + bytes.size() / 39 * 2 + 2);
    std::size_t column = 0;
    for (BYTE b : bytes) {
        if (column == kLineDigits) {
            text += "\r\n";
            column = 0;
        }
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        column += 2;
    }
    return text + "\r\n";
}

BOOL PostScriptSave(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap) {
    if (properties == nullptr) return Fail(format, FMTERR_NOPROPERTIES);
    const bool encapsulated = ReadPostScript(properties).encapsulated != 0;
    ULONG cx, cy;
    USHORT bits;
    if (!QueryBitmap(bitmap, &cx, &cy, &bits)) return Fail(format, FMTERR_CREATEBITMAP);
    MemorySpace space;
    if (space.open(AnchorOf(format), static_cast<LONG>(cx), static_cast<LONG>(cy)) !=
            MemorySpace::OK ||
        !space.select(bitmap))
        return FALSE;  // the imaging library reports the failed save

    FileWriter out(file);
    char line[128];
    bool ok = WriteResource(out, encapsulated ? kEncapsulatedHeader : kPostScriptHeader);
    if (!ok) return Fail(format, FMTERR_MEMORY);
    if (encapsulated) {
        std::snprintf(line, sizeof line, "%%%%BoundingBox: 20 30 %lu %lu\r\n",
                      static_cast<unsigned long>(cx) + 20, static_cast<unsigned long>(cy) + 30);
        out.text(line);
    }
    out.text("%%EndComments\r\n\r\n");
    if (!WriteResource(out, kPostScriptProlog)) return Fail(format, FMTERR_MEMORY);
    std::snprintf(line, sizeof line, "/IMGCX %lu def\r\n/IMGCY %lu def\r\n",
                  static_cast<unsigned long>(cx), static_cast<unsigned long>(cy));
    out.text(line);
    out.text("/BITSTR IMGCX string def\r\n\r\n");
    out.text("IMGCX IMGCY 8 [1 0 0 1 0 0] {BITSTR Readbits} image\r\n\r\n");

    std::vector<BYTE> pels(BitmapLineBytes(24, cx)), grey(cx);
    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(0, 0, 24);
    for (ULONG y = 0; y < cy; ++y) {
        if (GpiQueryBitmapBits(space.ps(), static_cast<LONG>(y), 1, pels.data(), info.get()) != 1)
            return Fail(format, FMTERR_QUERYBITS);
        for (ULONG x = 0; x < cx; ++x)
            grey[x] = GreyLevel(pels[3 * x + 2], pels[3 * x + 1], pels[3 * x]);
        const std::vector<BYTE> records = EncodeRow(grey.data(), grey.size());
        std::size_t counted = 0;
        for (std::size_t i = 0; i < records.size();) {
            const std::size_t n = records[i] & 0x7F;
            counted += n;
            i += records[i] & 0x80 ? 2 : n + 1;
        }
        if (counted > cx) return Fail(format, FMTERR_ENCODING);
        const std::string text = HexLines(records);
        out.write(text.data(), text.size());
    }
    if (!encapsulated) out.text("showpage\r\n");
    return out.flush() || Fail(format, FMTERR_WRITE);
}
