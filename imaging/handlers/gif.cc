// The GIF reader (versions 87a and 89a): the first image of the file,
// global or local colour table, interlaced or not, into a 24-bit bitmap.
// Extensions before the image are skipped. A file that ends inside the
// image data still yields the bitmap: rows the data did not reach keep the
// black the graphics engine gives a new bitmap.
//
// The LZW decoder keeps every string as a reference into the indices
// decoded so far (offset and length; a new entry is the previous string
// and the first pel after it, which already stands in the output), so a
// code is decoded by one copy instead of a walk along its prefixes. The
// indices of the whole image are kept until the rows are converted.
//
// Departures from common practice and from the format's first readers: the
// image is placed at its descriptor's position with its own width (the
// bitmap is the logical screen, grown to hold an image that reaches beyond
// it); the first code of the data adds no string when no clear code came
// before it; a code beyond the next free one, or a string code with no
// previous string, ends the image data as if the file ended there; minimum
// code sizes outside 1 to 8 fail the load. A format the imaging library
// registered by an installation (which runs no initialisation procedure)
// makes its work area at its first load.
#include "imaging/handlers/gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/graphics/bitmap.h"

namespace {

constexpr std::size_t kHeaderBytes = 13;
constexpr std::size_t kDescriptorBytes = 9;
constexpr BYTE kImageSeparator = 0x2C;
constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kColorTableFlag = 0x80;
constexpr BYTE kInterlaceFlag = 0x40;

/// What the format record keeps between loads (its user pointer).
struct GifWorkArea {
    HPOOL pool = nullptr;
};

// The bits of the image data, least significant first, across sub-blocks.
class CodeReader {
  public:
    explicit CodeReader(FileReader& in) : in_(in) {}
    /// The next code of width bits, -1 at the end of the data.
    int read(int width) {
        while (count_ < width) {
            if (at_ == have_ && !nextBlock()) return -1;
            while (at_ < have_ && count_ <= 56) {
                bits_ |= std::uint64_t{block_[at_++]} << count_;
                count_ += 8;
            }
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        count_ -= width;
        return code;
    }

  private:
    bool nextBlock() {
        if (ended_) return false;
        const int length = in_.get();
        if (length <= 0) {
            ended_ = true;
            return false;
        }
        have_ = in_.readSome(block_, static_cast<std::size_t>(length));
        at_ = 0;
        if (have_ < static_cast<std::size_t>(length)) ended_ = true;  // the file ends inside it
        return have_ > 0;
    }

    FileReader& in_;
    BYTE block_[255];
    std::size_t have_ = 0, at_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    bool ended_ = false;
};

bool SkipSubBlocks(FileReader& in) {
    for (;;) {
        const int length = in.get();
        if (length < 0) return false;
        if (length == 0) return true;
        if (!in.skip(static_cast<std::uint64_t>(length))) return false;
    }
}

// A colour table as blue, green, red triples; unused entries black.
struct Palette {
    BYTE bgr[256 * 3 + 1] = {};  // one more: entries are copied as 4 bytes
    bool read(FileReader& in, int bits) {
        BYTE rgb[256 * 3];
        const std::size_t n = std::size_t{1} << bits;
        if (!in.read(rgb, 3 * n)) return false;
        std::memset(bgr, 0, sizeof bgr);
        for (std::size_t i = 0; i < n; ++i) {
            bgr[3 * i] = rgb[3 * i + 2];
            bgr[3 * i + 1] = rgb[3 * i + 1];
            bgr[3 * i + 2] = rgb[3 * i];
        }
        return true;
    }
    // Without any table: even indices black, odd ones white (all 256 of them,
    // whatever size the flags give the absent table).
    void alternate() {
        std::memset(bgr, 0, sizeof bgr);
        for (std::size_t i = 1; i < 256; i += 2) std::memset(bgr + 3 * i, 0xFF, 3);
    }
};

struct Descriptor {
    ULONG left, top, width, height;
    bool interlaced;
};

// Moves the decoded rows into the bitmap selected into ps (canvas cx x cy).
bool TransferRows(HPS ps, const Descriptor& d, ULONG cx, ULONG cy, const BYTE* indices,
                  std::size_t decoded, const Palette& palette) {
    const ULONG rows = d.width == 0 ? 0 : static_cast<ULONG>(decoded / d.width);
    const ULONG lineBytes = BitmapLineBytes(24, cx);
    std::vector<BYTE> line(lineBytes + 4, 0);  // room for the last pel's 4-byte store
    std::unique_ptr<BITMAPINFO2> info = PxlBitmapInfo(cx, cy, 24);
    const ULONG columns = d.left < cx ? std::min(d.width, cx - d.left) : 0;
    for (ULONG n = 0; n < rows; ++n) {
        const ULONG row = d.top + (d.interlaced ? InterlacedRow(n, d.height) : n);
        if (row >= cy || columns == 0) continue;
        const BYTE* from = indices + std::size_t{n} * d.width;
        BYTE* to = line.data() + 3 * std::size_t{d.left};
        for (ULONG x = 0; x < columns; ++x, to += 3) std::memcpy(to, palette.bgr + 3 * from[x], 4);
        *to = 0;  // the fourth byte of the last store: the pel after the image stays black
        if (GpiSetBitmapBits(ps, static_cast<LONG>(cy - 1 - row), 1, line.data(), info.get()) != 1)
            return false;
    }
    return true;
}

}  // namespace

std::size_t DecodeLzw(FileReader& in, int minimumCodeSize, BYTE* out, std::size_t capacity,
                      LzwEntry* table) {
    static_assert(kLzwSlack == 16, "the short copy moves 16 bytes");
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    int width = minimumCodeSize + 1, next = clear + 2;
    bool havePrevious = false;
    std::size_t previousAt = 0, previousLength = 0, at = 0;
    CodeReader codes(in);
    while (at < capacity) {
        const int code = codes.read(width);
        if (code < 0 || code == end) break;
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = clear + 2;
            havePrevious = false;
            continue;
        }
        if (havePrevious) {
            if (code > next) break;
            if (next < static_cast<int>(kLzwEntries)) {
                table[next] = {static_cast<std::uint32_t>(previousAt),
                               static_cast<std::uint16_t>(previousLength + 1)};
                if (++next == 1 << width && width < 12) ++width;
            }
        } else if (code > end) {
            break;
        }
        std::size_t length = 1;
        if (code < clear) {
            out[at] = static_cast<BYTE>(code);
        } else {
            const LzwEntry e = table[code];
            length = e.length;
            // The pels before at are final; the string just defined (code ==
            // next - 1) reaches at itself: it is the previous string, then
            // that string's first pel.
            const bool defining = e.offset + length > at;
            const std::size_t copy = defining ? length - 1 : length;
            if (copy <= kLzwSlack) {  // short strings (nearly all): two fixed loads and stores
                std::uint64_t a, b;
                std::memcpy(&a, out + e.offset, 8);
                std::memcpy(&b, out + e.offset + 8, 8);
                std::memcpy(out + at, &a, 8);
                std::memcpy(out + at + 8, &b, 8);
            } else {
                std::memcpy(out + at, out + e.offset, std::min(copy, capacity - at));
            }
            if (defining && at + copy < capacity) out[at + copy] = out[e.offset];
        }
        previousAt = at;
        previousLength = length;
        havePrevious = true;
        at = std::min(capacity, at + length);
    }
    return at;
}

