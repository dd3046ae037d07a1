// Metafiles: recording of drawing calls on metafile spaces, the metafile
// handles and their bytes, and playback by calling the engine again.
#include <cstring>

#include "platform/graphics/bytes.h"
#include "platform/graphics/engine.h"

namespace gfx {
namespace {

// Holds the encoded form, which GpiPlayMetaFile decodes afresh on each play, so bytes changed
// through GpiSetMetaFileBits are first checked and take effect at the next play.
struct Metafile {
    std::vector<BYTE> bytes;
};

// One table serves the whole process. The Gpi functions below take engineLock before they reach
// it; addMetafile takes no lock itself.
HandleTable<Metafile>& metafiles() {
    static HandleTable<Metafile> t(0x50000);
    return t;
}

// Reads x before y, the order in which recordBlit writes them. It does not test the reader, so
// callers check r.ok() once they have read their fields.
POINTL readPoint(ByteReader& r) {
    const LONG x = static_cast<LONG>(r.le32());
    const LONG y = static_cast<LONG>(r.le32());
    return POINTL{x, y};
}

// Checks one order and, when execute is set, makes its call on hps.
bool runOrder(HPS hps, const Order& o, bool execute) {
    // GpiPlayMetaFile calls this twice for each order, first with execute false and then with it
    // true. Both passes parse the payload the same way, and the cases insist that it is used up
    // exactly: a payload that is too short or has bytes left over is refused. Results of the
    // drawing calls are ignored except for the blit.
    ByteReader r(o.payload.data(), o.payload.size());
    bool result = true;
    switch (o.opcode) {
        case MFO_SETCOLOR:
        case MFO_SETBACKCOLOR:
        case MFO_SETMIX:
        case MFO_SETBACKMIX:
        case MFO_SETLINETYPE: {
            const LONG v = static_cast<LONG>(r.le32());
            if (!r.ok() || r.remaining()) return false;
            if (!execute) return true;
            switch (o.opcode) {
                case MFO_SETCOLOR:
                    GpiSetColor(hps, v);
                    break;
                case MFO_SETBACKCOLOR:
                    GpiSetBackColor(hps, v);
                    break;
                case MFO_SETMIX:
                    GpiSetMix(hps, v);
                    break;
                case MFO_SETBACKMIX:
                    GpiSetBackMix(hps, v);
                    break;
                // The outer case labels leave only MFO_SETLINETYPE for this branch.
                default:
                    GpiSetLineType(hps, v);
                    break;
            }
            return true;
        }
        case MFO_COLORTABLE: {
            const ULONG options = r.le32();
            const LONG format = static_cast<LONG>(r.le32());
            const LONG start = static_cast<LONG>(r.le32());
            const LONG count = static_cast<LONG>(r.le32());
            // The count is bounded before it sizes the vector and enters the multiplication. A
            // count of 3 needs exactly 12 more bytes; a count of 0 needs none and gives an empty
            // table.
            if (!r.ok() || count < 0 || count > 512 ||
                r.remaining() != static_cast<size_t>(count) * 4)
                return false;
            std::vector<LONG> table(static_cast<size_t>(count));
            for (LONG& v : table) v = static_cast<LONG>(r.le32());
            if (execute) GpiCreateLogColorTable(hps, options, format, start, count, table.data());
            return true;
        }
        case MFO_MOVE:
        case MFO_LINE:
        case MFO_SETPEL: {
            const POINTL p = readPoint(r);
            if (!r.ok() || r.remaining()) return false;
            if (!execute) return true;
            if (o.opcode == MFO_MOVE)
                GpiMove(hps, &p);
            else if (o.opcode == MFO_LINE)
                GpiLine(hps, &p);
            else
                GpiSetPel(hps, &p);
            return true;
        }
        case MFO_BOX: {
            const LONG control = static_cast<LONG>(r.le32());
            const POINTL p = readPoint(r);
            const LONG h = static_cast<LONG>(r.le32());
            const LONG v = static_cast<LONG>(r.le32());
            if (!r.ok() || r.remaining()) return false;
            if (execute) GpiBox(hps, control, &p, h, v);
            return true;
        }
        case MFO_CHARSTRINGAT: {
            const POINTL p = readPoint(r);
            const ULONG n = r.le32();
            const BYTE* text = r.bytes(n);
            // The text has no terminator in the payload, so its length n goes along with the
            // pointer. The pointer is into the order's own payload and is used only while the
            // order exists.
            if (!r.ok() || r.remaining()) return false;
            if (execute)
                GpiCharStringAt(hps, &p, static_cast<LONG>(n), reinterpret_cast<PCSZ>(text));
            return true;
        }
        case MFO_SETFONT: {
            const LONG size = static_cast<LONG>(r.le32());
            const ULONG n = r.le16();
            const BYTE* name = r.bytes(n);
            if (!r.ok() || r.remaining()) return false;
            if (execute) {
                // The name in the payload is not terminated either, but GpiSetFont takes no
                // length, so a terminated copy is made. An empty name is passed as null.
                std::string family(reinterpret_cast<const char*>(name), n);
                GpiSetFont(hps, family.empty() ? nullptr : family.c_str(), size);
            }
            return true;
        }
        case MFO_ERASE:
            if (r.remaining()) return false;
            if (execute) GpiErase(hps);
            return true;
        case MFO_BITBLT: {
            const LONG count = static_cast<LONG>(r.le32());
            // Must come before the loop, since points has room for four entries and count decides
            // how many are written.
            if (count != 3 && count != 4) return false;
            POINTL points[4];
            for (LONG i = 0; i < count; ++i) points[i] = readPoint(r);
            const LONG rop = static_cast<LONG>(r.le32());
            const ULONG options = r.le32();
            BITMAPINFOHEADER2 header{};
            header.cbFix = 16;
            header.cx = r.le32();
            header.cy = r.le32();
            header.cPlanes = 1;
            header.cBitCount = r.le16();
            const ULONG entries = r.le16();
            // Bounds the colour table before the loop below stores into argbColor.
            if (!r.ok() || entries > BITMAP_MAX_COLORS) return false;
            auto info = std::make_unique<BITMAPINFO2>();
            *info = BITMAPINFO2{};
            info->cbFix = 16;
            info->cx = header.cx;
            info->cy = header.cy;
            info->cPlanes = 1;
            info->cBitCount = header.cBitCount;
            info->cclrUsed = entries;
            for (ULONG i = 0; i < entries; ++i) {
                // Blue, green, red, then the option byte: the same order as in recordBlit.
                info->argbColor[i].bBlue = r.u8();
                info->argbColor[i].bGreen = r.u8();
                info->argbColor[i].bRed = r.u8();
                info->argbColor[i].fcOptions = r.u8();
            }
            const BYTE bits = static_cast<BYTE>(header.cBitCount);
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) return false;
            if (header.cx == 0 || header.cy == 0 || header.cx > 0xFFFFFF || header.cy > 0xFFFFFF)
                return false;
            // Computed in 64 bits because the largest width and height accepted above give a
            // product far beyond 32 bits: a 24-bit line of 0xFFFFFF pels alone takes about 50
            // million bytes.
            const std::uint64_t need =
                static_cast<std::uint64_t>(BitmapLineBytes(bits, header.cx)) * header.cy;
            // Stands before the execute test so that the checking pass also proves the pel data to
            // be exactly as long as the dimensions demand.
            if (!r.ok() || r.remaining() != need) return false;
            if (!execute) return true;
            const BYTE* pels = r.bytes(static_cast<size_t>(need));
            // The bitmap lives for this one order. It is deleted whether or not the blit succeeds,
            // and the blit's outcome is kept in result so that the deletion cannot hide it.
            const HBITMAP hbm = GpiCreateBitmap(NULLHANDLE, &header, CBM_INIT, pels, info.get());
            if (hbm == NULLHANDLE) return false;
            result = GpiWCBitBlt(hps, hbm, count, points, rop, options) != GPI_ERROR;
            GpiDeleteBitmap(hbm);
            return result;
        }
        default:
            return false;
    }
}

}  // namespace

