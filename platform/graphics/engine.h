// Private state of the graphics engine: the objects behind the handles.
// Every public call takes engineLock() for its whole duration (recursive, so a
// metafile played into a space may call the public API again).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/gpi.h"
#include "platform/graphics/metafile_format.h"

namespace gfx {

std::recursive_mutex& engineLock();
using Guard = std::lock_guard<std::recursive_mutex>;

// Handle tables: one per object kind, handles never reused within a process.
template <typename T>
class HandleTable {
  public:
    ULONG add(std::unique_ptr<T> object) {
        ULONG h = next_++;
        objects_[h] = std::move(object);
        return h;
    }
    T* find(ULONG h) const {
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> take(ULONG h) {
        auto it = objects_.find(h);
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

    explicit HandleTable(ULONG base) : next_(base) {}

  private:
    ULONG next_;
    std::map<ULONG, std::unique_ptr<T>> objects_;
};

// --- Bitmaps --------------------------------------------------------------------
// The native form (bits) is the truth. Drawing goes to an RGB32 surface made
// from it on demand; the surface is folded back (nearest colour of the table)
// before the native form is read or written again.
struct Bitmap {
    ULONG cx = 0;
    ULONG cy = 0;
    USHORT bitCount = 24;
    std::vector<RGB2> table;  // 2^bitCount entries below 24 bits
    std::vector<BYTE> bits;   // rows bottom-up, padded to 4 bytes
    HPS selectedIn = NULLHANDLE;

    ULONG lineBytes() const { return BitmapLineBytes(bitCount, cx); }
    QImage& surface();    // RGB32, y down; native is stale afterwards
    QPainter* painter();  // active on the surface
    void flushPainter();
    void syncNative();                      // surface -> bits, if drawn
    const QImage& readSurface();            // up-to-date RGB32 view, no drawing intended
    void dropSurface();                     // after the native bits changed
    QRgb pelRgb(ULONG x, ULONG row) const;  // native, row counted from the bottom

  private:
    void buildSurface();
    QImage surface_;
    bool surfaceValid_ = false;
    bool nativeStale_ = false;
    std::unique_ptr<QPainter> painter_;
};

Bitmap* findBitmap(HBITMAP hbm);

/// Converts one row of pels from a source format into a destination format.
struct PelFormat {
    USHORT bitCount;
    const RGB2* table;  // null for 24 bits
    ULONG entries;
};
// Nearest entry of a colour table (squared RGB distance, lowest index on a
// tie), with a direct-mapped cache so that runs of pels cost one lookup each.
// After a number of misses the search goes through a grid over the RGB cube
// that lists, per cell, the only entries that can be nearest there; grids
// are kept per table for the process, so row-by-row conversions share one.
struct NearestGrid;
class NearestColor {
  public:
    NearestColor(const RGB2* table, ULONG entries);
    BYTE find(QRgb rgb);
    /// One index per pel of a row of 24-bit pels (blue, green, red).
    void findRow(const BYTE* pels, ULONG width, BYTE* indexes);

  private:
    BYTE search(QRgb rgb);

    std::vector<QRgb> table_;
    std::shared_ptr<const NearestGrid> grid_;
    ULONG misses_ = 0;
    bool cacheReady_ = false;  // the cache is cleared when first used
    std::array<std::uint32_t, 4096> keys_;
    std::array<BYTE, 4096> values_;
};
void convertRow(const BYTE* src, const PelFormat& from, BYTE* dst, const PelFormat& to, ULONG width,
                NearestColor* nearest);

// --- Recording (metafiles) -------------------------------------------------------------
struct Recording {
    std::string name = "TESSARO";
    std::vector<Order> orders;
    ~Recording();
};
/// A new metafile handle holding bytes.
HMF addMetafile(std::vector<BYTE> bytes);

// --- Device contexts -------------------------------------------------------------------
}  // namespace gfx
#include "platform/graphics/print_job.h"
namespace gfx {
struct DeviceContext {
    LONG type = OD_MEMORY;
    QPointer<QWidget> widget;              // window contexts
    std::function<void()> invalidate;      // window contexts: repaint request
    std::shared_ptr<Recording> recording;  // metafile contexts
    std::unique_ptr<PrintJob> job;         // queued and direct contexts
    HPS associated = NULLHANDLE;
    ~DeviceContext();
};
DeviceContext* findDC(HDC hdc);
HDC addDC(std::unique_ptr<DeviceContext> dc);
std::unique_ptr<DeviceContext> takeDC(HDC hdc);
constexpr LONG OD_WINDOW_INTERNAL = 100;  // widget contexts made by the bridge

// --- Presentation spaces ---------------------------------------------------------------
enum class SpaceKind { Painter, Memory, Metafile, Printer, Info };

struct PresentationSpace {
    SpaceKind kind = SpaceKind::Memory;
    HDC hdc = NULLHANDLE;
    LONG width = 0;  // pels
    LONG height = 0;
    QPainter* externalPainter = nullptr;                   // painter spaces
    std::function<std::optional<QRgb>(QPoint)> pelSource;  // painter spaces read pel by pel
    HBITMAP bitmap = NULLHANDLE;                           // memory spaces