ULONG InterlacedRow(ULONG n, ULONG height) {
    static const ULONG kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const ULONG rows =
            height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows) return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return height;  // beyond the image
}

HBITMAP LoadGif(HAB hab, FileReader& in, HPOOL pool) {
    BYTE header[kHeaderBytes];
    if (!in.read(header, sizeof header)) return NULLHANDLE;
    const ULONG screenX = Le16(header + 6), screenY = Le16(header + 8);
    int colorBits = (header[10] & 7) + 1;
    Palette palette;
    if (header[10] & kColorTableFlag) {
        if (!palette.read(in, colorBits)) return NULLHANDLE;
    } else {
        palette.alternate();
    }

    for (;;) {  // extensions up to the first image
        const int block = in.get();
        if (block == kImageSeparator) break;
        if (block != kExtensionIntroducer || in.get() < 0 || !SkipSubBlocks(in)) return NULLHANDLE;
    }
    BYTE descriptor[kDescriptorBytes];
    if (!in.read(descriptor, sizeof descriptor)) return NULLHANDLE;
    const Descriptor d{Le16(descriptor), Le16(descriptor + 2), Le16(descriptor + 4),
                       Le16(descriptor + 6), (descriptor[8] & kInterlaceFlag) != 0};
    if (descriptor[8] & kColorTableFlag) {
        colorBits = (descriptor[8] & 7) + 1;
        if (!palette.read(in, colorBits)) return NULLHANDLE;
    }
    const int minimumCodeSize = in.get();  // none: the data end at once
    if (minimumCodeSize == 0 || minimumCodeSize > 8) return NULLHANDLE;

    const ULONG cx = std::max(screenX, d.left + d.width), cy = std::max(screenY, d.top + d.height);
    if (!LoadSizeAllowed(cx, cy)) return NULLHANDLE;
    OwnedBitmap bitmap;  // declared before the space: deleted after it let go of it
    MemorySpace space;
    if (space.open(hab, static_cast<LONG>(cx), static_cast<LONG>(cy)) != MemorySpace::OK)
        return NULLHANDLE;
    BITMAPINFOHEADER2 bitmapHeader = PxlBitmapHeader(cx, cy, 24);
    bitmap.reset(GpiCreateBitmap(space.ps(), &bitmapHeader, 0, nullptr, nullptr));
    if (bitmap.get() == NULLHANDLE || !space.select(bitmap.get())) return NULLHANDLE;
    bool ok = true;
    const std::size_t pels = std::size_t{d.width} * d.height;
    if (minimumCodeSize > 0 && pels > 0) {
        auto* table = static_cast<LzwEntry*>(PoolAlloc(pool, sizeof(LzwEntry) * kLzwEntries));
        std::unique_ptr<BYTE[]> indices(new (std::nothrow) BYTE[pels + kLzwSlack]);
        ok = table != nullptr && indices != nullptr;
        if (ok) {
            const std::size_t decoded = DecodeLzw(in, minimumCodeSize, indices.get(), pels, table);
            ok = TransferRows(space.ps(), d, cx, cy, indices.get(), decoded, palette);
        }
        if (table != nullptr) PoolFree(pool, table);
    }
    space.select(NULLHANDLE);
    return ok ? bitmap.release() : NULLHANDLE;
}