Recording::~Recording() = default;

// Takes the bytes by value and moves them in, so the new metafile owns its data. A caller passing
// an lvalue, as GpiCopyMetaFile does, gets an independent copy.
HMF addMetafile(std::vector<BYTE> bytes) {
    auto mf = std::make_unique<Metafile>();
    mf->bytes = std::move(bytes);
    return metafiles().add(std::move(mf));
}

bool recording(const PresentationSpace& ps) {
    return ps.kind == SpaceKind::Metafile;
}

// Does nothing when the space has no device context or that context is not recording, so callers
// get no sign that an order was dropped. Orders are kept in the order of the calls, which is also
// the order of playback.
void recordOrder(PresentationSpace& ps, BYTE opcode, std::vector<BYTE> payload) {
    DeviceContext* dc = findDC(ps.hdc);
    if (!dc || !dc->recording) return;
    dc->recording->orders.push_back(Order{opcode, std::move(payload)});
}

void recordColorTable(PresentationSpace& ps, ULONG options, LONG format, LONG start, LONG count,
                      const LONG* table) {
    ByteWriter w;
    // Only these two formats carry a table. For others the count is recorded as 0 and table is
    // never read. With a table of 3 entries the payload is 16 + 12 = 28 bytes, which is the length
    // runOrder checks for.
    const bool withTable = format == LCOLF_CONSECRGB || format == LCOLF_INDRGB;
    const LONG n = withTable ? count : 0;
    w.le32(options);
    w.le32(static_cast<ULONG>(format));
    w.le32(static_cast<ULONG>(start));
    w.le32(static_cast<ULONG>(n));
    for (LONG i = 0; i < n; ++i) w.le32(static_cast<ULONG>(table[i]));
    recordOrder(ps, MFO_COLORTABLE, std::move(w.bytes()));
}

