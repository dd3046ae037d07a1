// The metafile format: the graphics engine's picture metafiles (structured
// fields that begin with D3 A8 A8 at offset 2), whose bytes this handler
// moves in and out while the engine interprets them. Loading plays the
// picture into a bitmap of its boundary's size, scaled to half the screen
// when it is larger than the screen; saving records the bitmap as one image
// transfer.
//
// Departure: a picture that fits the screen is moved so that its boundary's
// lower-left corner is the bitmap's origin, as a larger one is; drawn at its
// own coordinates it would fall outside the bitmap unless it began at 0, 0.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "imaging/handlers/bmp_file.h"
#include "imaging/handlers/file_io.h"
#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/shared/bitmap_headers.h"

namespace {

constexpr BYTE kSignature[6] = {0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00};
constexpr ULONG kChunk = 65535;

HDC OpenMetafileDC(HAB hab) {
    DEVOPENSTRUC open{};
    open.pszDriverName = "DISPLAY";
    return DevOpenDC(hab, OD_METAFILE, "*", 2, &open, NULLHANDLE);
}

// Deletes the metafile on destruction.
struct OwnedMetafile {
    HMF hmf = NULLHANDLE;
    ~OwnedMetafile() {
        if (hmf != NULLHANDLE) GpiDeleteMetaFile(hmf);
    }
};

// The picture's own transforms, its character sets and bitmaps and drawing
// defaults loaded for the play only, its colour tables unrealised.
bool Play(HPS ps, HMF hmf) {
    const LONG options[PMF_DEFAULTS + 1] = {
        0,
        LT_NOMODIFY,
        RS_DEFAULT,
        LC_LOADDISC,
        RES_NORESET,
        SUP_NOSUPPRESS,
        CTAB_REPLACE,
        CREA_NOREALIZE,
        DDEF_LOADDISC,
    };
    LONG segments = 0;
    CHAR description[256];
    return GpiPlayMetaFile(ps, hmf, PMF_DEFAULTS + 1, options, &segments, sizeof description,
                           description) == GPI_OK;
}

HBITMAP CreateBitmap(HPS ps, LONG cx, LONG cy, USHORT bits) {
    BITMAPINFOHEADER2 header =
        PxlBitmapHeader(static_cast<ULONG>(cx), static_cast<ULONG>(cy), bits);
    return GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
}

}  // namespace

BOOL MetafileRecognize(HFORMAT, HFILE file) {
    FileReader in(file);
    BYTE head[8];
    return in.read(head, sizeof head) && std::memcmp(head + 2, kSignature, sizeof kSignature) == 0;
}

