/*
 * Runs modal dialogs that edit a caller's properties block. RunPropertiesDialog keeps a
 * DialogState on its stack and hands it to PropertiesProc, which stores the pointer in the
 * dialog's QWL_USER word and picks the show and take functions for the dialog id through KindOf.
 * Show functions decode the block into the controls when the dialog opens; take functions encode
 * the controls back into the block on Set or Apply, while Cancel dismisses without calling them.
 * The templates at the end have to carry the same control ids that the show and take functions
 * address.
 */
#include "imaging/handlers/property_dialogs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "imaging/handlers/handler.h"
#include "imaging/handlers/properties.h"
#include "platform/window/win.h"

namespace {

constexpr const char* kHint = "Set the desired properties and select either Set or Apply";
constexpr const char* kPageSegmentHint =
    "Select the dithering properties and select \"Set\" or \"Apply\".";

DLGITEMDEF Text(const char* text) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT};
}
// Read-only, so the user can only step through the entries given by SetSpin, and the control's
// value is an index into them rather than typed text.
DLGITEMDEF Spin(USHORT id, ULONG layout = 0) {
    return {WC_SPINBUTTON, id, "", WS_VISIBLE | WS_TABSTOP | SPBS_READONLY | SPBS_MASTER,
            layout,        {}, 120};
}
DLGITEMDEF Check(USHORT id, const char* text) {
    return {WC_BUTTON, id, text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX};
}
// WS_GROUP on the first button opens a new set, and an auto radio button clears only the others of
// its set. So each set needs first = true on its first button and on no other.
DLGITEMDEF Radio(USHORT id, const char* text, bool first = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0)};
}
DLGITEMDEF Button(USHORT id, const char* text, bool isDefault = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (isDefault ? BS_DEFAULT : 0)};
}
DLGITEMDEF Group(const char* title, std::vector<DLGITEMDEF> children, bool sameRow = false) {
    return {WC_STATIC,          0, title, WS_VISIBLE | SS_GROUPBOX, sameRow ? DLGITEM_SAMEROW : 0u,
            std::move(children)};
}

// Entry i here is the text of entry i of kBitValues; the two must keep the same order and length.
// The length 5 is also written out in ShowBmp11 and TakeBmp11.
const char* const kBitCounts[] = {"1", "2", "4", "8", "24"};
constexpr USHORT kBitValues[] = {1, 2, 4, 8, 24};
const char* const kDarkness[] = {"Much lighter", "Lighter", "No change", "Darker", "Much darker"};
constexpr int kScales = 24;  // 12.5% to 300% in steps of 12.5%

// "12.5%", "25%", ... "300%": value k is the scale (k + 1) / 8.
const char* const* ScaleTexts() {
    // Static, so the pointers stay valid after the return. The texts must be complete before the
    // pointers are taken, and must not change afterwards, since each pointer leads into one of
    // these strings.
    static const std::array<std::string, kScales> texts = [] {
        std::array<std::string, kScales> t;
        for (int k = 0; k < kScales; ++k) {
            // k = 0 gives 125, "12.5%"; k = 1 gives 250, whose last digit is 0, so "25%"; k = 23
            // gives 3000, "300%".
            const int tenths = (k + 1) * 125;  // of a percent
            t[k] = std::to_string(tenths / 10) +
                   (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + "%";
        }
        return t;
    }();
    static const std::array<const char*, kScales> pointers = [] {
        std::array<const char*, kScales> p;
        for (int k = 0; k < kScales; ++k) p[k] = texts[k].c_str();
        return p;
    }();
    return pointers.data();
}

// What a dialog edits: the caller's block and a working copy.
struct DialogState {
    USHORT id = 0;
    // Belongs to the caller of RunPropertiesDialog and is written only by the take functions.
    BYTE* block = nullptr;
    DeviceForms forms;  // 1.2
    // Stays -1 until ShowBmp12 has filled the list; KeepForm does nothing as long as it is
    // negative.
    int selected = -1;  // 1.2: the form the check boxes show
};

bool Checked(HWND dlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}
void SetCheck(HWND dlg, USHORT id, bool on) {
    WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), nullptr);
}
// With a buffer size of 0 the spin button stores a number, not a text, and for an array that
// number is the index. index starts at 0, so a query that stores nothing yields the first entry.
LONG SpinIndex(HWND dlg, USHORT id) {
    LONG index = 0;
    WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, &index, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return index;
}
// The array goes in before the index, because the index is only meaningful within the array. The
// callers pass arrays of static lifetime.
void SetSpin(HWND dlg, USHORT id, const char* const* values, int count, int index) {
    WinSendDlgItemMsg(dlg, id, SPBM_SETARRAY, MPFROMP(values), MPFROMLONG(count));
    WinSendDlgItemMsg(dlg, id, SPBM_SETCURRENTVALUE, MPFROMLONG(index), nullptr);
}

