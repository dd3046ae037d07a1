// _PXLPRINTDIALOG: the defined printers, the page miniature with the image
// placed on it, printing to a file and the printer's job properties. The
// printer records live in the instance's general pool for the dialog's
// life; Print gives the caller copies of its own.
#include <cstring>
#include <string>
#include <vector>

#include "imaging/library/dialog_ids.h"
#include "imaging/library/dialog_support.h"
#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/library/page_window.h"
#include "imaging/library/printers.h"
#include "imaging/shared/pool.h"
#include "imaging/shared/segments.h"

namespace {

// The state one run of the dialog shares. ExpPrintDialog builds it on its own stack and hands its
// address to WinDlgBox, and the window procedure keeps that address in QWL_USER. This holds
// because WinDlgBox does not return before the dialog is dismissed.
struct PrintDialogData {
    PPXLPRINTSETTINGS settings;
    HIAB instance;
    HWND parent, owner;
    HWND help;
    // Owned here until FreePrinters. List items refer to the records by index, so the order must
    // not change once Init has filled the list box.
    std::vector<PPXLPRINTER> printers;
    // True once the miniature has been given the bitmap; SelectPrinter then does not send it
    // again.
    bool alignmentEnabled = false;
};

// A further alignment button needs an entry here, a case in Align and an id inside the range that
// the WM_CONTROL branch tests.
constexpr USHORT kAlignment[] = {IDC_PRINT_LEFT,   IDC_PRINT_HCENTER, IDC_PRINT_RIGHT,
                                 IDC_PRINT_BOTTOM, IDC_PRINT_VCENTER, IDC_PRINT_TOP};

// Null for messages that arrive before WM_INITDLG has stored the pointer, so callers reached that
// early must test it.
PrintDialogData* DataOf(HWND dlg) {
    return static_cast<PrintDialogData*>(WinQueryWindowPtr(dlg, QWL_USER));
}

HWND Page(HWND dlg) {
    return WinWindowFromID(dlg, IDC_PRINT_PAGE);
}

void EnableAlignment(HWND dlg, PrintDialogData& d, bool on) {
    for (USHORT id : kAlignment) WinEnableControl(dlg, id, on ? TRUE : FALSE);
    d.alignmentEnabled = on;
}

// An item's handle is the index of its record (item handles hold 32 bits).
PPXLPRINTER RecordOf(HWND dlg, SHORT item) {
    const PrintDialogData* d = DataOf(dlg);
    // With nothing selected the list box reports a negative index (LIT_NONE), which ends here as
    // "no record".
    if (d == nullptr || item < 0) return nullptr;
    const ULONG index = LONGFROMMR(
        WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_QUERYITEMHANDLE, MPFROMSHORT(item), 0));
    // The bound check also turns a handle that matches no record into null, so callers need only
    // the one test.
    return index < d->printers.size() ? d->printers[index] : nullptr;
}

PPXLPRINTER Selected(HWND dlg) {
    return RecordOf(dlg, SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_QUERYSELECTION,
                                                        MPFROMSHORT(LIT_FIRST), 0)));
}

// The record's job properties, asked of its driver when not known yet.
bool EnsureJobProperties(HWND dlg, PrintDialogData& d, PXLPRINTER& p) {
    // Asked once per record: later calls reuse the block, including the changes the user made in
    // the driver's dialog.
    if (p.pJobProperties != nullptr) return true;
    const HAB hab = d.instance->hab;
    // With a null buffer DevPostDeviceModes returns the number of bytes needed; the second call
    // below fills a block of that size. Zero or a negative size allocates nothing and ends in the
    // same message as a failed allocation.
    const LONG size = DevPostDeviceModes(hab, nullptr, p.szDriverName, p.szDeviceName,
                                         p.szQueueName, DPDM_QUERYJOBPROP);
    auto* block =
        size > 0
            ? static_cast<PDRIVDATA>(PoolAlloc(d.instance->generalPool, static_cast<ULONG>(size)))
            : nullptr;
    if (block == nullptr) {
        ShowLibraryMessage(d.instance, dlg, PXLSTR_NOMEMORY);
        return false;
    }
    if (DevPostDeviceModes(hab, block, p.szDriverName, p.szDeviceName, p.szQueueName,
                           DPDM_QUERYJOBPROP) != DEV_OK) {
        // The record's pointer is still null here, so the next call asks the driver again and
        // FreePrinters has nothing extra to free.
        PoolFree(d.instance->generalPool, block);
        return false;
    }
    p.pJobProperties = block;
    return true;
}