void recordBlit(PresentationSpace& ps, LONG count, const POINTL* points, LONG rop, ULONG options,
                Bitmap& source) {
    // Comes before any field of the bitmap is read. The pels are then copied into the order, so
    // later drawing into the source bitmap or its deletion does not change the recording.
    source.syncNative();
    ByteWriter w;
    // The field order here must match the MFO_BITBLT case of runOrder. With three points, the part
    // before the colour table is 4 + 24 + 8 + 8 + 4 = 48 bytes.
    w.le32(static_cast<ULONG>(count));
    for (LONG i = 0; i < count; ++i) {
        w.le32(static_cast<ULONG>(points[i].x));
        w.le32(static_cast<ULONG>(points[i].y));
    }
    w.le32(static_cast<ULONG>(rop));
    w.le32(options);
    w.le32(source.cx);
    w.le32(source.cy);
    w.le16(source.bitCount);
    w.le16(static_cast<ULONG>(source.table.size()));
    for (const RGB2& e : source.table) {
        w.u8(e.bBlue);
        w.u8(e.bGreen);
        w.u8(e.bRed);
        // The option byte of the source entry is not recorded; playback reads 0 for it.
        w.u8(0);
    }
    // The pels come last and carry no length of their own. Playback derives the length from width,
    // height and depth and refuses the order if it differs.
    w.raw(source.bits.data(), source.bits.size());
    recordOrder(ps, MFO_BITBLT, std::move(w.bytes()));
}

}  // namespace gfx

using namespace gfx;

LONG GpiQueryMetaFileLength(HMF hmf) {
    Guard g(engineLock());
    Metafile* mf = metafiles().find(hmf);
    return mf ? static_cast<LONG>(mf->bytes.size()) : GPI_ALTERROR;
}

LONG GpiQueryMetaFileBits(HMF hmf, LONG offset, LONG count, PBYTE data) {
    Guard g(engineLock());
    Metafile* mf = metafiles().find(hmf);
    if (!mf || offset < 0 || count < 0 || (count > 0 && !data)) return GPI_ALTERROR;
    // An offset equal to the length passes and leads to a result of 0 bytes. Larger ones must be
    // refused here, or the subtraction below would wrap.
    if (static_cast<size_t>(offset) > mf->bytes.size()) return GPI_ALTERROR;
    // A request past the end is cut short, not refused: with 100 bytes held, offset 90 and count
    // 50 copy 10.
    const size_t n =
        std::min(static_cast<size_t>(count), mf->bytes.size() - static_cast<size_t>(offset));
    if (n) std::memcpy(data, mf->bytes.data() + offset, n);
    return static_cast<LONG>(n);
}