void CentreOnDesktop(HWND dlg) {
    // Only the size is used from here. With SWP_MOVE the zero sizes passed below are ignored; a
    // dialog 300 wide on a desktop of 640 lands at x = 170.
    SWP swp{};
    WinQueryWindowPos(dlg, &swp);
    const LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2;
    const LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2;
    WinSetWindowPos(dlg, 0, x, y, 0, 0, SWP_MOVE);
}

// --- Filling the controls from the block and the block from the controls.

void ShowBmp11(HWND dlg, DialogState& s) {
    const Bmp11Settings p = ReadBmp11(s.block);
    // A bit count that is not in the table leaves index at 0, so 16 would show as "1", and Set or
    // Apply would then write 1.
    int index = 0;
    for (int i = 0; i < 5; ++i)
        if (kBitValues[i] == p.bitsPerPel) index = i;
    SetSpin(dlg, IDC_BMP11_BITS, kBitCounts, 5, index);
    SetCheck(dlg, IDC_BMP11_GREY, p.grey != 0);
}
void TakeBmp11(HWND dlg, DialogState& s) {
    // An index outside 0..4 falls back to entry 0, so the table is never read out of bounds.
    const LONG index = SpinIndex(dlg, IDC_BMP11_BITS);
    WriteBmp11({kBitValues[index >= 0 && index < 5 ? index : 0],
                static_cast<USHORT>(Checked(dlg, IDC_BMP11_GREY))},
               s.block);
}

// Needs s.selected to be a valid index; ShowBmp12 sets it to 0 before the first call.
void ShowForm(HWND dlg, const DialogState& s) {
    const DeviceForm& f = s.forms[s.selected];
    SetCheck(dlg, IDC_BMP12_GREY, f.grey != 0);
    SetCheck(dlg, IDC_BMP12_INCLUDE, f.include != 0);
}
// Copies the check boxes into the working copy of the form they belong to. It has to run before
// s.selected changes, or the edits would land in another form.
void KeepForm(HWND dlg, DialogState& s) {
    if (s.selected < 0) return;
    DeviceForm& f = s.forms[s.selected];
    f.grey = Checked(dlg, IDC_BMP12_GREY);
    f.include = Checked(dlg, IDC_BMP12_INCLUDE);
}
void ShowBmp12(HWND dlg, DialogState& s) {
    s.forms = ReadBmp12(s.block);
    for (const DeviceForm& f : s.forms)
        WinSendDlgItemMsg(dlg, IDC_BMP12_FORMS, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(f.name));
    // Set before the list item is selected, because selecting can send LN_SELECT to
    // PropertiesProc. That then finds the same index and leaves the form alone. Items were added
    // at the end one by one, so a list index is also an index into s.forms.
    s.selected = 0;
    ShowForm(dlg, s);
    WinSendDlgItemMsg(dlg, IDC_BMP12_FORMS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}
void TakeBmp12(HWND dlg, DialogState& s) {
    // The form on display has not been copied back since it was selected, so it is kept first.
    KeepForm(dlg, s);
    WriteBmp12(s.forms, s.block);
}

void ShowPageSegment(HWND dlg, DialogState& s) {
    const PageSegmentSettings p = ReadPageSegment(s.block);
    // The scale is 16.16 fixed point, rounded here to the nearest eighth: 0x10000 (1.0) gives
    // (524288 + 32768) >> 16 = 8, and 0x9000 (0.5625, or 4.5 eighths) gives 5. The product is
    // formed in 64 bits so that a large scale cannot overflow.
    const LONG eighths =
        static_cast<LONG>((static_cast<std::int64_t>(p.dither.scale) * 8 + 32768) >> 16);
    // Index 0 stands for one eighth, hence the - 1: 8 eighths select entry 7, "100%". A scale of 0
    // would give -1 and is shown as 12.5%; scales above 3.0 are shown as 300%.
    SetSpin(dlg, IDC_PSEG_SCALE, ScaleTexts(), kScales,
            std::clamp<LONG>(eighths - 1, 0, kScales - 1));
    // With 0xFFFF in the upper half, the lower half is a pair number 0..11, made of 3 * family +
    // contrast. Any other value cannot be shown here, and Set or Apply replaces it with the pair
    // on display.
    ULONG pattern = p.pattern & 0xFFFF;
    if ((p.pattern >> 16) != 0xFFFF || pattern >= 12) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);  // a pattern of its own: the first pair instead
        pattern = 0;
    }
    // Pair 7 is checked as family 7 / 3 = 2 (Circle) and contrast 7 % 3 = 1 (Medium). This relies
    // on the radio ids of each set being consecutive.
    SetCheck(dlg, IDC_PSEG_DIAMOND + pattern / 3, true);
    SetCheck(dlg, IDC_PSEG_HIGH + pattern % 3, true);
    SetSpin(dlg, IDC_PSEG_DARKNESS, kDarkness, 5, std::clamp<LONG>(p.dither.darkness - 1, 0, 4));
}
void TakePageSegment(HWND dlg, DialogState& s) {
    PageSegmentSettings p;
    // The reverse of ShowPageSegment: an eighth is 0x2000, so index 7 gives 0x10000 and the range
    // is 0x2000 to 0x30000.
    p.dither.scale = (SpinIndex(dlg, IDC_PSEG_SCALE) + 1) * 0x2000;
    p.dither.darkness = SpinIndex(dlg, IDC_PSEG_DARKNESS) + 1;
    ULONG family = 0, contrast = 0;
    for (ULONG i = 0; i < 4; ++i)
        if (Checked(dlg, IDC_PSEG_DIAMOND + i)) family = i;
    for (ULONG i = 0; i < 3; ++i)
        if (Checked(dlg, IDC_PSEG_HIGH + i)) contrast = i;
    // Circle with Medium gives 3 * 2 + 1 = 7, stored as 0xFFFF0007. A set without a checked button
    // counts as 0.
    p.pattern = 0xFFFF0000u | (3 * family + contrast);
    WritePageSegment(p, s.block);
}

