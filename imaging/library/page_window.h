// The print dialog's page miniature, window class "PAXELPageClass": the
// printer page drawn to scale inside the window, the image on it at its
// position and size in page pels, moved and sized with the mouse.
#pragma once

#include "imaging/shared/pxl.h"
#include "platform/window/win.h"

constexpr const char* kPageClass = "PAXELPageClass";

// Messages (mp1, mp2):
constexpr ULONG PGM_SETPAGESIZE = WM_USER + 0;    ///< width, height (LONG each)
constexpr ULONG PGM_QUERYPAGESIZE = WM_USER + 1;  ///< PSIZEL to fill
constexpr ULONG PGM_SETBITMAP = WM_USER + 2;      ///< HBITMAP: at 0, 0 in its own size
constexpr ULONG PGM_QUERYBITMAP = WM_USER + 3;    ///< returns the HBITMAP
constexpr ULONG PGM_SETPOSITION = WM_USER + 4;    ///< PPOINTL; nonzero: do not repaint
constexpr ULONG PGM_QUERYPOSITION = WM_USER + 5;  ///< PPOINTL to fill
constexpr ULONG PGM_SETSIZE = WM_USER + 6;        ///< PSIZEL; nonzero: do not repaint
constexpr ULONG PGM_QUERYSIZE = WM_USER + 7;      ///< PSIZEL to fill

/// Registers the class for the instance once (flag PXLF_PAGECLASS); false on failure.
bool RegisterPageClass(HIAB instance);

/// The 3 x 3 zones of an image extent: edges of border pels when the extent
/// is more than three borders, else thirds. Returns 0, 1 or 2 for offset.
inline int PageZone(LONG offset, LONG extent, LONG border) {
    if (extent > 3 * border) return offset < border ? 0 : offset >= extent - border ? 2 : 1;
    return offset < extent / 3 ? 0 : offset >= extent - extent / 3 ? 2 : 1;
}
