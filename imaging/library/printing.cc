// _PXLPRINTIMAGE: a copy of the bitmap, dithered for printers of fewer than
// three colours, stretched into its rectangle of the page in one document.
// The caller's bitmap is never selected anywhere nor changed.
#include <algorithm>
#include <cstring>
#include <string>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/graphics/bitmap.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"

namespace {

constexpr USHORT kPrintPattern = 3;  // predefined pattern dithering for the printer
constexpr LONG kPrintDarkness = 3;

// What one print holds, released in reverse order on every path.
struct PrintResources {
    HAB hab = 0;
    HDC printerDc = NULLHANDLE;
    HPS printerPs = NULLHANDLE;
    HDC memoryDc = NULLHANDLE;
    HPS memoryPs = NULLHANDLE;
    HBITMAP copy = NULLHANDLE;
    HBITMAP dithered = NULLHANDLE;

    // A presentation space goes before the device context it is associated with, and the bitmaps
    // go last.
    ~PrintResources() {
        if (memoryPs != NULLHANDLE) {
            // Taken out of the presentation space first, since GpiDeleteBitmap fails for a bitmap
            // that is still selected.
            GpiSetBitmap(memoryPs, NULLHANDLE);
            GpiDestroyPS(memoryPs);
        }
        if (memoryDc != NULLHANDLE) DevCloseDC(memoryDc);
        if (printerPs != NULLHANDLE) GpiDestroyPS(printerPs);
        if (printerDc != NULLHANDLE) DevCloseDC(printerDc);
        if (dithered != NULLHANDLE) GpiDeleteBitmap(dithered);
        if (copy != NULLHANDLE) GpiDeleteBitmap(copy);
    }
};

// A new bitmap of the same size, bit count and colour table.
HBITMAP CopyBitmap(HAB hab, HBITMAP source) {
    BITMAPINFOHEADER2 params = PxlBitmapHeader(0, 0, 0);
    // An unreadable header or an empty bitmap ends the print before any device is opened.
    if (!GpiQueryBitmapInfoHeader(source, &params) || params.cx == 0 || params.cy == 0)
        return NULLHANDLE;
    HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    if (dc == NULLHANDLE) return NULLHANDLE;
    SIZEL size{static_cast<LONG>(params.cx), static_cast<LONG>(params.cy)};
    HPS ps = GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC);
    HBITMAP copy = NULLHANDLE;
    // The source is selected only while its bits are read and is taken out again below. A bitmap
    // can be selected in one presentation space at a time, so this fails if the caller still has
    // it selected elsewhere.
    if (ps != NULLHANDLE && GpiSetBitmap(ps, source) != HBM_ERROR) {
        auto info = PxlBitmapInfo(params.cx, params.cy, params.cBitCount);
        std::string bits(
            static_cast<size_t>(BitmapLineBytes(params.cBitCount, params.cx)) * params.cy, '\0');
        // Besides the bits, this call fills the colour table in info, which GpiCreateBitmap then
        // uses. Fewer rows than asked for count as failure and leave copy null.
        if (GpiQueryBitmapBits(ps, 0, static_cast<LONG>(params.cy),
                               reinterpret_cast<PBYTE>(bits.data()),
                               info.get()) == static_cast<LONG>(params.cy))
            copy = GpiCreateBitmap(NULLHANDLE, &params, CBM_INIT,
                                   reinterpret_cast<const BYTE*>(bits.data()), info.get());
        GpiSetBitmap(ps, NULLHANDLE);
    }
    if (ps != NULLHANDLE) GpiDestroyPS(ps);
    DevCloseDC(dc);
    return copy;
}

HDC OpenPrinter(HAB hab, const PXLPRINTER& printer, const std::string& file, PCSZ parameters) {
    DEVOPENSTRUC open{};
    // The address decides the route: without a file it is the queue and the job is spooled
    // (OD_QUEUED); with one it is the file, written directly by the driver (OD_DIRECT).
    open.pszLogAddress = file.empty() ? printer.szQueueName : file.c_str();
    open.pszDriverName = printer.szDriverName;
    open.pdriv = printer.pJobProperties;
    open.pszDataType = "VX_Q_STD";
    open.pszComment = printer.szComment;
    open.pszQueueProcParams = parameters;
    // The 7 reaches as far as pszQueueProcParams; the queue processor name before it stays null
    // from the zeroed structure.
    return DevOpenDC(hab, file.empty() ? OD_QUEUED : OD_DIRECT, "*", 7, &open, NULLHANDLE);
}

LONG Capability(HDC dc, LONG index) {
    // A failed query counts as 0. For the colours that leads to the dithering path; for the page
    // size it makes the target rectangle empty, and Print fails.
    LONG value = 0;
    return DevQueryCaps(dc, index, 1, &value) ? value : 0;
}