void ShowPostScript(HWND dlg, DialogState& s) {
    const PostScriptSettings p = ReadPostScript(s.block);
    SetCheck(dlg, p.colorMode == PS_BLACKWHITE ? IDC_PS_BLACKWHITE : IDC_PS_COLOR, true);
    // Disabling keeps the check mark, so a block that came in as color goes back as color unless
    // the user picks Black and white.
    WinEnableControl(dlg, IDC_PS_COLOR, FALSE);
    SetCheck(dlg, IDC_PS_ENCAPSULATED, p.encapsulated != 0);
}
void TakePostScript(HWND dlg, DialogState& s) {
    WritePostScript({static_cast<USHORT>(Checked(dlg, IDC_PS_COLOR) ? PS_COLOR : PS_BLACKWHITE),
                     static_cast<USHORT>(Checked(dlg, IDC_PS_ENCAPSULATED))},
                    s.block);
}

// A dialog's Set and Apply buttons, its profile key and size, and how its
// controls show the block and give it back.
struct DialogKind {
    USHORT set, apply;
    const char* key;
    ULONG size;
    void (*show)(HWND, DialogState&);
    void (*take)(HWND, DialogState&);
};
// The default covers IDD_POSTSCRIPT and every id not named above, so a further dialog needs its
// own case. The size must be that of the block the take function fills, since StoreProperties gets
// both.
DialogKind KindOf(USHORT id) {
    switch (id) {
        case IDD_BMP11:
            return {IDC_BMP11_SET,        IDC_BMP11_APPLY, kBmp11Key,
                    kBmp11PropertiesSize, ShowBmp11,       TakeBmp11};
        case IDD_BMP12:
            return {IDC_BMP12_SET,        IDC_BMP12_APPLY, kBmp12Key,
                    kBmp12PropertiesSize, ShowBmp12,       TakeBmp12};
        case IDD_PAGESEGMENT:
            return {IDC_PSEG_SET,    IDC_PSEG_APPLY, kPageSegmentKey, kPageSegmentPropertiesSize,
                    ShowPageSegment, TakePageSegment};
        default:
            return {IDC_PS_SET,     IDC_PS_APPLY,  kPostScriptKey, kPostScriptPropertiesSize,
                    ShowPostScript, TakePostScript};
    }
}

constexpr ULONG UM_CENTRE = WM_USER;
constexpr ULONG kAccepted = 1;
constexpr ULONG kCancelled = 2;