    // Attributes.
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG backMix = BM_DEFAULT;
    LONG lineType = LINETYPE_DEFAULT;
    POINTL position{0, 0};
    bool rgbMode = false;
    std::vector<QRgb> colorTable;  // index mode
    QFont font;
    bool fixedFont = false;
    LONG fontResolution = 96;  // dots per inch of the device
    MATRIXLF matrix{};         // default view matrix

    // Draw control.
    bool display = true;
    bool boundary = false;
    RECTL bounds{1, 1, 0, 0};  // empty: xLeft > xRight

    void reset();
};
PresentationSpace* findPS(HPS hps);
HPS createSpace(SpaceKind kind, HDC hdc, LONG width, LONG height);
std::unique_ptr<PresentationSpace> takeSpace(HPS hps);
/// Display capabilities (screen size, 24-bit colour, 96 dpi fonts).
void displayCaps(LONG* caps);

// Colour resolution.
QRgb defaultColor(LONG index);
std::optional<QRgb> resolveColor(const PresentationSpace& ps, LONG index, bool foreground);
LONG indexOfRgb(const PresentationSpace& ps, QRgb rgb);  // CLR_NOINDEX if none

// The painter that draws a space's pels (null: nothing to draw on, e.g. an
// information context or a space with no bitmap selected).
QPainter* spacePainter(PresentationSpace& ps);
// A readable view of the pels under a space (memory or painter on a QImage).
const QImage* spaceImage(PresentationSpace& ps);

// World -> device -> Qt coordinates. Device pels farther than kPelLimit from
// the origin are held at that distance: nothing so far is visible, and the pel
// arithmetic after the conversion (the flip to Qt's y, rectangle sizes) stays
// within int.
constexpr double kPelLimit = 1 << 28;
QPointF toDevice(const PresentationSpace& ps, const POINTL& p);
QPoint toQt(const PresentationSpace& ps, const QPointF& device);  // rounded, y down
QPoint toQt(const PresentationSpace& ps, const POINTL& p);
// The part of the device segment a-b within kPelLimit (false: none), so that a
// line to a far point keeps its direction.
bool clipToPelLimit(QPointF& a, QPointF& b);
bool matrixIsIdentity(const MATRIXLF& m);
MATRIXLF identityMatrix();

void accumulate(PresentationSpace& ps, const POINTL& a, const POINTL& b);

// Metafile recording: each drawing call on a metafile space appends its order
// (opcode and little-endian payload, see metafile_format.h).
bool recording(const PresentationSpace& ps);
void recordOrder(PresentationSpace& ps, BYTE opcode, std::vector<BYTE> payload);
void recordBlit(PresentationSpace& ps, LONG count, const POINTL* points, LONG rop, ULONG options,
                Bitmap& source);
void recordColorTable(PresentationSpace& ps, ULONG options, LONG format, LONG start, LONG count,
                      const LONG* table);

// Printer spaces: the painter of the current page (starts the document).
QPainter* printerPainter(PresentationSpace& ps);

// Text.
QString decodeText(PCSZ text, LONG count);
QFont defaultFont();

}  // namespace gfx
