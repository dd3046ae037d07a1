// Device contexts and presentation spaces on them: memory, information,
// queued and direct printers, metafiles; capabilities and escapes.
#include <cups/cups.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "platform/graphics/engine.h"
#include "platform/graphics/print_job.h"
#include "platform/graphics/qt_bridge.h"
#include "platform/graphics/spooler.h"

namespace gfx {
namespace {

// Opens, queries and closes device contexts, and creates presentation spaces on them. A context's
// type decides what it carries: a Recording for metafiles, a PrintJob for printers and information
// contexts, neither for memory. DevEscape drives the job through its document, and closing a
// context turns a recording into a metafile or aborts the job. Spaces and contexts refer to each
// other by handle, so destroying or reassociating either side has to clear the other's link. The
// exported calls that touch these tables hold engineLock.
HandleTable<DeviceContext>& contexts() {
    static HandleTable<DeviceContext> t(0x40000);
    return t;
}

// True for information contexts as well, since they also carry a job; callers that mean real
// output must check the type too.
bool isPrinter(const DeviceContext& dc) {
    return dc.job != nullptr;
}

// Starts from the display's values and replaces those that differ on paper. displayCaps has to run
// first because it clears the whole array.
void printerCaps(const PrintJob& job, LONG* caps) {
    displayCaps(caps);
    caps[CAPS_FAMILY] = 2;
    caps[CAPS_TECHNOLOGY] = 3;  // raster printer
    caps[CAPS_WIDTH] = job.widthPels();
    caps[CAPS_HEIGHT] = job.heightPels();
    // Dots per inch become pels per metre: 300 dpi gives 11811.
    caps[CAPS_HORIZONTAL_RESOLUTION] = static_cast<LONG>(job.dpi / 0.0254);
    caps[CAPS_VERTICAL_RESOLUTION] = static_cast<LONG>(job.dpi / 0.0254);
    caps[CAPS_HORIZONTAL_FONT_RES] = job.dpi;
    caps[CAPS_VERTICAL_FONT_RES] = job.dpi;
    caps[CAPS_COLORS] = job.color ? 16777216 : 2;
    caps[CAPS_PHYS_COLORS] = caps[CAPS_COLORS];
    caps[CAPS_COLOR_BITCOUNT] = job.color ? 24 : 1;
    caps[CAPS_COLOR_INDEX] = job.color ? 255 : 1;
}

}  // namespace

// Recursive, so that a call made under the lock, such as GpiSetBitmap from GpiDestroyPS, may take
// it again on the same thread.
std::recursive_mutex& engineLock() {
    static std::recursive_mutex m;
    return m;
}

DeviceContext* findDC(HDC hdc) {
    return contexts().find(hdc);
}
HDC addDC(std::unique_ptr<DeviceContext> dc) {
    return contexts().add(std::move(dc));
}
std::unique_ptr<DeviceContext> takeDC(HDC hdc) {
    return contexts().take(hdc);
}
// Defined here, where PrintJob is a complete type, as destroying the job requires.
DeviceContext::~DeviceContext() = default;

void displayCaps(LONG* caps) {
    // This size is used when there is no GUI application or no screen, and gives 128 x 48
    // characters of 8 x 16.
    LONG width = 1024, height = 768;
    if (QGuiApplication::instance()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            width = s->geometry().width();
            height = s->geometry().height();
        }
    }
    // Capabilities not set below are reported as 0.
    std::memset(caps, 0, sizeof(LONG) * CAPS_COUNT);
    caps[CAPS_FAMILY] = 1;
    caps[CAPS_IO_CAPS] = 2;
    caps[CAPS_TECHNOLOGY] = 1;  // raster display
    caps[CAPS_DRIVER_VERSION] = 0x0100;
    caps[CAPS_WIDTH] = width;
    caps[CAPS_HEIGHT] = height;
    caps[CAPS_CHAR_WIDTH] = 8;
    caps[CAPS_CHAR_HEIGHT] = 16;
    caps[CAPS_WIDTH_IN_CHARS] = width / 8;
    caps[CAPS_HEIGHT_IN_CHARS] = height / 16;
    caps[CAPS_HORIZONTAL_RESOLUTION] = 3780;  // 96 dpi in pels per metre
    caps[CAPS_VERTICAL_RESOLUTION] = 3780;
    caps[CAPS_SMALL_CHAR_WIDTH] = 6;
    caps[CAPS_SMALL_CHAR_HEIGHT] = 10;
    caps[CAPS_COLORS] = 16777216;
    caps[CAPS_COLOR_PLANES] = 1;
    caps[CAPS_COLOR_BITCOUNT] = 24;
    caps[CAPS_COLOR_TABLE_SUPPORT] = 1;
    caps[CAPS_MOUSE_BUTTONS] = 3;
    caps[CAPS_BITMAP_FORMATS] = 5;
    caps[CAPS_RASTER_CAPS] = 1;
    caps[CAPS_GRAPHICS_CHAR_WIDTH] = 8;
    caps[CAPS_GRAPHICS_CHAR_HEIGHT] = 16;
    caps[CAPS_HORIZONTAL_FONT_RES] = 96;
    caps[CAPS_VERTICAL_FONT_RES] = 96;
    caps[CAPS_PHYS_COLORS] = 16777216;
    caps[CAPS_COLOR_INDEX] = 255;
}

