// Bitmaps: creation, parameters, selection, and bits set and queried at any
// bit count with conversion (nearest colour of the target table when reducing).
#include <cstring>

#include "platform/graphics/engine.h"

namespace gfx {
namespace {

// Keeps bitmaps by handle, each with packed native bits, a colour table and a 32-bit surface built
// on demand for drawing. painter() and surface() mark the native bits stale, and syncNative()
// folds the drawing back into them. Code that reads the bits must sync first; code that writes
// them must also drop the surface, so that the next use rebuilds it. Native rows run from the
// bottom up and surface rows from the top down. The Gpi calls hold the engine lock while they work
// on a bitmap.
HandleTable<Bitmap>& bitmaps() {
    static HandleTable<Bitmap> t(0x20000);
    return t;
}

bool validBitCount(ULONG bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24;
}

// Largest bitmap accepted: 1 GiB of pels.
constexpr std::uint64_t kMaxBitmapBytes = 1ull << 30;

// The leftmost pel sits in the highest bits of its byte. At 1 bit, x = 10 is byte 1 shifted by 5;
// at 4 bits, x = 3 is the low half of byte 1.
inline ULONG readIndex(const BYTE* row, ULONG x, USHORT bits) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 2:
            return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
        default:
            return row[x];
    }
}

// Changes one pel and keeps its neighbours in the same byte. At 1 bit a nonzero v sets the pel; at
// 2 and 4 bits higher bits of v are cut off.
inline void writeIndex(BYTE* row, ULONG x, USHORT bits, ULONG v) {
    switch (bits) {
        case 1: {
            const BYTE m = static_cast<BYTE>(0x80u >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(v ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
            break;
        }
        case 2: {
            const int s = 6 - 2 * static_cast<int>(x & 3);
            row[x >> 2] = static_cast<BYTE>((row[x >> 2] & ~(3u << s)) | ((v & 3u) << s));
            break;
        }
        case 4: {
            const int s = (x & 1) ? 0 : 4;
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(15u << s)) | ((v & 15u) << s));
            break;
        }
        default:
            row[x] = static_cast<BYTE>(v);
    }
}

QRgb tableRgb(const RGB2& e) {
    return qRgb(e.bRed, e.bGreen, e.bBlue);
}

std::vector<RGB2> tableFor(USHORT bits, const BITMAPINFO2* info) {
    std::vector<RGB2> table;
    // Pels of 24 bits hold their colour directly, so the table stays empty.
    if (bits >= 24) return table;
    const ULONG n = 1u << bits;
    table.resize(n);
    RGB2 standard[256];
    const ULONG standardCount = GpiStandardColorTable(bits == 2 ? 4 : bits, standard);
    // Fills the table in layers: standard colours, black where there are none, then the caller's
    // entries on top.
    for (ULONG i = 0; i < n; ++i) table[i] = i < standardCount ? standard[i] : RGB2{0, 0, 0, 0};
    if (bits == 2) {  // no standard 2-bit table: black, dark gray, pale gray, white
        table[0] = {0, 0, 0, 0};
        table[1] = {0x80, 0x80, 0x80, 0};
        table[2] = {0xCC, 0xCC, 0xCC, 0};
        table[3] = {0xFF, 0xFF, 0xFF, 0};
    }
    // The caller's colours count when they are meant for this depth. A cclrUsed of 0 means a full
    // table; 16 at 8 bits replaces the first 16 entries and keeps the other 240.
    if (info && info->cBitCount == bits) {
        ULONG used = info->cclrUsed ? std::min<ULONG>(info->cclrUsed, n) : n;
        for (ULONG i = 0; i < used; ++i) table[i] = info->argbColor[i];
    }
    return table;
}

BITMAPINFO2 toInfo2(const BITMAPINFO& in) {
    // Zeroed, so cclrUsed is 0 and tableFor takes the full table for the depth.
    BITMAPINFO2 out{};
    out.cbFix = 16;
    out.cx = in.cx;
    out.cy = in.cy;
    out.cPlanes = in.cPlanes;
    out.cBitCount = in.cBitCount;
    for (ULONG i = 0; i < BITMAP_MAX_COLORS; ++i)
        out.argbColor[i] =
            RGB2{in.argbColor[i].bBlue, in.argbColor[i].bGreen, in.argbColor[i].bRed, 0};
    return out;
}