bool Print(HIAB instance, HBITMAP bitmap, const RECTL* placement, const PXLPRINTER& printer) {
    PrintResources r;
    const HAB hab = instance->hab;
    r.copy = CopyBitmap(hab, bitmap);
    if (r.copy == NULLHANDLE) return false;

    // A file name is the user's (a platform or host path); the device writes the host file.
    std::string file;
    // strnlen keeps the read inside the field even when no NUL ends it.
    const std::string name(printer.szFileName,
                           strnlen(printer.szFileName, sizeof printer.szFileName));
    if (!name.empty() && DrvResolve(name.c_str(), file) != NO_ERROR) return false;
    // Opened first without a colour parameter, because the number of colours can be asked only of
    // an open device.
    r.printerDc = OpenPrinter(hab, printer, file, "COP=1");
    if (r.printerDc == NULLHANDLE) return false;

    HBITMAP image = r.copy;
    if (Capability(r.printerDc, CAPS_COLORS) < 3) {
        PXLDITHER dither{0x00010000, kPrintDarkness};
        r.dithered = PxlDitherImage(instance, r.copy, &dither, PxlPredefinedPattern(kPrintPattern));
        // PXLERR_MONOCHROME is the one dithering error that lets the print go on, with the
        // undithered copy; any other error ends it.
        if (r.dithered != NULLHANDLE) {
            image = r.dithered;
        } else if (PxlQueryErrorCode(instance) != PxlOwnError(PXLERR_MONOCHROME)) {
            return false;
        }
    } else {
        // The parameters are fixed when the device is opened, so a colour printer is closed and
        // opened again with "COL=C". The handle is replaced at once, so a failed second open
        // leaves null and the destructor does not close the first one twice.
        DevCloseDC(r.printerDc);
        r.printerDc = OpenPrinter(hab, printer, file, "COP=1 COL=C");
        if (r.printerDc == NULLHANDLE) return false;
    }

    SIZEL bitmapSize{};
    if (!GpiQueryBitmapDimension(image, &bitmapSize)) return false;
    const LONG pageHeight = Capability(r.printerDc, CAPS_HEIGHT);
    const LONG pageWidth = Capability(r.printerDc, CAPS_WIDTH);
    // Without a placement the image goes to the lower left corner of the page at its own size.
    RECTL target =
        placement != nullptr ? *placement : RECTL{0, 0, bitmapSize.cx - 1, bitmapSize.cy - 1};
    // Clips the inclusive corners to the page: on a page 2000 wide, -10 to 2100 becomes 0 to 1999.
    // The source corners further down still span the whole bitmap, so the image is fitted into
    // what remains, not cropped.
    target.xLeft = std::max<LONG>(target.xLeft, 0);
    target.yBottom = std::max<LONG>(target.yBottom, 0);
    target.xRight = std::min<LONG>(target.xRight, pageWidth - 1);
    target.yTop = std::min<LONG>(target.yTop, pageHeight - 1);
    // A placement wholly off the page ends here; so does a page width of 0, which makes xRight -1.
    if (target.xRight < target.xLeft || target.yTop < target.yBottom) return false;

    // A zero size lets the presentation space take the device's own page size.
    SIZEL none{0, 0};
    r.printerPs = GpiCreatePS(hab, r.printerDc, &none, PU_PELS | GPIA_ASSOC);
    if (r.printerPs == NULLHANDLE) return false;
    // Made compatible with the printer's context, so that the bitmap can be transferred to it.
    r.memoryDc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, r.printerDc);
    if (r.memoryDc == NULLHANDLE) return false;
    r.memoryPs = GpiCreatePS(hab, r.memoryDc, &bitmapSize, PU_PELS | GPIA_ASSOC);
    if (r.memoryPs == NULLHANDLE || GpiSetBitmap(r.memoryPs, image) == HBM_ERROR) return false;

    const std::string document(printer.szDocumentName,
                               strnlen(printer.szDocumentName, sizeof printer.szDocumentName));
    // Started only after everything is set up, so that the failures above leave no begun document
    // behind.
    if (DevEscape(r.printerDc, DEVESC_STARTDOC, static_cast<LONG>(document.size()),
                  reinterpret_cast<const BYTE*>(document.data()), nullptr, nullptr) != DEV_OK)
        return false;
    // Target corners first, then source corners. Four points instead of three let the two sizes
    // differ, which makes GpiBitBlt stretch.
    const POINTL points[4] = {{target.xLeft, target.yBottom},
                              {target.xRight, target.yTop},
                              {0, 0},
                              {bitmapSize.cx, bitmapSize.cy}};
    if (GpiBitBlt(r.printerPs, r.memoryPs, 4, points, ROP_SRCCOPY, BBO_IGNORE) != GPI_OK) {
        // The document is already open here, so it must be aborted or a partial job would remain.
        DevEscape(r.printerDc, DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
        return false;
    }
    LONG idSize = 0;
    return DevEscape(r.printerDc, DEVESC_ENDDOC, 0, nullptr, &idSize, nullptr) == DEV_OK;
}

}  // namespace

BOOL ExpPrintImage(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer) {
    if (printer == nullptr) {
        SetOwnError(instance, PXLERR_PRINT);
        return FALSE;
    }
    // The flag stands only while Print runs and is cleared before the result is looked at, so
    // success and failure both leave it off.
    instance->status |= PXLS_PRINTING;
    const bool printed = Print(instance, bitmap, placement, *printer);
    instance->status &= static_cast<USHORT>(~PXLS_PRINTING);
    // Failures inside Print, whatever their cause, are reported to the caller as PXLERR_PRINT.
    if (!printed) SetOwnError(instance, PXLERR_PRINT);
    return printed ? TRUE : FALSE;
}