// Null when the space has no context or its context has no job, so callers must check before
// drawing.
QPainter* printerPainter(PresentationSpace& ps) {
    DeviceContext* dc = findDC(ps.hdc);
    return dc && dc->job ? dc->job->painter() : nullptr;
}

}  // namespace gfx

using namespace gfx;

HDC DevOpenDC(HAB, LONG type, PCSZ, LONG count, const DEVOPENSTRUC* data, HDC) {
    Guard g(engineLock());
    // The context is registered only at the very end, so each early return frees it together with
    // a half-prepared job.
    auto dc = std::make_unique<DeviceContext>();
    dc->type = type;
    switch (type) {
        case OD_MEMORY:
            break;
        case OD_METAFILE:
            dc->recording = std::make_shared<Recording>();
            break;
        case OD_QUEUED:
        case OD_DIRECT:
        case OD_INFO: {
            if (!data || count < 1) return NULLHANDLE;
            auto job = std::make_unique<PrintJob>();
            job->type = type;
            const std::string address = data->pszLogAddress ? data->pszLogAddress : "";
            // The logical address is the output file for OD_DIRECT and the queue name otherwise.
            // Only an information context may leave it empty.
            if (type == OD_DIRECT) {
                if (address.empty()) return NULLHANDLE;
                job->file = address;
            } else {
                job->queue = address;
                if (type == OD_QUEUED && address.empty()) return NULLHANDLE;
            }
            job->configure(*data, count);
            if (job->dataType != "VX_Q_STD" && job->dataType != "VX_Q_RAW") return NULLHANDLE;
            // An information context accepts either data type in the open data but continues as
            // VX_Q_STD.
            if (type == OD_INFO) job->dataType = "VX_Q_STD";
            if (type != OD_DIRECT && !job->queue.empty()) {
                // A CUPS destination tells whether it prints colour.
                if (cups_dest_t* d =
                        cupsGetNamedDest(CUPS_HTTP_DEFAULT, job->queue.c_str(), nullptr)) {
                    const char* t = cupsGetOption("printer-type", d->num_options, d->options);
                    // The printer-type option is a decimal bit mask. It decides on colour only if
                    // the job options have no ColorModel, so an explicit choice wins. t points
                    // into d and must be read before d is freed.
                    if (t && job->options.find("ColorModel") == job->options.end())
                        job->color = (std::strtoul(t, nullptr, 10) & CUPS_PRINTER_COLOR) != 0;
                    cupsFreeDests(1, d);
                }
            }
            dc->job = std::move(job);
            break;
        }
        default:
            return NULLHANDLE;
    }
    return addDC(std::move(dc));
}

HMF DevCloseDC(HDC hdc) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    // Contexts that belong to a window cannot be closed through this call.
    if (!dc || dc->type == OD_WINDOW_INTERNAL) return DEV_ERROR;
    // The associated space outlives the context, so its handle is cleared before the context goes.
    if (PresentationSpace* ps = findPS(dc->associated)) ps->hdc = NULLHANDLE;
    auto owned = takeDC(hdc);
    // A metafile context returns the handle of the new metafile instead of DEV_OK, so the caller
    // has to look at the result according to the type it opened.
    if (owned->recording)
        return addMetafile(encodeMetafile(owned->recording->name, owned->recording->orders));
    // A document has to be finished with DEVESC_ENDDOC before the close, which otherwise aborts
    // it.
    if (owned->job) owned->job->abortDocument();
    return DEV_OK;
}

BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, PLONG array) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    if (!dc || start < 0 || count < 0 || (count > 0 && !array)) return FALSE;
    LONG caps[CAPS_COUNT];
    if (dc->job)
        printerCaps(*dc->job, caps);
    else
        displayCaps(caps);
    // Positions past the last capability read as 0 and are no error: starting at the last one with
    // a count of 3 gives one value and two zeros.
    for (LONG i = 0; i < count; ++i) array[i] = start + i < CAPS_COUNT ? caps[start + i] : 0;
    return TRUE;
}