Bitmap* selectedBitmap(HPS hps) {
    // Null unless hps is a memory space with a bitmap selected, which the bit transfers below
    // report as an error.
    PresentationSpace* ps = findPS(hps);
    if (!ps || ps->kind != SpaceKind::Memory) return nullptr;
    return findBitmap(ps->bitmap);
}

}  // namespace

Bitmap* findBitmap(HBITMAP hbm) {
    return bitmaps().find(hbm);
}

void convertRow(const BYTE* src, const PelFormat& from, BYTE* dst, const PelFormat& to, ULONG width,
                NearestColor* nearest) {
    // Clears padding and unused bits, and lets a pel with no table entry come out black in the
    // 24-bit case. nearest must be built over the target's table; it is not used for a 24-bit
    // target.
    std::memset(dst, 0, BitmapLineBytes(to.bitCount, width));
    if (from.bitCount == 24 && to.bitCount == 24) {
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        return;
    }
    if (from.bitCount == 24 && to.bitCount == 8) {
        nearest->findRow(src, width, dst);
        return;
    }
    if (from.bitCount == 24) {
        for (ULONG x = 0; x < width; ++x) {
            const BYTE* p = src + 3 * x;
            // Pels of 24 bits are stored blue, green, red.
            writeIndex(dst, x, to.bitCount, nearest->find(qRgb(p[2], p[1], p[0])));
        }
        return;
    }
    if (to.bitCount == 24) {
        for (ULONG x = 0; x < width; ++x) {
            const ULONG i = readIndex(src, x, from.bitCount);
            BYTE* p = dst + 3 * x;
            if (i < from.entries) {
                p[0] = from.table[i].bBlue;
                p[1] = from.table[i].bGreen;
                p[2] = from.table[i].bRed;
            }
        }
        return;
    }
    // Indexed to indexed: one nearest lookup per source entry.
    BYTE map[256] = {};
    // With at most 256 source colours, this costs far fewer searches than one per pel. Entries
    // beyond the source table map to index 0.
    for (ULONG i = 0; i < from.entries && i < 256; ++i)
        map[i] = nearest->find(tableRgb(from.table[i]));
    if (from.bitCount == 8 && to.bitCount == 8) {
        for (ULONG x = 0; x < width; ++x) dst[x] = map[src[x]];
        return;
    }
    for (ULONG x = 0; x < width; ++x)
        writeIndex(dst, x, to.bitCount, map[readIndex(src, x, from.bitCount) & 0xFF]);
}

QRgb Bitmap::pelRgb(ULONG x, ULONG row) const {
    // row counts from the bottom. This reads the native bits, so drawing shows up here after
    // syncNative().
    const BYTE* line = bits.data() + static_cast<size_t>(row) * lineBytes();
    if (bitCount == 24) return qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
    const ULONG i = readIndex(line, x, bitCount);
    return i < table.size() ? tableRgb(table[i]) : qRgb(0, 0, 0);
}

void Bitmap::buildSurface() {
    surface_ = QImage(static_cast<int>(cx), static_cast<int>(cy), QImage::Format_RGB32);
    const ULONG lb = lineBytes();
    for (ULONG row = 0; row < cy; ++row) {
        auto* out = reinterpret_cast<QRgb*>(surface_.scanLine(static_cast<int>(cy - 1 - row)));
        const BYTE* line = bits.data() + static_cast<size_t>(row) * lb;
        if (bitCount == 24) {
            for (ULONG x = 0; x < cx; ++x)
                out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
        } else {
            for (ULONG x = 0; x < cx; ++x) {
                const ULONG i = readIndex(line, x, bitCount);
                out[x] = i < table.size() ? tableRgb(table[i]) : qRgb(0, 0, 0);
            }
        }
    }
    surfaceValid_ = true;
    // Surface and native bits now agree, so a sync before any drawing has nothing to do.
    nativeStale_ = false;
}

QImage& Bitmap::surface() {
    if (!surfaceValid_) buildSurface();
    // The caller gets a writable image, so it is assumed to be drawn on.
    nativeStale_ = true;
    return surface_;
}

QPainter* Bitmap::painter() {
    if (!painter_) {
        QImage& img = surface();
        painter_ = std::make_unique<QPainter>(&img);
    }
    // Needed for a painter that already exists: a sync may not have ended it, but new drawing
    // through it must be noted each time.
    nativeStale_ = true;
    return painter_.get();
}

