// Two memory device contexts and spaces, one for the source and one for the
// output; two line buffers whatever the bitmap's size.
#include "imaging/library/dither.h"

#include <cstring>
#include <vector>

#include "imaging/library/dither_core.h"
#include "imaging/shared/bitmap_headers.h"
#include "imaging/shared/segments.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"

namespace {

// A memory device context and a presentation space on it, released in order.
class MemorySpace {
  public:
    // A failure leaves the handle null, and without a device context no space is tried. Callers
    // check dc() before ps() to tell the two errors apart.
    MemorySpace(HAB hab, SIZEL size) {
        hdc_ = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        if (hdc_ != NULLHANDLE) hps_ = GpiCreatePS(hab, hdc_, &size, PU_PELS | GPIA_ASSOC);
    }
    ~MemorySpace() {
        if (hps_ != NULLHANDLE) {
            // The bitmap is taken out first, so it can be selected or deleted elsewhere
            // afterwards; the space then goes before the device context it is associated with.
            GpiSetBitmap(hps_, NULLHANDLE);
            GpiDestroyPS(hps_);
        }
        if (hdc_ != NULLHANDLE) DevCloseDC(hdc_);
    }
    // A copy would release the same handles twice.
    MemorySpace(const MemorySpace&) = delete;
    MemorySpace& operator=(const MemorySpace&) = delete;

    HDC dc() const { return hdc_; }
    HPS ps() const { return hps_; }

  private:
    HDC hdc_ = NULLHANDLE;
    HPS hps_ = NULLHANDLE;
};

// A segment freed on every path.
class Segment {
  public:
    // The pointer is null when the allocation fails, so callers test get() before use.
    explicit Segment(ULONG size) : p_(static_cast<BYTE*>(PxlAllocSegment(size))) {}
    ~Segment() {
        if (p_ != nullptr) PxlFreeSegment(p_);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    BYTE* get() const { return p_; }

  private:
    BYTE* p_;
};

}  // namespace

// Reads one source line for each output line as 8-bit colour indexes, dithers it to one bit per
// pixel and writes it to a new bitmap, which then belongs to the caller. On failure it returns 0
// with *error set; on success *error is left alone.
HBITMAP DitherBitmap(HAB hab, HBITMAP source, const PXLDITHER& settings, const USHORT* pattern,
                     USHORT* error) {
    BITMAPINFOHEADER2 params = PxlBitmapHeader(0, 0, 0);
    if (!GpiQueryBitmapInfoHeader(source, &params)) {
        *error = PXLERR_BITMAP;
        return 0;
    }
    if (params.cBitCount == 1) {
        *error = PXLERR_MONOCHROME;
        return 0;
    }
    const ULONG width = dither::ScaledSize(params.cx, settings.scale);
    const ULONG height = dither::ScaledSize(params.cy, settings.scale);

    MemorySpace in(hab, SIZEL{static_cast<LONG>(params.cx), static_cast<LONG>(params.cy)});
    if (in.dc() == NULLHANDLE) {
        *error = PXLERR_DEVICECONTEXT;
        return 0;
    }
    if (in.ps() == NULLHANDLE || GpiSetBitmap(in.ps(), source) == HBM_ERROR) {
        *error = PXLERR_PRESSPACE;
        return 0;
    }
    MemorySpace out(hab, SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)});
    if (out.dc() == NULLHANDLE) {
        *error = PXLERR_DEVICECONTEXT;
        return 0;
    }
    if (out.ps() == NULLHANDLE) {
        *error = PXLERR_PRESSPACE;
        return 0;
    }
    BITMAPINFOHEADER2 outHeader = PxlBitmapHeader(width, height, 1);
    // Scaling can bring a side down to 0; that is reported as a failed creation without asking for
    // a bitmap.
    HBITMAP result = width == 0 || height == 0
                         ? NULLHANDLE
                         : GpiCreateBitmap(out.ps(), &outHeader, 0, nullptr, nullptr);
    if (result == NULLHANDLE) {
        *error = PXLERR_CREATEBITMAP;
        return 0;
    }
    if (GpiSetBitmap(out.ps(), result) == HBM_ERROR) {
        GpiDeleteBitmap(result);
        *error = PXLERR_CREATEBITMAP;
        return 0;
    }

    // Sized for 8 bits per pixel whatever the source has, because the reads below ask for that
    // format and the conversion is done by GPI.
    const ULONG sourceLine = BitmapLineBytes(8, params.cx);
    const ULONG outLine = BitmapLineBytes(1, width);
    Segment sourceRow(sourceLine);
    Segment outRow(outLine);
    if (sourceRow.get() == nullptr || outRow.get() == nullptr) {
        // A bitmap cannot be deleted while it is selected in a space, so it is taken out first.
        GpiSetBitmap(out.ps(), NULLHANDLE);
        GpiDeleteBitmap(result);
        *error = PXLERR_NOMEMORY;
        return 0;
    }

    // The 256-entry table of the 8-bit reading, and the output's own colours.
    auto sourceInfo = PxlBitmapInfo(0, 0, 8);
    // This read is for the colour table it fills in; the pixels are overwritten by the first read
    // in the loop.
    GpiQueryBitmapBits(in.ps(), 0, 1, sourceRow.get(), sourceInfo.get());
    // Darkness is worked into the 256 entries once, so the loop needs only a lookup for a pixel.
    const std::array<BYTE, 256> intensity =
        dither::IntensityTable(sourceInfo->argbColor, settings.darkness);
    auto outInfo = PxlBitmapInfo(0, 0, 1);
    // Reading zero lines without a buffer fetches just the colour table, so the bits written below
    // are taken in the output bitmap's own colours.
    GpiQueryBitmapBits(out.ps(), 0, 0, nullptr, outInfo.get());

    dither::RowDitherer rows(pattern, params.cx, width, settings.scale);
    // Bytes at the end of the line that the ditherer does not fill are then zero and not leftover
    // memory.
    std::memset(outRow.get(), 0, outLine);
    bool ok = true;
    for (ULONG y = 0; y < height && ok; ++y) {
        // Output lines are matched back to source lines, so one source line may be read again for
        // several output lines or skipped.
        auto row = static_cast<LONG>(dither::SourceIndex(y, settings.scale));
        ok = GpiQueryBitmapBits(in.ps(), row, 1, sourceRow.get(), sourceInfo.get()) == 1;
        if (!ok) break;
        rows.Row(sourceRow.get(), y, intensity, outRow.get());
        ok = GpiSetBitmapBits(out.ps(), static_cast<LONG>(y), 1, outRow.get(), outInfo.get()) == 1;
    }
    // Done on both outcomes: a finished bitmap is handed over unselected, and a failed one can be
    // deleted.
    GpiSetBitmap(out.ps(), NULLHANDLE);
    if (!ok) {
        GpiDeleteBitmap(result);
        *error = PXLERR_BITMAP;
        return 0;
    }
    return result;
}
