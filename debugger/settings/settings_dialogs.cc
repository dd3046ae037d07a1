/*
 * Lets the user change a window's colours and font, and keeps the results in the user profile. A
 * colour choice reaches the view at once through applyColourRow; when the dialog ends,
 * colourDialog either writes the changed rows or puts the opening values back. The dialog
 * procedure and colourDialog share one ColourDialog record, whose row indexes follow colorTable. A
 * font takes effect only after OK, and loadStoredFont reads back the three keys that fontDialog
 * writes. defineColourDialog has to run before colourDialog, which names the template by its id.
 */
#include "debugger/settings/settings_dialogs.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "debugger/settings/window_settings.h"
#include "platform/profile/profile.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/fontdlg.h"
#include "platform/window/window.h"

namespace {

constexpr ULONG DLG_COLOURS = 28672;
constexpr USHORT ID_LABELS = 28673, ID_PALETTE = 28674;

struct ColourDialog {
    SettingsWindow window;
    MleView* view;
    DebugSession* session;
    HWND redraw;
    // One entry per row of colorTable, in its order: saved keeps the values found at opening,
    // current follows the user's choices.
    std::vector<LONG> saved, current;
    bool ready = false;
    HWND palette = 0;
};

// Cells count from 1 in rows of nine: colour 15 has index 10, so 10 / 9 + 1 and 10 % 9 + 1 select
// row 2, column 2. A colour outside the palette sends 0, 0, which names no cell.
void selectCell(ColourDialog& d, LONG colour) {
    int cell = paletteCell(colour);
    if (cell < 0)
        WinSendMsg(d.palette, VM_SELECTITEM, MPFROM2SHORT(0, 0), nullptr);
    else
        WinSendMsg(d.palette, VM_SELECTITEM, MPFROM2SHORT(cell / 9 + 1, cell % 9 + 1), nullptr);
}

MRESULT colourDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* d = static_cast<ColourDialog*>(WinQueryWindowPtr(hwnd, QWL_USER));
    switch (msg) {
        case WM_INITDLG: {
            // mp2 carries the record that colourDialog gave to WinDlgBox; the window's user
            // pointer keeps it for later messages.
            d = static_cast<ColourDialog*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(hwnd, QWL_USER, d);
            WinSetWindowText(hwnd, colorDialogTitle(d->window));
            VSCDATA vs{sizeof(VSCDATA), 2, 9};
            d->palette =
                WinCreateWindow(hwnd, WC_VALUESET, "", WS_VISIBLE | VS_COLORINDEX | VS_ITEMBORDER,
                                8, 40, 270, 60, hwnd, HWND_TOP, ID_PALETTE, &vs, nullptr);
            for (size_t i = 0; i < kPalette.size(); ++i)
                WinSendMsg(d->palette, VM_SETITEM, MPFROM2SHORT(i / 9 + 1, i % 9 + 1),
                           MPFROMLONG(kPalette[i]));
            const auto& rows = colorTable(d->window);
            for (size_t i = 0; i < rows.size(); ++i) {
                LONG v = currentColour(rows[i], *d->view, *d->session);
                d->saved.push_back(v);
                d->current.push_back(v);
                WinSendDlgItemMsg(hwnd, ID_LABELS, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                                  MPFROMP(rows[i].label));
            }
            WinSendDlgItemMsg(hwnd, ID_LABELS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
            // WM_CONTROL ignores the list selection just made because ready is still false, so the
            // palette is set here directly.
            if (!d->current.empty()) selectCell(*d, d->current[0]);
            d->ready = true;
            return MRESULT(0);
        }
        case WM_CONTROL: {
            if (!d || !d->ready) return MRESULT(0);  // notifications before the fill
            SHORT row = SHORT(SHORT1FROMMP(WinSendDlgItemMsg(hwnd, ID_LABELS, LM_QUERYSELECTION,
                                                             MPFROMSHORT(LIT_FIRST), nullptr)));
            if (row < 0 || size_t(row) >= d->current.size()) return MRESULT(0);
            if (SHORT1FROMMP(mp1) == ID_LABELS && SHORT2FROMMP(mp1) == LN_SELECT) {
                selectCell(*d, d->current[size_t(row)]);
            } else if (SHORT1FROMMP(mp1) == ID_PALETTE && SHORT2FROMMP(mp1) == VN_SELECT) {
                USHORT r = SHORT1FROMMP(mp2), c = SHORT2FROMMP(mp2);
                // Guards the index below: row 2, column 2 gives 1 * 9 + 1 = 10, while a cell
                // outside 2 by 9 could miss kPalette or name the wrong colour.
                if (r < 1 || r > 2 || c < 1 || c > 9) return MRESULT(0);
                LONG colour = kPalette[size_t((r - 1) * 9 + (c - 1))];
                // saved stays untouched, since Cancel restores from it.
                d->current[size_t(row)] = colour;
                applyColourRow(colorTable(d->window)[size_t(row)], colour, *d->view, *d->session);
                if (d->redraw) WinInvalidateRect(d->redraw, nullptr, FALSE);
            }
            return MRESULT(0);
        }
    }
    // OK and Cancel are left to the default procedure, which ends the dialog with the button's id
    // as the result of WinDlgBox.
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void defineColourDialog() {
    WinDefineDialog(0, DLG_COLOURS,
                    {"Colors",
                     {{WC_LISTBOX, ID_LABELS, "", WS_VISIBLE, 0, {}, 260},
                      {WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT},
                      {WC_BUTTON, USHORT(DID_CANCEL), "Cancel", WS_VISIBLE}}});
}

void colourDialog(HWND owner, SettingsWindow window, MleView& view, DebugSession& session,
                  HWND redraw) {
    ColourDialog d{window, &view, &session, redraw, {}, {}, false, 0};
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, colourDlgProc, 0, DLG_COLOURS, &d);
    const auto& rows = colorTable(window);
    if (result == DID_OK) {
        // The view already shows these colours, so only the profile is written; a row changed and
        // then set back is skipped.
        for (size_t i = 0; i < d.current.size(); ++i)
            if (d.current[i] != d.saved[i]) writeSettingLong(rows[i].key, d.current[i]);
    } else {
        // Every result but DID_OK comes here. If the dialog never filled its rows, saved is empty
        // and nothing is put back.
        view.setRefresh(false);
        for (size_t i = 0; i < d.saved.size(); ++i)
            applyColourRow(rows[i], d.saved[i], view, session);
        view.setRefresh(true);
    }
    if (redraw) WinInvalidateRect(redraw, nullptr, FALSE);
}

void loadStoredFont(SettingsWindow window, MleView& view) {
    std::string prefix = keyPrefix(window);
    BYTE record[FATTRS_SIZE];
    ULONG cb = sizeof record;
    FATTRS fattrs;
    if (!PrfQueryProfileData(HINI_USERPROFILE, kProfileApplication, (prefix + "FntName").c_str(),
                             record, &cb) ||
        !FattrsRead(record, cb, &fattrs))
        return;
    // Starting from the view's present format keeps what the stored font does not name. A missing
    // width keeps the present one, but a missing height becomes 0.
    MleFormat f = view.queryFormat();
    f.valid |= MleFormat::FONT;
    f.faceName = fattrs.szFacename;
    if (std::optional<LONG> width = readSettingLong(prefix + "FntXBox")) f.boxWidth = ULONG(*width);
    f.boxHeight = ULONG(readSettingLong(prefix + "FntYBox").value_or(0));
    view.setFormat(f);
}

void fontDialog(HWND owner, SettingsWindow window, MleView& view) {
    MleFormat f = view.queryFormat();
    char family[64] = {};
    FONTDLG fd;
    fd.pszTitle = fontDialogTitle(window);
    fd.pszPreview = "parse source s";
    fd.pszPtSizeList = "8 10 12 14 18 24 36";
    fd.pszFamilyname = family;
    fd.usFamilyBufLen = sizeof family;
    fd.fl = FNTS_CENTER;
    fd.clrFore = 7;
    fd.clrBack = 0;
    LONG xres = WinQueryFontResolution(FALSE), yres = WinQueryFontResolution(TRUE);
    // Only a view with a font of its own gives the dialog a starting face and size. A box width of
    // 16 at 96 dots per inch becomes 12 points, passed as 16.16 fixed.
    if (f.valid & MleFormat::FONT) {
        std::strncpy(fd.fAttrs.szFacename, f.faceName.c_str(), sizeof fd.fAttrs.szFacename - 1);
        std::strncpy(family, f.faceName.c_str(), sizeof family - 1);
        fd.fl |= FNTS_INITFROMFATTRS;
        fd.fxPointSize = FIXED(pointsOfBox(f.boxWidth, ULONG(xres)) << 16);
    }
    // Cancel or a failed dialog leaves both the view and the profile as they were.
    if (!WinFontDlg(HWND_DESKTOP, owner, &fd) || fd.lReturn != DID_OK) return;
    ULONG points = ULONG(fd.fxPointSize) >> 16;
    f.valid |= MleFormat::FONT;
    // An empty face name falls back to the family name in the buffer.
    f.faceName = fd.fAttrs.szFacename[0] ? fd.fAttrs.szFacename : family;
    f.boxWidth = fontBox(points, ULONG(xres));
    f.boxHeight = fontBox(points, ULONG(yres));
    view.setFormat(f);
    std::string prefix = keyPrefix(window);
    BYTE record[FATTRS_SIZE];
    FattrsWrite(fd.fAttrs, record);
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApplication, (prefix + "FntName").c_str(), record,
                        sizeof record);
    writeSettingLong(prefix + "FntXBox", LONG(f.boxWidth));
    writeSettingLong(prefix + "FntYBox", LONG(f.boxHeight));
}