void Bitmap::flushPainter() {
    if (painter_) {
        // The painter holds a pointer to the surface, so it must end before the image is read back
        // or replaced.
        painter_->end();
        painter_.reset();
    }
}

void Bitmap::syncNative() {
    flushPainter();
    // Without new drawing the native bits are current, and skipping the conversion leaves them
    // exactly as they are.
    if (!nativeStale_) return;
    nativeStale_ = false;
    const ULONG lb = lineBytes();
    NearestColor nearest(table.data(), static_cast<ULONG>(table.size()));
    for (ULONG row = 0; row < cy; ++row) {
        const auto* in =
            reinterpret_cast<const QRgb*>(surface_.constScanLine(static_cast<int>(cy - 1 - row)));
        BYTE* line = bits.data() + static_cast<size_t>(row) * lb;
        if (bitCount == 24) {
            for (ULONG x = 0; x < cx; ++x) {
                line[3 * x] = static_cast<BYTE>(qBlue(in[x]));
                line[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
                line[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
            }
        } else {
            // Each drawn colour becomes the nearest table entry. The surface keeps the unreduced
            // colour; readSurface() deals with that.
            for (ULONG x = 0; x < cx; ++x) writeIndex(line, x, bitCount, nearest.find(in[x]));
        }
    }
}

const QImage& Bitmap::readSurface() {
    flushPainter();
    // A 24-bit surface already matches what the bits can hold. In an indexed bitmap with black and
    // white alone, a grey line must read back as one of the two, hence the sync and rebuild.
    if (surfaceValid_ && nativeStale_ && bitCount != 24) {
        // Fold drawing into the table's colours, as the device itself would hold them.
        syncNative();
        dropSurface();
    }
    if (!surfaceValid_) buildSurface();
    return surface_;
}

void Bitmap::dropSurface() {
    // Drawing that has not been synced is lost here, so callers run syncNative() first.
    flushPainter();
    surfaceValid_ = false;
    nativeStale_ = false;
    surface_ = QImage();
}

}  // namespace gfx

using namespace gfx;

HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* bits,
                        const BITMAPINFO2* info) {
    Guard g(engineLock());
    if (!header || header->cbFix < 12) return NULLHANDLE;
    // Zero planes is accepted as well as one.
    if (header->cx == 0 || header->cy == 0 || header->cPlanes > 1) return NULLHANDLE;
    if (!validBitCount(header->cBitCount)) return NULLHANDLE;
    // Computed in 64 bits so that a large height cannot wrap around and pass the limit.
    const std::uint64_t size =
        static_cast<std::uint64_t>(BitmapLineBytes(header->cBitCount, header->cx)) * header->cy;
    if (header->cx > 0xFFFFFF || header->cy > 0xFFFFFF || size > kMaxBitmapBytes) return NULLHANDLE;
    // Initial bits need info to describe their layout. Without CBM_INIT, info is optional and
    // supplies colours if its depth matches.
    if ((options & CBM_INIT) && (!bits || !info || !validBitCount(info->cBitCount)))
        return NULLHANDLE;

    auto bm = std::make_unique<Bitmap>();
    bm->cx = header->cx;
    bm->cy = header->cy;
    bm->bitCount = header->cBitCount;
    bm->table = tableFor(bm->bitCount, info);
    // Pels start at index 0, or black at 24 bits, until initial bits are converted in.
    bm->bits.assign(static_cast<size_t>(size), 0);
    if (options & CBM_INIT) {
        RGB2 srcTable[256];
        ULONG srcEntries = 0;
        if (info->cBitCount < 24) {
            // Built the same way as the bitmap's own table, so entries the caller left out get the
            // standard colours.
            auto t = tableFor(info->cBitCount, info);
            srcEntries = static_cast<ULONG>(t.size());
            std::copy(t.begin(), t.end(), srcTable);
        }
        const PelFormat from{info->cBitCount, srcTable, srcEntries};
        const PelFormat to{bm->bitCount, bm->table.data(), static_cast<ULONG>(bm->table.size())};
        NearestColor nearest(bm->table.data(), static_cast<ULONG>(bm->table.size()));
        const ULONG srcLine = BitmapLineBytes(info->cBitCount, bm->cx);
        for (ULONG row = 0; row < bm->cy; ++row)
            convertRow(bits + static_cast<size_t>(row) * srcLine, from,
                       bm->bits.data() + static_cast<size_t>(row) * bm->lineBytes(), to, bm->cx,
                       &nearest);
    }
    return bitmaps().add(std::move(bm));
}

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER* header, ULONG options, const BYTE* bits,
                        const BITMAPINFO* info) {
    // The older header is widened and passed on; the other overload does the remaining checks and
    // takes the lock.
    if (!header) return NULLHANDLE;
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16;
    h.cx = header->cx;
    h.cy = header->cy;
    h.cPlanes = header->cPlanes;
    h.cBitCount = header->cBitCount;
    if (!info)
        return GpiCreateBitmap(hps, &h, options, bits, static_cast<const BITMAPINFO2*>(nullptr));
    BITMAPINFO2 i2 = toInfo2(*info);
    return GpiCreateBitmap(hps, &h, options, bits, &i2);
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Guard g(engineLock());
    Bitmap* bm = findBitmap(hbm);
    // A selected bitmap cannot be deleted, because its memory space still holds the handle.
    if (!bm || bm->selectedIn != NULLHANDLE) return FALSE;
    bitmaps().take(hbm);
    return TRUE;
}

HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || ps->kind != SpaceKind::Memory) return HBM_ERROR;
    Bitmap* bm = nullptr;
    if (hbm != NULLHANDLE) {
        bm = findBitmap(hbm);
        if (!bm) return HBM_ERROR;
        // A bitmap belongs to one space at a time; selecting it again into the same space is
        // allowed. The checks come before any change, so an error leaves the old selection in
        // place.
        if (bm->selectedIn != NULLHANDLE && bm->selectedIn != hps) return HBM_ERROR;
    }
    const HBITMAP old = ps->bitmap;
    if (Bitmap* prev = findBitmap(old)) {
        // Saves the drawing before the surface goes. Releasing the old bitmap before taking the
        // new one also makes reselecting the same bitmap work, since selectedIn is set again
        // below.
        prev->syncNative();
        prev->dropSurface();
        prev->selectedIn = NULLHANDLE;
    }
    ps->bitmap = hbm;
    if (bm) {
        bm->selectedIn = hps;
        // The space takes the bitmap's size; deselecting with a null handle leaves the last size.
        ps->width = static_cast<LONG>(bm->cx);
        ps->height = static_cast<LONG>(bm->cy);
    }
    return old;
}

HBITMAP GpiQueryBitmapHandle(HPS hps) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    return ps && ps->kind == SpaceKind::Memory ? ps->bitmap : NULLHANDLE;
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER header) {
    Guard g(engineLock());
    Bitmap* bm = findBitmap(hbm);
    if (!bm || !header) return FALSE;
    header->cbFix = 12;
    header->cx = static_cast<USHORT>(bm->cx);
    header->cy = static_cast<USHORT>(bm->cy);
    header->cPlanes = 1;
    header->cBitCount = bm->bitCount;
    return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header) {
    Guard g(engineLock());
    Bitmap* bm = findBitmap(hbm);
    if (!bm || !header) return FALSE;
    // Read before the header is cleared, and held within 16..64: 12 becomes 16 and 80 becomes 64.
    const ULONG cbFix = header->cbFix < 16 ? 16 : std::min<ULONG>(header->cbFix, 64);
    *header = BITMAPINFOHEADER2{};
    header->cbFix = cbFix;
    header->cx = bm->cx;
    header->cy = bm->cy;
    header->cPlanes = 1;
    header->cBitCount = bm->bitCount;
    header->cbImage = bm->lineBytes() * bm->cy;
    return TRUE;
}

BOOL GpiQueryBitmapDimension(HBITMAP hbm, PSIZEL size) {
    Guard g(engineLock());
    Bitmap* bm = findBitmap(hbm);
    if (!bm || !size) return FALSE;
    size->cx = static_cast<LONG>(bm->cx);
    size->cy = static_cast<LONG>(bm->cy);
    return TRUE;
}