MRESULT EXPENTRY PropertiesProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_INITDLG has stored the pointer.
    auto* s = static_cast<DialogState*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG:
            // mp2 carries the last argument of WinDlgBox, the DialogState of RunPropertiesDialog.
            // It is stored before show runs, because filling the controls can send WM_CONTROL back
            // to this procedure.
            s = static_cast<DialogState*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, s);
            KindOf(s->id).show(dlg, *s);
            CentreOnDesktop(dlg);
            WinPostMsg(dlg, UM_CENTRE, nullptr, nullptr);  // again once laid out and shown
            return nullptr;
        case UM_CENTRE:
            CentreOnDesktop(dlg);
            return nullptr;
        case WM_CONTROL:
            // Controls can send notifications while the dialog is still being created, before s is
            // set.
            if (s != nullptr && s->id == IDD_BMP12 && SHORT1FROMMP(mp1) == IDC_BMP12_FORMS &&
                SHORT2FROMMP(mp1) == LN_SELECT) {
                const SHORT now = SHORT1FROMMR(WinSendDlgItemMsg(
                    dlg, IDC_BMP12_FORMS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
                // With nothing selected the query gives a negative number, and a second notice for
                // the same form is skipped too.
                if (now >= 0 && now < kDeviceForms && now != s->selected) {
                    // The order matters: the boxes still show the old form, so they are saved
                    // under the old index before the new form is shown.
                    KeepForm(dlg, *s);
                    s->selected = now;
                    ShowForm(dlg, *s);
                }
            }
            return nullptr;
        case WM_COMMAND: {
            const USHORT command = SHORT1FROMMP(mp1);
            const DialogKind kind = KindOf(s->id);
            if (command == kind.set || command == kind.apply) {
                // The block must be filled before it is stored. Apply differs from Set only in
                // skipping the profile.
                kind.take(dlg, *s);
                if (command == kind.set) StoreProperties(kind.key, s->block, kind.size);
                WinDismissDlg(dlg, kAccepted);
            } else if (command == IDC_CANCEL || command == DID_CANCEL) {
                WinDismissDlg(dlg, kCancelled);
            }
            // WM_COMMAND is not passed on, because WinDefDlgProc would dismiss the dialog for any
            // command.
            return nullptr;
        }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

const DLGDEF kBmp11Dialog{
    "Properties...",
    {Text(kHint), Text("Bits per pel:"), Spin(IDC_BMP11_BITS, DLGITEM_SAMEROW),
     Check(IDC_BMP11_GREY, "~Grayscale image"), Button(IDC_BMP11_SET, "~Set", true),
     Button(IDC_BMP11_APPLY, "~Apply"), Button(IDC_CANCEL, "Cancel")}};

const DLGDEF kBmp12Dialog{"Properties...",
                          {Text(kHint),
                           Text("Device forms:"),
                           {WC_LISTBOX, IDC_BMP12_FORMS, "", WS_VISIBLE | WS_TABSTOP, 0, {}, 200},
                           Check(IDC_BMP12_GREY, "~Grayscale image"),
                           Check(IDC_BMP12_INCLUDE, "~Include device form"),
                           Button(IDC_BMP12_SET, "~Set", true),
                           Button(IDC_BMP12_APPLY, "~Apply"),
                           Button(IDC_CANCEL, "Cancel")}};

// The order of the radio buttons fixes the numbers that TakePageSegment combines into a pattern.
// The contrast set starts with its own first button, so choosing a contrast leaves the family
// alone.
const DLGDEF kPageSegmentDialog{
    "Properties...",
    {Text(kPageSegmentHint), Text("Scale"), Spin(IDC_PSEG_SCALE, DLGITEM_SAMEROW),
     Group("Pattern",
           {Radio(IDC_PSEG_DIAMOND, "Diamond", true), Radio(IDC_PSEG_DIAMOND + 1, "Diagonal"),
            Radio(IDC_PSEG_DIAMOND + 2, "Circle"), Radio(IDC_PSEG_DIAMOND + 3, "Square")}),
     Group("Contrast",
           {Radio(IDC_PSEG_HIGH, "High", true), Radio(IDC_PSEG_HIGH + 1, "Medium"),
            Radio(IDC_PSEG_HIGH + 2, "Low")},
           true),
     Text("Darkness"), Spin(IDC_PSEG_DARKNESS, DLGITEM_SAMEROW), Button(IDC_PSEG_SET, "~Set", true),
     Button(IDC_PSEG_APPLY, "~Apply"), Button(IDC_CANCEL, "Cancel")}};

const DLGDEF kPostScriptDialog{
    "Properties...",
    {Group("Color options",
           {Radio(IDC_PS_COLOR, "Color", true), Radio(IDC_PS_BLACKWHITE, "Black and white")}),
     Check(IDC_PS_ENCAPSULATED, "Embedded Postscript File"), Button(IDC_PS_SET, "~Set", true),
     Button(IDC_PS_APPLY, "~Apply"), Button(IDC_CANCEL, "Cancel")}};

// block must be as large as the properties of the dialog id. state can live on the stack because
// WinDlgBox returns only after the dialog has been dismissed.
LONG RunPropertiesDialog(USHORT id, PVOID block) {
    DialogState state;
    state.id = id;
    state.block = static_cast<BYTE*>(block);
    const ULONG result = WinDlgBox(HWND_DESKTOP, WinQueryActiveWindow(HWND_DESKTOP), PropertiesProc,
                                   HandlerModule(), id, &state);
    if (result == kAccepted) return PXLPROP_DONE;
    if (result == kCancelled) return PXLPROP_CANCELLED;
    // Reached for any result that PropertiesProc did not set itself, such as the error value for a
    // dialog that could not be created.
    return PXLPROP_FAILED;
}
