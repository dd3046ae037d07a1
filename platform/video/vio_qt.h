// Painting of video spaces through Qt, for the window layer and tests.
#pragma once

#include <QPainter>
#include <QRect>

#include "platform/video/vio.h"

/// Paints the cells that fall into clip (Qt coordinates, y down) from the
/// space's origin on, with the cursor, in the 16 PC colours.
void VioPaint(HVPS hvps, QPainter* painter, const QRect& clip);
/// Pixel size of the space's whole buffer at its current cell size.
QSize VioPixelSize(HVPS hvps);