BOOL DevQueryDisplayCaps(LONG start, LONG count, PLONG array) {
    Guard g(engineLock());
    if (start < 0 || count < 0 || (count > 0 && !array)) return FALSE;
    LONG caps[CAPS_COUNT];
    displayCaps(caps);
    for (LONG i = 0; i < count; ++i) array[i] = start + i < CAPS_COUNT ? caps[start + i] : 0;
    return TRUE;
}

LONG DevEscape(HDC hdc, LONG code, LONG inCount, const BYTE* inData, PLONG outCount,
               PBYTE outData) {
    Guard g(engineLock());
    DeviceContext* dc = findDC(hdc);
    if (!dc || inCount < 0 || (inCount > 0 && !inData)) return DEVESC_ERROR;
    // Answered before the job check below, so a program can ask this of any context, including one
    // that does not print.
    if (code == DEVESC_QUERYESCSUPPORT) {
        if (inCount < 4) return DEVESC_ERROR;
        // The code asked about arrives as four bytes, lowest first. The top byte is widened to
        // ULONG before its shift so that it cannot run into the sign bit of an int.
        const LONG asked = static_cast<LONG>(inData[0] | (inData[1] << 8) | (inData[2] << 16) |
                                             (static_cast<ULONG>(inData[3]) << 24));
        const bool printer = isPrinter(*dc) && dc->type != OD_INFO;
        const bool ok = printer && (asked == DEVESC_STARTDOC || asked == DEVESC_ENDDOC ||
                                    asked == DEVESC_ABORTDOC || asked == DEVESC_NEWFRAME ||
                                    asked == DEVESC_RAWDATA);
        return ok ? DEV_OK : DEVESC_NOTIMPLEMENTED;
    }
    if (code == DEVESC_QUERYVIOCELLSIZES && dc->type == OD_WINDOW_INTERNAL) {
        const std::vector<QSize> sizes = GpiFixedCellSizes();
        if (!outCount || !outData || *outCount < 8) return DEVESC_ERROR;
        // After a header of 8 bytes each size takes 8 more. A buffer of 30 bytes has room for (30
        // - 8) / 8 = 2 sizes, and 24 is returned as the length used.
        const LONG room = (*outCount - 8) / 8;
        const LONG n = std::min<LONG>(room, static_cast<LONG>(sizes.size()));
        auto put = [&](LONG at, LONG v) {
            for (int i = 0; i < 4; ++i)
                outData[at + i] = static_cast<BYTE>(static_cast<ULONG>(v) >> (8 * i));
        };
        // The header holds the number of sizes that exist, then the number returned. A caller can
        // pass 8 bytes to learn the total and come back with a larger buffer.
        put(0, static_cast<LONG>(sizes.size()));
        put(4, n);
        for (LONG i = 0; i < n; ++i) {
            put(8 + 8 * i, sizes[static_cast<size_t>(i)].width());
            put(12 + 8 * i, sizes[static_cast<size_t>(i)].height());
        }
        *outCount = 8 + 8 * n;
        return DEV_OK;
    }
    // An information context has a job for its page measurements only and takes none of the
    // document escapes.
    if (!dc->job || dc->type == OD_INFO) return DEVESC_NOTIMPLEMENTED;
    PrintJob& job = *dc->job;
    switch (code) {
        case DEVESC_STARTDOC: {
            std::string name(reinterpret_cast<const char*>(inData), static_cast<size_t>(inCount));
            // The count may include a terminating zero, so the name ends at the first one: 7 bytes
            // holding "Report" and a zero give "Report".
            if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
            return job.startDocument(name) ? DEV_OK : DEVESC_ERROR;
        }
        case DEVESC_RAWDATA:
            return job.rawData(inData, static_cast<size_t>(inCount)) ? DEV_OK : DEVESC_ERROR;
        case DEVESC_NEWFRAME:
            return job.newFrame() ? DEV_OK : DEVESC_ERROR;
        case DEVESC_ENDDOC: {
            ULONG id = 0;
            if (!job.endDocument(&id)) return DEVESC_ERROR;
            // The job id goes out as four bytes, lowest first. A buffer too small for it gets a
            // length of 0 but still DEV_OK, because the document has already ended.
            if (outCount && outData && *outCount >= 4) {
                for (int i = 0; i < 4; ++i) outData[i] = static_cast<BYTE>(id >> (8 * i));
                *outCount = 4;
            } else if (outCount) {
                *outCount = 0;
            }
            return DEV_OK;
        }
        case DEVESC_ABORTDOC:
            job.abortDocument();
            return DEV_OK;
        default:
            return DEVESC_NOTIMPLEMENTED;
    }
}