HBITMAP MetafileLoad(HFORMAT format, HFILE file, PVOID) {
    const HAB hab = AnchorOf(format);
    OwnedMetafile picture;
    const HDC recorder = OpenMetafileDC(hab);
    if (recorder == NULLHANDLE || (picture.hmf = DevCloseDC(recorder)) == NULLHANDLE)
        return NoBitmap(format, FMTERR_DEVICECONTEXT);
    FileReader in(file);
    std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[kChunk]);
    if (chunk == nullptr) return NoBitmap(format, FMTERR_MEMORY);
    for (LONG at = 0;;) {
        const std::size_t got = in.readSome(chunk.get(), kChunk);
        if (in.failed()) return NoBitmap(format, FMTERR_READ);
        if (got == 0) break;
        if (!GpiSetMetaFileBits(picture.hmf, at, static_cast<LONG>(got), chunk.get()))
            return NoBitmap(format, FMTERR_MEMORY);
        at += static_cast<LONG>(got);
    }

    OwnedBitmap bitmap;  // declared before the space: deleted after it let go of it
    MemorySpace space;
    if (!space.open(format, 0, 0)) return NULLHANDLE;
    const HPS ps = space.ps();
    LONG screenX, screenY;
    ScreenSize(&screenX, &screenY);
    bitmap.reset(CreateBitmap(ps, screenX, screenY, 1));
    if (bitmap.get() == NULLHANDLE || !space.select(bitmap.get()))
        return NoBitmap(format, FMTERR_CREATEBITMAP);

    // Measuring pass: the boundary of everything the picture draws.
    GpiSetDrawControl(ps, DCTL_DISPLAY, DCTL_OFF);
    GpiSetDrawControl(ps, DCTL_BOUNDARY, DCTL_ON);
    GpiResetBoundaryData(ps);
    RECTL box;
    if (!Play(ps, picture.hmf) || !GpiQueryBoundaryData(ps, &box))
        return NoBitmap(format, FMTERR_BOUNDARY);
    const std::int64_t width = std::int64_t{box.xRight} - box.xLeft + 1;
    const std::int64_t height = std::int64_t{box.yTop} - box.yBottom + 1;
    if (width <= 0 || height <= 0) return NoBitmap(format, FMTERR_BOUNDARY);
    // The picture is moved by minus its lower left corner, which must be representable.
    constexpr LONG kLowest = std::numeric_limits<LONG>::min();
    if (box.xLeft == kLowest || box.yBottom == kLowest) return NoBitmap(format, FMTERR_BOUNDARY);

    const POINTL corner{box.xLeft, box.yBottom}, back{-box.xLeft, -box.yBottom};
    MATRIXLF matrix;
    LONG cx = static_cast<LONG>(width), cy = static_cast<LONG>(height);
    if (width > screenX || height > screenY) {
        const std::int64_t halfX = screenX / 2, halfY = screenY / 2;
        const FIXED factor =
            static_cast<FIXED>(std::min(halfX * 65536 / width, halfY * 65536 / height));
        const FIXED scale[2] = {factor, factor};
        GpiScale(ps, &matrix, TRANSFORM_REPLACE, scale, &corner);
        GpiTranslate(ps, &matrix, TRANSFORM_ADD, &back);
        if (width >= height) {
            cx = static_cast<LONG>(halfX);
            cy = static_cast<LONG>(height * halfX / width);
        } else {
            cx = static_cast<LONG>(width * halfY / height);
            cy = static_cast<LONG>(halfY);
        }
    } else {
        GpiTranslate(ps, &matrix, TRANSFORM_REPLACE, &back);
    }
    GpiSetDefaultViewMatrix(ps, 9, &matrix, TRANSFORM_REPLACE);

    // Drawing pass into a bitmap of the final size and the device's colours.
    GpiSetDrawControl(ps, DCTL_BOUNDARY, DCTL_OFF);
    GpiSetDrawControl(ps, DCTL_DISPLAY, DCTL_ON);
    LONG caps[2] = {1, 24};  // planes, bit count
    DevQueryCaps(space.dc(), CAPS_COLOR_PLANES, 2, caps);
    space.select(NULLHANDLE);
    bitmap.reset(CreateBitmap(ps, std::max<LONG>(cx, 1), std::max<LONG>(cy, 1),
                              static_cast<USHORT>(caps[1])));
    if (bitmap.get() == NULLHANDLE || !space.select(bitmap.get()))
        return NoBitmap(format, FMTERR_CREATEBITMAP);
    GpiErase(ps);
    if (!Play(ps, picture.hmf)) return NoBitmap(format, FMTERR_BOUNDARY);
    space.select(NULLHANDLE);
    return bitmap.release();
}

BOOL MetafileSave(HFORMAT format, HFILE file, PVOID, HBITMAP bitmap) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kChunk + 1]);
    if (buffer == nullptr) return Fail(format, FMTERR_MEMORY);
    ULONG cx, cy;
    USHORT bits;
    if (!QueryBitmap(bitmap, &cx, &cy, &bits)) return Fail(format, FMTERR_CREATEBITMAP);
    const HAB hab = AnchorOf(format);
    const HDC dc = OpenMetafileDC(hab);
    if (dc == NULLHANDLE) return Fail(format, FMTERR_DEVICECONTEXT);
    SIZEL size{static_cast<LONG>(cx), static_cast<LONG>(cy)};
    const HPS ps = GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC);
    if (ps == NULLHANDLE) {
        if (HMF discarded = DevCloseDC(dc)) GpiDeleteMetaFile(discarded);
        return Fail(format, FMTERR_PRESSPACE);
    }
    const POINTL points[4] = {{0, 0},
                              {static_cast<LONG>(cx) - 1, static_cast<LONG>(cy) - 1},
                              {0, 0},
                              {static_cast<LONG>(cx), static_cast<LONG>(cy)}};
    const bool drawn = GpiWCBitBlt(ps, bitmap, 4, points, ROP_SRCCOPY, BBO_IGNORE) == GPI_OK;
    GpiDestroyPS(ps);
    OwnedMetafile picture;
    picture.hmf = DevCloseDC(dc);
    if (!drawn) return Fail(format, FMTERR_CREATEBITMAP);
    if (picture.hmf == NULLHANDLE) return Fail(format, FMTERR_DEVICECONTEXT);
    const LONG length = GpiQueryMetaFileLength(picture.hmf);
    if (length < 0) return Fail(format, FMTERR_DEVICECONTEXT);
    FileWriter out(file);
    for (LONG at = 0; at < length;) {
        const LONG n = std::min<LONG>(kChunk, length - at);
        if (GpiQueryMetaFileBits(picture.hmf, at, n, buffer.get()) != n ||
            !out.write(buffer.get(), static_cast<std::size_t>(n)))
            return Fail(format, FMTERR_WRITE);
        at += n;
    }
    return out.flush() || Fail(format, FMTERR_WRITE);
}