LONG GpiSetBitmapBits(HPS hps, LONG start, LONG count, const BYTE* bits, const BITMAPINFO2* info) {
    Guard g(engineLock());
    Bitmap* bm = selectedBitmap(hps);
    if (!bm || !bits || !info || start < 0 || count < 0 || !validBitCount(info->cBitCount))
        return GPI_ALTERROR;
    // The cast is sound because negative values were refused above. The lines are then clipped:
    // start 90 and count 20 in a bitmap of 100 lines gives 10.
    if (static_cast<ULONG>(start) >= bm->cy) return 0;
    const ULONG lines =
        std::min<ULONG>(static_cast<ULONG>(count), bm->cy - static_cast<ULONG>(start));
    // Saves drawing on the lines that are not replaced, then drops the surface so that it is
    // rebuilt with the new bits.
    bm->syncNative();
    bm->dropSurface();
    auto srcTable = tableFor(info->cBitCount, info);
    const PelFormat from{info->cBitCount, srcTable.data(), static_cast<ULONG>(srcTable.size())};
    const PelFormat to{bm->bitCount, bm->table.data(), static_cast<ULONG>(bm->table.size())};
    NearestColor nearest(bm->table.data(), static_cast<ULONG>(bm->table.size()));
    const ULONG srcLine = BitmapLineBytes(info->cBitCount, bm->cx);
    // Indexes can be copied unchanged when both depth and colours agree; otherwise each must be
    // matched to the bitmap's table.
    const bool same = info->cBitCount == bm->bitCount &&
                      (bm->bitCount == 24 || std::memcmp(srcTable.data(), bm->table.data(),
                                                         srcTable.size() * sizeof(RGB2)) == 0);
    for (ULONG i = 0; i < lines; ++i) {
        BYTE* dst = bm->bits.data() + static_cast<size_t>(start + i) * bm->lineBytes();
        const BYTE* src = bits + static_cast<size_t>(i) * srcLine;
        if (same)
            std::memcpy(dst, src, srcLine);
        else
            convertRow(src, from, dst, to, bm->cx, &nearest);
    }
    return static_cast<LONG>(lines);
}

LONG GpiQueryBitmapBits(HPS hps, LONG start, LONG count, PBYTE bits, PBITMAPINFO2 info) {
    Guard g(engineLock());
    Bitmap* bm = selectedBitmap(hps);
    if (!bm || !info || start < 0 || count < 0 || !validBitCount(info->cBitCount))
        return GPI_ALTERROR;
    // Brings finished drawing into the bits. The surface may stay, as the bits are not changed
    // otherwise.
    bm->syncNative();
    const USHORT target = info->cBitCount;
    std::vector<RGB2> table;
    if (target < 24) {
        // At the bitmap's own depth the caller gets its real table, at another depth the standard
        // one. Colours passed in by the caller are overwritten.
        if (target == bm->bitCount) {
            table = bm->table;
        } else {
            table = tableFor(target, nullptr);
        }
    }
    info->cx = bm->cx;
    info->cy = bm->cy;
    info->cPlanes = 1;
    info->cclrUsed = 0;
    // The caller's info needs room for the whole table: 256 entries at 8 bits, none at 24.
    for (size_t i = 0; i < table.size(); ++i) info->argbColor[i] = table[i];
    if (static_cast<ULONG>(start) >= bm->cy) return 0;
    const ULONG lines =
        std::min<ULONG>(static_cast<ULONG>(count), bm->cy - static_cast<ULONG>(start));
    // Without a buffer the call still fills in info and reports how many lines it would copy.
    if (!bits) return static_cast<LONG>(lines);
    const PelFormat from{bm->bitCount, bm->table.data(), static_cast<ULONG>(bm->table.size())};
    const PelFormat to{target, table.data(), static_cast<ULONG>(table.size())};
    NearestColor nearest(table.data(), static_cast<ULONG>(table.size()));
    const ULONG dstLine = BitmapLineBytes(target, bm->cx);
    for (ULONG i = 0; i < lines; ++i) {
        const BYTE* src = bm->bits.data() + static_cast<size_t>(start + i) * bm->lineBytes();
        BYTE* dst = bits + static_cast<size_t>(i) * dstLine;
        // Equal depth is enough for a plain copy here, because the table was taken from the bitmap
        // itself.
        if (target == bm->bitCount)
            std::memcpy(dst, src, dstLine);
        else
            convertRow(src, from, dst, to, bm->cx, &nearest);
    }
    return static_cast<LONG>(lines);
}