BOOL GpiSetMetaFileBits(HMF hmf, LONG offset, LONG count, const BYTE* data) {
    Guard g(engineLock());
    Metafile* mf = metafiles().find(hmf);
    if (!mf || offset < 0 || count < 0 || (count > 0 && !data)) return FALSE;
    if (static_cast<size_t>(offset) > mf->bytes.size()) return FALSE;
    // Given the check above, this can only shorten the data. Everything from offset on is dropped,
    // even beyond the new bytes: 100 bytes held, offset 40 and count 10 leave 50.
    mf->bytes.resize(static_cast<size_t>(offset));
    mf->bytes.insert(mf->bytes.end(), data, data + count);
    return TRUE;
}

BOOL GpiDeleteMetaFile(HMF hmf) {
    Guard g(engineLock());
    return metafiles().take(hmf) ? TRUE : FALSE;
}

HMF GpiCopyMetaFile(HMF hmf) {
    Guard g(engineLock());
    Metafile* mf = metafiles().find(hmf);
    return mf ? addMetafile(mf->bytes) : NULLHANDLE;
}

LONG GpiPlayMetaFile(HPS hps, HMF hmf, LONG count, const LONG* options, PLONG segCount,
                     LONG descLength, PSZ description) {
    Guard g(engineLock());
    Metafile* mf = metafiles().find(hmf);
    PresentationSpace* ps = findPS(hps);
    if (!mf || !ps || count < 0 || (count > 0 && !options)) return GPI_ERROR;
    std::string name;
    std::vector<Order> orders;
    // Decoding makes its own copy of the orders, so the drawing below no longer depends on the
    // metafile's bytes.
    if (!decodeMetafile(mf->bytes.data(), mf->bytes.size(), &name, &orders)) return GPI_ERROR;
    // Every order is checked before the first is drawn and before any output is written, so
    // malformed data leave the space and the caller's variables untouched.
    for (const Order& o : orders)
        if (!runOrder(hps, o, false)) return GPI_ERROR;
    if (segCount) *segCount = 1;
    if (description && descLength > 0) {
        // One byte is kept for the terminator. For the name INVOICE1 and a descLength of 5, the
        // caller gets INVO and a zero byte.
        const size_t n = std::min(name.size(), static_cast<size_t>(descLength - 1));
        std::memcpy(description, name.data(), n);
        description[n] = '\0';
    }
    // Entries beyond count read as 0, the default value of the options, so a short array or none
    // at all is valid.
    auto option = [&](LONG i) { return i < count ? options[i] : 0; };
    // Returns before the reset, so RES_RESET has no effect together with SUP_SUPPRESS. The segment
    // count and description are already filled in.
    if (option(PMF_SUPPRESS) == SUP_SUPPRESS) return GPI_OK;
    if (option(PMF_RESET) == RES_RESET) ps->reset();
    // The recording starts from default attributes; the space's own come back after.
    PresentationSpace saved = *ps;
    // The matrix is carried across the reset so that the recording is drawn under the transform
    // the caller had set.
    const MATRIXLF matrix = ps->matrix;
    ps->reset();
    ps->matrix = matrix;
    bool ok = true;
    // runOrder stands left of && so that later orders still run after one has failed; the failure
    // only shows in the return value.
    for (const Order& o : orders) ok = runOrder(hps, o, true) && ok;
    // The space is looked up again after the calls, and the restore is skipped if it no longer
    // exists.
    if ((ps = findPS(hps)) != nullptr) {
        // These four keep their values from after playback, while all else returns to the saved
        // state. Restoring bounds as well would lose what the playback accumulated.
        const bool display = ps->display, boundary = ps->boundary;
        const RECTL bounds = ps->bounds;
        const HBITMAP bitmap = ps->bitmap;
        *ps = saved;
        ps->display = display;
        ps->boundary = boundary;
        ps->bounds = bounds;
        ps->bitmap = bitmap;
    }
    return ok ? GPI_OK : GPI_ERROR;
}
