// Bridge between the graphics engine and Qt, for the platform's window and
// video layers only (programs use gpi.h). A painter space draws through a
// QPainter that the caller keeps active, e.g. during a widget's paint event,
// in platform coordinates (origin lower left, y up).
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

#include "platform/graphics/gpi.h"

class QWidget;

/// A presentation space drawing through painter onto a device of the given size.
/// The painter must stay active until GpiDestroyPainterPS. Pels can be read
/// back (GpiQueryPel) when the painter's device is a QImage.
HPS GpiCreatePainterPS(QPainter* painter, LONG widthPels, LONG heightPels);
void GpiDestroyPainterPS(HPS hps);
/// The painter of a painter space (nullptr for other spaces).
QPainter* GpiQueryPainter(HPS hps);
/// Points a painter space at another painter and size (e.g. the next paint event).
BOOL GpiSetPainterPS(HPS hps, QPainter* painter, LONG widthPels, LONG heightPels);
/// Where GpiQueryPel reads a painter space's pels instead of its painter's
/// device: source(point) with the point in Qt coordinates of the space, or
/// nothing for a pel that cannot be read (e.g. the screen, read pel by pel).
/// Called under the engine's lock: it must not call the engine.
using PelSource = std::function<std::optional<QRgb>(QPoint)>;
BOOL GpiSetPelSource(HPS hps, PelSource source);

/// The colour an index (CLR_*, SYSCLR_*, or an RGB value in RGB mode) has in
/// the space's colour table. hps NULLHANDLE uses the default table.
QColor GpiColorFromIndex(HPS hps, LONG index);
/// The Qt rectangle (y down, exclusive size) of a platform rectangle
/// (xRight, yTop excluded) on a device heightPels high.
QRect GpiQtRect(const RECTL& rect, LONG heightPels);

/// A device context for a widget (the window's device context). Video spaces
/// associate with it; its capabilities are the display's.
HDC GpiCreateWidgetDC(QWidget* widget);
QWidget* GpiQueryWidget(HDC hdc);
void GpiDestroyWidgetDC(HDC hdc);
/// How to ask for a repaint of a widget context's window (e.g. WinInvalidateRect
/// for a window whose paint event replays a backing image). Without one,
/// GpiInvalidateWidgetDC calls the widget's update(). Safe from any thread.
void GpiSetWidgetDCInvalidate(HDC hdc, std::function<void()> invalidate);
void GpiInvalidateWidgetDC(HDC hdc);

/// The presentation space associated with a device context (NULLHANDLE for none).
HPS GpiQueryAssociatedPS(HDC hdc);

/// Cell sizes (width, height) of the installed fixed-pitch font, smallest first, at most 16.
std::vector<QSize> GpiFixedCellSizes();
/// The fixed-pitch font whose cells have that size (one of GpiFixedCellSizes).
QFont GpiFixedCellFont(const QSize& cell);

/// The pels of a bitmap as an image (for window icons and drawing); a null image on failure.
QImage GpiBitmapToImage(HBITMAP hbm);
/// A 24-bit bitmap holding an image; NULLHANDLE on failure.
HBITMAP GpiBitmapFromImage(const QImage& image);

/// The system font used by presentation spaces when no other is set.
QFont GpiDefaultFont();
