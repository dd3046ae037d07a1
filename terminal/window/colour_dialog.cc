// Four field types, each tied to one colour-map entry and shown in a swatch;
// eight owner-drawn buttons with the PC colours 0..7. Set stores the chosen
// colour in the chosen field type's entry, Reset restores the default map,
// Save writes the map to the profile and closes.
#include "terminal/window/colour_dialog.h"

#include "platform/profile/profile.h"
#include "terminal/profile/profiles.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

constexpr USHORT IDC_COLSAVE = 601, IDC_COLSET = 602, IDC_COLRESET = 603, IDC_COLOK = 604;
constexpr USHORT IDC_COLFIRST = 620;

// Ties a radio button to its swatch and to the colour-map entry both stand for; entry indexes the
// terminal's map, not kFields.
struct FieldType {
    USHORT radio, swatch;
    int entry;
    const char* text;
};
constexpr FieldType kFields[] = {{610, 611, 2, "Normal Unprotected"},
                                 {612, 613, 4, "Intensified Unprotected"},
                                 {614, 615, 1, "Normal Protected"},
                                 {616, 617, 7, "Intensified Protected"}};
// PC colours 0..7 as the window system's colours.
constexpr LONG kPcColours[8] = {CLR_BLACK,   CLR_DARKBLUE, CLR_DARKGREEN, CLR_DARKCYAN,
                                CLR_DARKRED, CLR_DARKPINK, CLR_BROWN,     CLR_PALEGRAY};

// What the dialog procedure keeps between messages. It lives on RunColourDialog's stack, and t
// comes first because State{&t} fills the members in order.
struct State {
    Terminal* t;
    int field = 0;   ///< index into kFields
    int colour = 0;  ///< the selected PC colour
};

void repaint(HWND dlg) {
    for (const FieldType& f : kFields)
        WinInvalidateRect(WinWindowFromID(dlg, f.swatch), nullptr, FALSE);
    for (USHORT i = 0; i < 8; ++i)
        WinInvalidateRect(WinWindowFromID(dlg, IDC_COLFIRST + i), nullptr, FALSE);
}

// Swatches show the terminal's current map, so a colour just picked appears there after Set.
// Button 623 is colour 3: it is painted dark cyan, with a white frame while s.colour is 3. Map
// values index kPcColours directly and so need to be 0 to 7.
void paintButton(State& s, USHORT id, const USERBUTTON& b) {
    RECTL r;
    WinQueryWindowRect(b.hwnd, &r);
    LONG colour = CLR_BLACK;
    bool framed = false;
    if (id >= IDC_COLFIRST && id < IDC_COLFIRST + 8) {
        colour = kPcColours[id - IDC_COLFIRST];
        framed = id - IDC_COLFIRST == s.colour;
    }
    for (const FieldType& f : kFields)
        if (f.swatch == id) colour = kPcColours[s.t->colours.at(f.entry)];
    WinFillRect(b.hps, &r, colour);
    if (framed) WinDrawBorder(b.hps, &r, 3, 3, CLR_WHITE, colour, 0);
}

MRESULT EXPENTRY ColourProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_INITDLG has stored the pointer handed to WinDlgBox; the default branch does
    // not use it.
    auto* s = static_cast<State*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG:
            s = static_cast<State*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, s);
            // Agrees with the initial field = 0, so Set works before any radio button is clicked.
            WinSendDlgItemMsg(dlg, kFields[0].radio, BM_SETCHECK, MPFROMSHORT(1), nullptr);
            return nullptr;
        case WM_CONTROL: {
            // mp1 packs the control's id and its notification code; for BN_PAINT, mp2 points to
            // the paint data.
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (code == BN_PAINT) {
                paintButton(*s, id, *static_cast<USERBUTTON*>(PVOIDFROMMP(mp2)));
                return nullptr;
            }
            if (code != BN_CLICKED) return nullptr;
            for (int i = 0; i < 4; ++i)
                if (kFields[i].radio == id) s->field = i;
            // The colour buttons are accepted here and under WM_COMMAND; both just select, and the
            // map changes with Set.
            if (id >= IDC_COLFIRST && id < IDC_COLFIRST + 8) {
                s->colour = id - IDC_COLFIRST;
                repaint(dlg);
            }
            return nullptr;
        }
        case WM_COMMAND: {
            const USHORT id = SHORT1FROMMP(mp1);
            if (id >= IDC_COLFIRST && id < IDC_COLFIRST + 8) {
                s->colour = id - IDC_COLFIRST;
            } else if (id == IDC_COLSET) {
                // Set and Reset act on the terminal's own map at once. Closing with OK or Cancel
                // keeps those changes in the terminal without writing them to the profile.
                s->t->colours.set(kFields[s->field].entry, static_cast<std::uint8_t>(s->colour));
            } else if (id == IDC_COLRESET) {
                s->t->colours.reset();
            } else if (id == IDC_COLSAVE) {
                SaveColours(*s->t);
                WinDismissDlg(dlg, DID_OK);
            } else if (id == IDC_COLOK || id == DID_OK || id == DID_CANCEL) {
                WinDismissDlg(dlg, DID_OK);
            }
            // One repaint serves the swatches after Set or Reset and the frame after a new pick.
            // After a dismissal the window still exists, as WinDlgBox destroys it on its way out.
            repaint(dlg);
            return nullptr;
        }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

const DLGDEF& ColourDialog() {
    // Built on the first call and shared after that, so the returned reference stays valid.
    static const DLGDEF dialog = [] {
        std::vector<DLGITEMDEF> items;
        for (const FieldType& f : kFields) {
            items.push_back(
                {WC_BUTTON, f.radio, f.text, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON});
            items.push_back(
                {WC_BUTTON, f.swatch, "", WS_VISIBLE | BS_USERBUTTON, DLGITEM_SAMEROW, {}, 40});
        }
        // The first button opens a new row and the other seven join it. Their ids run from 620 to
        // 627, the range the procedure tests for.
        for (USHORT i = 0; i < 8; ++i)
            items.push_back({WC_BUTTON,
                             static_cast<USHORT>(IDC_COLFIRST + i),
                             "",
                             WS_VISIBLE | WS_TABSTOP | BS_USERBUTTON,
                             i ? DLGITEM_SAMEROW : 0u,
                             {},
                             32});
        for (auto [id, text] : {std::pair<USHORT, const char*>{IDC_COLSET, "~Set"},
                                {IDC_COLRESET, "~Reset"},
                                {IDC_COLSAVE, "S~ave"},
                                {IDC_COLOK, "OK"}})
            items.push_back({WC_BUTTON, id, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON});
        return DLGDEF{"KORDAN Color Selection", items};
    }();
    return dialog;
}

void RunColourDialog(Terminal& t) {
    State s{&t};
    // The call returns once the dialog is dismissed, so the local state outlives every use of its
    // address.
    WinDlgBox(HWND_DESKTOP, t.frame, ColourProc, 0, IDD_COLORS, &s);
}

void SaveColours(Terminal& t) {
    const emu::ColourBytes map = t.colours.bytes();
    // The map is stored as raw bytes under one key, so its layout is also the format of the
    // profile entry.
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, "_TWYColors", map.data(), map.size());
}

}  // namespace twy
