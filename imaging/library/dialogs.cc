// Printing and the dialogs: not built yet; the exports say so.
#include "imaging/library/exports.h"
#include "imaging/library/library.h"

BOOL ExpPrintImage(HIAB instance, HBITMAP, PRECTL, PPXLPRINTER) {
    SetOwnError(instance, PXLERR_NOTSUPPORTED);
    return FALSE;
}

ULONG ExpPrintDialog(HIAB instance, HWND, HWND, PPXLPRINTSETTINGS) {
    SetOwnError(instance, PXLERR_NOTSUPPORTED);
    return 0;
}

ULONG ExpFileDialog(HIAB instance, HWND, HWND, PPXLFILEDLG) {
    SetOwnError(instance, PXLERR_NOTSUPPORTED);
    return 0;
}
