// The file dialog: not built yet; the export says so.
#include "imaging/library/exports.h"
#include "imaging/library/library.h"

ULONG ExpFileDialog(HIAB instance, HWND, HWND, PPXLFILEDLG) {
    SetOwnError(instance, PXLERR_NOTSUPPORTED);
    return 0;
}