BOOL GifInitialize(HFORMAT format) {
    auto* area = new (std::nothrow) GifWorkArea;
    if (area == nullptr) return FALSE;
    if (PoolCreate(nullptr, &area->pool) != 0) {
        delete area;
        return FALSE;
    }
    PxlSetUserPointer(format, area);
    return TRUE;
}

BOOL GifTerminate(HFORMAT format) {
    PVOID value = nullptr;
    PxlQueryUserPointer(format, &value);
    if (auto* area = static_cast<GifWorkArea*>(value)) {
        PoolDestroy(area->pool);
        delete area;
        PxlSetUserPointer(format, nullptr);
    }
    return TRUE;
}

BOOL GifRecognize(HFORMAT, HFILE file) {
    FileReader in(file);
    BYTE head[kHeaderBytes];
    const std::size_t got = in.readSome(head, sizeof head);
    return got >= 6 && std::memcmp(head, "GIF", 3) == 0 &&
           (std::memcmp(head + 3, "87a", 3) == 0 || std::memcmp(head + 3, "89a", 3) == 0);
}

HBITMAP GifLoad(HFORMAT format, HFILE file, PVOID) {
    // A format registered by an installation had no initialisation: make its area now.
    PVOID value = nullptr;
    if (PxlQueryUserPointer(format, &value) && value == nullptr && GifInitialize(format))
        PxlQueryUserPointer(format, &value);
    if (value == nullptr) return NULLHANDLE;
    FileReader in(file);
    return LoadGif(AnchorOf(format), in, static_cast<GifWorkArea*>(value)->pool);
}