void ShowPageSize(HWND dlg, PrintDialogData& d, const PXLPRINTER& p) {
    // Zeroed first so that unset fields are null. The count 4 passed to DevOpenDC covers the
    // address, driver name, driver data and data type.
    DEVOPENSTRUC open{};
    open.pszLogAddress = p.szQueueName;
    open.pszDriverName = p.szDriverName;
    open.pdriv = p.pJobProperties;
    open.pszDataType = "VX_Q_STD";
    // OD_INFO opens an information context: the device can be queried, but no job reaches the
    // queue.
    HDC dc = DevOpenDC(d.instance->hab, OD_INFO, "*", 4, &open, NULLHANDLE);
    if (dc == NULLHANDLE) return;  // the page keeps its size
    LONG size[2] = {0, 0};         // height, width
    if (DevQueryCaps(dc, CAPS_HEIGHT, 2, size))
        WinSendMsg(Page(dlg), PGM_SETPAGESIZE, MPFROMLONG(size[1]), MPFROMLONG(size[0]));
    DevCloseDC(dc);
}

void SelectPrinter(HWND dlg, PrintDialogData& d) {
    PPXLPRINTER p = Selected(dlg);
    if (p == nullptr) return;
    // Must come before ShowPageSize, which passes the job properties to the driver so that the
    // page follows the chosen form and orientation. The result is not tested: without properties
    // the printer is still shown, and TakeChoice tries again at Print.
    EnsureJobProperties(dlg, d, *p);
    ShowPageSize(dlg, d, *p);
    // Each record keeps its own file name, so going back to a printer brings back its check mark
    // and its name.
    const bool toFile = p->szFileName[0] != '\0';
    WinSendDlgItemMsg(dlg, IDC_PRINT_TOFILE, BM_SETCHECK, MPFROMSHORT(toFile ? 1 : 0), nullptr);
    WinSetDlgItemText(dlg, IDC_PRINT_FILENAME, p->szFileName);
    WinEnableControl(dlg, IDC_PRINT_FILENAME, toFile ? TRUE : FALSE);
    // Runs on the first selection when Init found no default printer: until then the miniature is
    // empty and the alignment buttons are disabled.
    if (!d.alignmentEnabled) {
        WinSendMsg(Page(dlg), PGM_SETBITMAP, MPFROMLONG(d.settings->bitmap), nullptr);
        EnableAlignment(dlg, d, true);
    }
}

// Left and Bottom 0, Right and Top against the far edge, Center halves each.
void Align(HWND dlg, USHORT id) {
    SIZEL page{}, size{};
    POINTL at{};
    WinSendMsg(Page(dlg), PGM_QUERYPAGESIZE, &page, nullptr);
    WinSendMsg(Page(dlg), PGM_QUERYSIZE, &size, nullptr);
    // The current position is read first because each button changes one axis; the other
    // coordinate goes back as it was.
    WinSendMsg(Page(dlg), PGM_QUERYPOSITION, &at, nullptr);
    switch (id) {
        case IDC_PRINT_LEFT:
            at.x = 0;
            break;
        case IDC_PRINT_HCENTER:
            // On a page 2000 wide an image 500 wide goes to 1000 - 250 = 750. Both halves round
            // down, so odd sizes may sit one unit off the exact middle.
            at.x = page.cx / 2 - size.cx / 2;
            break;
        case IDC_PRINT_RIGHT:
            at.x = page.cx - size.cx;
            break;
        case IDC_PRINT_BOTTOM:
            at.y = 0;
            break;
        case IDC_PRINT_VCENTER:
            at.y = page.cy / 2 - size.cy / 2;
            break;
        case IDC_PRINT_TOP:
            // Coordinates grow upward, so the top edge is the page height less the image height:
            // 3000 - 400 = 2600.
            at.y = page.cy - size.cy;
            break;
        default:
            // An id without a case leaves before PGM_SETPOSITION, so the image stays put.
            return;
    }
    WinSendMsg(Page(dlg), PGM_SETPOSITION, &at, nullptr);
}

void PrintToFileChanged(HWND dlg) {
    const bool on = SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_PRINT_TOFILE, BM_QUERYCHECK, nullptr,
                                                   nullptr)) != 0;
    if (!on) {
        // Clearing the record is what turns printing to a file off, since Print looks only at
        // szFileName. Switching it on merely opens the field; the name arrives with EN_CHANGE.
        if (PPXLPRINTER p = Selected(dlg)) p->szFileName[0] = '\0';
        WinSetDlgItemText(dlg, IDC_PRINT_FILENAME, "");
    }
    WinEnableControl(dlg, IDC_PRINT_FILENAME, on ? TRUE : FALSE);
}

