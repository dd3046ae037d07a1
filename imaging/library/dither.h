// Ordered dithering of a bitmap through the graphics engine: the source is
// read one row at a time at 8 bits per pel, the output made 1 bit per pel
// of the scaled size (scale x width / 65536 by scale x height / 65536).
#pragma once

#include "imaging/shared/pxl.h"

/// A new monochrome bitmap, or 0 with *error set to the library's code
/// (PXLERR_MONOCHROME, PXLERR_DEVICECONTEXT, PXLERR_PRESSPACE,
/// PXLERR_CREATEBITMAP, PXLERR_NOMEMORY, PXLERR_BITMAP). The darkness must be
/// clamped already; pattern is an order N and N x N thresholds.
HBITMAP DitherBitmap(HAB hab, HBITMAP source, const PXLDITHER& settings, const USHORT* pattern,
                     USHORT* error);