LONG DevPostDeviceModes(HAB, PDRIVDATA drivData, PCSZ, PCSZ deviceName, PCSZ logAddress,
                        ULONG options) {
    // Without a buffer the call only returns the size the caller has to allocate.
    if (!drivData) return static_cast<LONG>(sizeof(DRIVDATA));
    std::memset(drivData, 0, sizeof(DRIVDATA));
    drivData->cb = sizeof(DRIVDATA);
    drivData->lVersion = 1;
    // Copying at most size - 1 characters into the cleared field leaves a final zero even for a
    // name that is too long.
    if (deviceName)
        std::strncpy(drivData->szDeviceName, deviceName, sizeof drivData->szDeviceName - 1);
    if (options != DPDM_QUERYJOBPROP && options != DPDM_POSTJOBPROP && options != DPDM_CHANGEPROP)
        return DEV_ERROR;
    std::string text;
    if (logAddress && *logAddress) {
        if (cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, logAddress, nullptr)) {
            for (int i = 0; i < d->num_options; ++i) {
                const std::string name = d->options[i].name;
                if (name.rfind("printer-", 0) == 0 || name.rfind("device-", 0) == 0 ||
                    name.rfind("marker-", 0) == 0)
                    continue;  // destination attributes, not job options
                const std::string line = name + "=" + d->options[i].value + "\n";
                // A line that would reach the limit is left out whole, never cut; a shorter one
                // after it may still fit.
                if (text.size() + line.size() < DRIVDATA_OPTIONS_MAX) text += line;
            }
            cupsFreeDests(1, d);
        }
    }
    // Only the text itself is copied; what follows it in the field keeps the zeros from the
    // memset.
    std::memcpy(drivData->abGeneralData, text.data(), text.size());
    return DEV_OK;
}

HPS GpiCreatePS(HAB, HDC hdc, const SIZEL* size, ULONG) {
    Guard g(engineLock());
    LONG w = size ? size->cx : 0, h = size ? size->cy : 0;
    if (w < 0 || h < 0) return NULLHANDLE;
    DeviceContext* dc = hdc ? findDC(hdc) : nullptr;
    if (hdc && !dc) return NULLHANDLE;
    SpaceKind kind = SpaceKind::Info;
    if (dc) {
        switch (dc->type) {
            case OD_MEMORY:
                kind = SpaceKind::Memory;
                break;
            case OD_METAFILE:
                kind = SpaceKind::Metafile;
                break;
            case OD_QUEUED:
            case OD_DIRECT:
                // A raw job gets an information space instead of a printer space.
                kind = dc->job->raw() ? SpaceKind::Info : SpaceKind::Printer;
                break;
            case OD_WINDOW_INTERNAL:
                kind = SpaceKind::Painter;
                break;
            default:
                kind = SpaceKind::Info;
        }
        if (dc->job) {
            // A printer space always covers the page in pels.
            w = dc->job->widthPels();
            h = dc->job->heightPels();
        } else if (dc->type == OD_WINDOW_INTERNAL && dc->widget && (w == 0 || h == 0)) {
            w = dc->widget->width();
            h = dc->widget->height();
        }
    }
    const HPS hps = createSpace(kind, hdc, w, h);
    // The first space made on a context becomes its associated one, and later spaces do not
    // displace it.
    if (dc && dc->associated == NULLHANDLE) dc->associated = hps;
    return hps;
}

BOOL GpiDestroyPS(HPS hps) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return FALSE;
    // The bitmap is deselected while the space still exists, so this has to come before takeSpace.
    if (ps->kind == SpaceKind::Memory) GpiSetBitmap(hps, NULLHANDLE);
    if (DeviceContext* dc = findDC(ps->hdc))
        if (dc->associated == hps) dc->associated = NULLHANDLE;
    takeSpace(hps);
    return TRUE;
}

BOOL GpiAssociate(HPS hps, HDC hdc) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return FALSE;
    // A space has at most one context, so the old link is released first. This also covers a null
    // hdc, which only detaches.
    if (DeviceContext* old = findDC(ps->hdc))
        if (old->associated == hps) old->associated = NULLHANDLE;
    if (hdc == NULLHANDLE) {
        ps->hdc = NULLHANDLE;
        return TRUE;
    }
    DeviceContext* dc = findDC(hdc);
    // A context already tied to another space is refused; naming the space's present context again
    // is accepted.
    if (!dc || (dc->associated && dc->associated != hps)) return FALSE;
    dc->associated = hps;
    ps->hdc = hdc;
    return TRUE;
}