// Print: the chosen record, job properties of the caller's own, the placement.
bool TakeChoice(HWND dlg, PrintDialogData& d) {
    PPXLPRINTER p = Selected(dlg);
    // False leaves the dialog open, so the user can choose a printer and press Print again.
    if (p == nullptr) return false;
    if (!EnsureJobProperties(dlg, d, *p)) return false;
    // The cb field of the driver data gives its whole length, including the driver's private part
    // behind the fixed fields.
    const ULONG size = static_cast<ULONG>(p->pJobProperties->cb);
    // A separate segment and not a pool block: FreePrinters releases the pool blocks as soon as
    // the dialog ends, while the caller still needs these properties for printing.
    auto* copy = static_cast<PDRIVDATA>(PxlAllocSegment(size));
    if (copy == nullptr) {
        ShowLibraryMessage(d.instance, dlg, PXLSTR_NOMEMORY);
        return false;
    }
    std::memcpy(copy, p->pJobProperties, size);
    d.settings->printer = *p;
    // Must follow the assignment of the whole record, which has just copied the pool's pointer
    // into the settings.
    d.settings->printer.pJobProperties = copy;
    POINTL at{};
    SIZEL extent{};
    WinSendMsg(Page(dlg), PGM_QUERYPOSITION, &at, nullptr);
    WinSendMsg(Page(dlg), PGM_QUERYSIZE, &extent, nullptr);
    // The corners are inclusive: an image at x = 100 and 500 wide ends at 100 + 500 - 1 = 599.
    // Print clips against the page width less one in the same way.
    d.settings->placement = {at.x, at.y, at.x + extent.cx - 1, at.y + extent.cy - 1};
    return true;
}

void Init(HWND dlg, PrintDialogData& d) {
    // One less than the field, so that the ending NUL fits when EN_CHANGE copies the text into the
    // record.
    WinSendDlgItemMsg(dlg, IDC_PRINT_FILENAME, EM_SETTEXTLIMIT,
                      MPFROMSHORT(sizeof(PXLPRINTER::szFileName) - 1), nullptr);
    const std::string wanted = DefaultPrinter();
    for (size_t i = 0; i < d.printers.size(); ++i) {
        const PPXLPRINTER p = d.printers[i];
        const std::string text =
            "(" + std::string(p->szPrinterName) + ") " + PrinterDescription(p->szPrinterName);
        // The list sorts itself, so the position returned differs from i, and later insertions can
        // shift it again. The handle set next moves with the item and keeps the link to the
        // record.
        const SHORT at =
            SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_INSERTITEM,
                                           MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(text.c_str())));
        WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_SETITEMHANDLE, MPFROMSHORT(at),
                          MPFROMLONG(i));
    }
    WinEnableControl(dlg, IDC_PRINT_FILENAME, FALSE);
    WinSendDlgItemMsg(dlg, IDC_PRINT_HCENTER, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendDlgItemMsg(dlg, IDC_PRINT_VCENTER, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    bool found = false;
    const SHORT count = SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_QUERYITEMCOUNT, nullptr, nullptr));
    // Walks list positions, not the vector, because LM_SELECTITEM needs a position and sorting has
    // separated the two orders.
    for (SHORT i = 0; i < count && !found; ++i) {
        const PPXLPRINTER p = RecordOf(dlg, i);
        if (p != nullptr && wanted == p->szPrinterName) {
            // Bitmap and flag come before LM_SELECTITEM: selecting sends LN_SELECT back to this
            // dialog at once, and SelectPrinter would otherwise set the bitmap a second time.
            WinSendMsg(Page(dlg), PGM_SETBITMAP, MPFROMLONG(d.settings->bitmap), nullptr);
            d.alignmentEnabled = true;
            WinSendDlgItemMsg(dlg, IDC_PRINT_PRINTERS, LM_SELECTITEM, MPFROMSHORT(i),
                              MPFROMSHORT(TRUE));
            found = true;
        }
    }
    // No default printer, or one that is not in the list: nothing is selected, and the buttons
    // wait for the user's first choice.
    if (!found) EnableAlignment(dlg, d, false);
    WinEnableControl(dlg, IDC_HELP,
                     d.settings->usHelpPanel != 0 && d.help != NULLHANDLE ? TRUE : FALSE);
}

MRESULT EXPENTRY PrintDialogProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PrintDialogData* d = DataOf(dlg);
    switch (msg) {
        case WM_INITDLG:
            d = static_cast<PrintDialogData*>(PVOIDFROMMP(mp2));
            // Stored before Init, because Init calls RecordOf, which reads the pointer from the
            // window, and selecting the default printer re-enters this procedure.
            WinSetWindowPtr(dlg, QWL_USER, d);
            Init(dlg, *d);
            return nullptr;
        case WM_CONTROL: {
            // Controls can send notifications while the dialog is still being created, before the
            // pointer is stored.
            if (d == nullptr) return nullptr;
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == IDC_PRINT_PRINTERS && code == LN_SELECT) {
                SelectPrinter(dlg, *d);
            } else if (id == IDC_PRINT_TOFILE && code == BN_CLICKED) {
                PrintToFileChanged(dlg);
            } else if (id == IDC_PRINT_FILENAME && code == EN_CHANGE) {
                // Each change of the text goes straight into the selected record, so TakeChoice
                // need not read the field. Text set by SelectPrinter comes through here too and
                // writes back the same name.
                if (PPXLPRINTER p = Selected(dlg))
                    WinQueryDlgItemText(dlg, IDC_PRINT_FILENAME, sizeof p->szFileName,
                                        p->szFileName);
            } else if (code == BN_CLICKED && id >= IDC_PRINT_LEFT && id <= IDC_PRINT_TOP &&
                       id != IDC_PRINT_TOFILE) {
                Align(dlg, id);
            }
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_PRINT_PRINT:
                    // The 1 becomes the result of WinDlgBox and tells ExpPrintDialog that the
                    // settings were filled; Cancel gives 0.
                    if (TakeChoice(dlg, *d)) WinDismissDlg(dlg, 1);
                    return nullptr;
                case IDC_PRINT_PROPERTIES:
                    // The driver shows its own dialog and writes the choices into the record's
                    // block, the one TakeChoice copies later.
                    if (PPXLPRINTER p = Selected(dlg);
                        p != nullptr && EnsureJobProperties(dlg, *d, *p))
                        DevPostDeviceModes(d->instance->hab, p->pJobProperties, p->szDriverName,
                                           p->szDeviceName, p->szQueueName, DPDM_POSTJOBPROP);
                    return nullptr;
                case IDC_HELP:
                    ShowHelpPanel(d->help, d->settings->usHelpPanel);
                    return nullptr;
                default:  // Cancel, Esc
                    WinDismissDlg(dlg, 0);
                    return nullptr;
            }
        case WM_HELP:
            ShowHelpPanel(d != nullptr ? d->help : NULLHANDLE,
                          d != nullptr ? d->settings->usHelpPanel : 0);
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

void FreePrinters(PrintDialogData& d) {
    for (PPXLPRINTER p : d.printers) {
        // The properties go first, as the pointer to them lies in the record freed next.
        if (p->pJobProperties != nullptr) PoolFree(d.instance->generalPool, p->pJobProperties);
        PoolFree(d.instance->generalPool, p);
    }
    d.printers.clear();
}

}  // namespace

// Returns 1 only when the user pressed Print and the settings were filled; errors and Cancel both
// give 0. The help instance is looked up from the owner window.
ULONG ExpPrintDialog(HIAB instance, HWND parent, HWND owner, PPXLPRINTSETTINGS settings) {
    if (settings == nullptr) {
        SetOwnError(instance, PXLERR_PARAMETER);
        return 0;
    }
    const std::vector<std::string> names = PrinterNames();
    if (names.empty()) {
        ShowLibraryMessage(instance, owner, PXLSTR_NOPRINTERS);
        return 0;
    }
    if (!RegisterPageClass(instance)) {
        SetOwnError(instance, PXLERR_INIT);
        return 0;
    }
    PrintDialogData d{settings, instance, parent, owner, DialogHelpInstance(owner), {}};
    for (const std::string& name : names) {
        auto* p = static_cast<PPXLPRINTER>(PoolAlloc(instance->generalPool, sizeof(PXLPRINTER)));
        if (p == nullptr) {
            // Releases the records gathered so far; the dialog has not been opened yet.
            FreePrinters(d);
            ShowLibraryMessage(instance, owner, PXLSTR_NOMEMORY);
            return 0;
        }
        if (!ReadPrinter(name, p)) {
            // A name without a readable entry is left out and the rest are still offered. The
            // record was not yet in the vector, so it is freed here.
            PoolFree(instance->generalPool, p);
            continue;
        }
        d.printers.push_back(p);
    }
    const ULONG result = WinDlgBox(parent, owner, PrintDialogProc, instance->module, IDD_PRINT, &d);
    FreePrinters(d);
    // An error value from WinDlgBox also becomes 0.
    return result == 1 ? 1 : 0;
}
