// The four settings dialogs and the About box: their controls read into and
// from the dialogs' rules (printmon/dialog_rules.h).
#include <string>

#include "printmon/dialog_rules.h"
#include "printmon/quillmon/ids.h"
#include "printmon/quillmon/monitor_window.h"
#include "printmon/tables.h"

namespace quill {

namespace {

// Appends at the end, so the order of the calls sets the index that Select and Selected use for an
// entry.
void Fill(HWND dlg, USHORT id, const std::string& text) {
    WinSendDlgItemMsg(dlg, id, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text.c_str()));
}
void Select(HWND dlg, USHORT id, int index) {
    WinSendDlgItemMsg(dlg, id, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
    // Scrolls so that two entries show above the selected one where there are that many: index 5
    // puts entry 3 on top, index 1 puts entry 0 there.
    WinSendDlgItemMsg(dlg, id, LM_SETTOPINDEX, MPFROMSHORT(index > 2 ? index - 2 : 0), MPVOID);
}
int Selected(HWND dlg, USHORT id, int current) {
    // The cast to SHORT matters: a list without a selection answers -1, which would read as 65535
    // unsigned and pass for an index.
    const SHORT s = static_cast<SHORT>(SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    return s < 0 ? current : s;
}
void SetCheck(HWND dlg, USHORT id, bool on) {
    WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), MPVOID);
}
bool Checked(HWND dlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}
// The first checked button of count from first, or current when none is.
int CheckedOf(HWND dlg, USHORT first, int count, int current) {
    // The buttons of a group must have consecutive ids in the order of the values they stand for.
    for (int i = 0; i < count; ++i)
        if (Checked(dlg, static_cast<USHORT>(first + i))) return i;
    return current;
}
void SetEntry(HWND dlg, USHORT id, const std::string& text) {
    WinSendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(kTypedChars), MPVOID);
    WinSetDlgItemText(dlg, id, text.c_str());
}
std::string Entry(HWND dlg, USHORT id) {
    // Takes at most 63 characters and the terminator; the buffer starts empty, so a query that
    // fills nothing yields an empty string.
    char text[64] = "";
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}
void FillSizes(HWND dlg, USHORT id, SHORT points) {
    // Runs downwards, so 72 is entry 0, 10 is entry 62 and 5 is entry 67. SizeEntryOf and
    // SizeOfEntry have to follow the same order.
    for (int size = 72; size >= 5; --size) Fill(dlg, id, std::to_string(size));
    Select(dlg, id, SizeEntryOf(points));
}

// What every dialog does with Cancel, Help and the rest.
MRESULT Common(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2, USHORT panel) {
    // Help must be answered here, even when there is no help window, because WinDefDlgProc
    // dismisses the dialog on any WM_COMMAND. Cancel relies on just that, and leaves without the
    // OK branch storing anything.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDC_HELP) {
        if (App().help)
            WinSendMsg(App().help, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMSHORT(HM_RESOURCEID));
        return MRFROMLONG(0);
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

MRESULT EXPENTRY FontProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Quillmon& q = App();
    if (msg == WM_INITDLG) {
        const FontChoice c = FontDialogOpening(q.settings.Get());
        SetEntry(dlg, IDC_USERFONT, c.userFont);
        // The choice holds a list index while FillSizes expects points, hence the conversion.
        FillSizes(dlg, IDC_SIZE, SizeOfEntry(c.sizeEntry));
        for (int i = 0; i < kLeadingCount; ++i) Fill(dlg, IDC_LEADING, LeadingText(i));
        Select(dlg, IDC_LEADING, c.leadEntry);
        SetCheck(dlg, static_cast<USHORT>(IDC_FAMILY + c.family), true);
        SetCheck(dlg, IDC_ITALIC, c.italic);
        SetCheck(dlg, IDC_BOLD, c.bold);
        return MRFROMLONG(0);
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        MonitorSettings s = q.settings.Get();
        // Starts from the current settings so that a list without a selection or a group without a
        // checked button keeps its present value.
        FontChoice c = FontDialogOpening(s);
        c.sizeEntry = Selected(dlg, IDC_SIZE, c.sizeEntry);
        c.leadEntry = Selected(dlg, IDC_LEADING, c.leadEntry);
        c.family = CheckedOf(dlg, IDC_FAMILY, kFamilyCount, c.family);
        c.italic = Checked(dlg, IDC_ITALIC);
        c.bold = Checked(dlg, IDC_BOLD);
        c.userFont = Entry(dlg, IDC_USERFONT);
        FontDialogOk(s, c);
        // Changes are gathered in the local copy and stored in one call, after the rules have been
        // applied; until then the monitor thread's own reads of the settings see none of them.
        q.settings.Set(s);
        WinDismissDlg(dlg, DID_OK);
        return MRFROMLONG(0);
    }
    return Common(dlg, msg, mp1, mp2, PANEL_FONT);
}

MRESULT EXPENTRY MarginsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Quillmon& q = App();
    if (msg == WM_INITDLG) {
        MonitorSettings s = q.settings.Get();
        const MarginsChoice c = MarginsDialogOpening(s);
        // The settings are stored back as soon as the dialog opens, so whatever
        // MarginsDialogOpening changes in s stays in force even after Cancel.
        q.settings.Set(s);
        for (const SizeEntry& p : kPaper) Fill(dlg, IDC_PAPER, p.text);
        Select(dlg, IDC_PAPER, c.paper);
        // lists and picks run in parallel: the same position must name the same margin in both.
        const USHORT lists[4] = {IDC_TOP, IDC_BOTTOM, IDC_LEFT, IDC_RIGHT};
        const int picks[4] = {c.top, c.bottom, c.left, c.right};
        for (int l = 0; l < 4; ++l) {
            for (const LengthEntry& m : kMargins) Fill(dlg, lists[l], m.text);
            Select(dlg, lists[l], picks[l]);
        }
        // Any frame count other than 4 or 2 shows as one frame, matching the fallback to 1 when OK
        // reads the buttons.
        SetCheck(dlg,
                 c.frames == 4   ? IDC_FRAMES4
                 : c.frames == 2 ? IDC_FRAMES2
                                 : IDC_FRAMES1,
                 true);
        SetCheck(dlg, IDC_LANDSCAPE, c.landscape);
        SetCheck(dlg, IDC_FOLIO, c.folio);
        SetCheck(dlg, IDC_OUTLINE, c.outline);
        return MRFROMLONG(0);
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        MonitorSettings s = q.settings.Get();
        MarginsChoice c = MarginsDialogOpening(s);
        c.paper = Selected(dlg, IDC_PAPER, c.paper);
        c.top = Selected(dlg, IDC_TOP, c.top);
        c.bottom = Selected(dlg, IDC_BOTTOM, c.bottom);
        c.left = Selected(dlg, IDC_LEFT, c.left);
        c.right = Selected(dlg, IDC_RIGHT, c.right);
        c.frames = Checked(dlg, IDC_FRAMES4) ? 4 : Checked(dlg, IDC_FRAMES2) ? 2 : 1;
        c.landscape = Checked(dlg, IDC_LANDSCAPE);
        c.folio = Checked(dlg, IDC_FOLIO);
        c.outline = Checked(dlg, IDC_OUTLINE);
        MarginsDialogOk(s, c);
        q.settings.Set(s);
        WinDismissDlg(dlg, DID_OK);
        return MRFROMLONG(0);
    }
    return Common(dlg, msg, mp1, mp2, PANEL_MARGINS);
}

MRESULT EXPENTRY PaginationProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Quillmon& q = App();
    if (msg == WM_INITDLG) {
        const PaginationChoice c = PaginationDialogOpening(q.settings.Get());
        SetEntry(dlg, IDC_S1, c.s1);
        SetEntry(dlg, IDC_S2, c.s2);
        SetCheck(dlg, IDC_NUMBERING, c.numbering);
        FillSizes(dlg, IDC_ALTSIZE, SizeOfEntry(c.sizeEntry));
        // Six positions have six buttons each, in one run of ids: position 2 with code 4 is 1210 +
        // 12 + 4 = 1226. Each code must lie in 0 to 5, or the check would land in another
        // position's group.
        for (int place = 0; place < 6; ++place)
            SetCheck(dlg, static_cast<USHORT>(IDC_CODE + place * 6 + c.codes[place]), true);
        return MRFROMLONG(0);
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        MonitorSettings s = q.settings.Get();
        PaginationChoice c = PaginationDialogOpening(s);
        c.s1 = Entry(dlg, IDC_S1);
        c.s2 = Entry(dlg, IDC_S2);
        c.numbering = Checked(dlg, IDC_NUMBERING);
        c.sizeEntry = Selected(dlg, IDC_ALTSIZE, c.sizeEntry);
        // Each position is searched only within its own six ids and keeps its old code when none
        // is checked.
        for (int place = 0; place < 6; ++place)
            c.codes[place] =
                CheckedOf(dlg, static_cast<USHORT>(IDC_CODE + place * 6), 6, c.codes[place]);
        PaginationDialogOk(s, c);
        q.settings.Set(s);
        WinDismissDlg(dlg, DID_OK);
        return MRFROMLONG(0);
    }
    return Common(dlg, msg, mp1, mp2, PANEL_PAGINATION);
}

MRESULT EXPENTRY OptionsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Quillmon& q = App();
    if (msg == WM_INITDLG) {
        // The dump state comes from the job, not the settings, since the switch lives there.
        const OptionsChoice c = OptionsDialogOpening(q.settings.Get(), q.job->DumpOn());
        SetCheck(dlg, IDC_MINIMIZE, c.minimize);
        SetCheck(dlg, IDC_NOBLANK, c.noBlankPages);
        SetCheck(dlg, IDC_NLS, c.nls);
        SetCheck(dlg, IDC_BARS, c.bars);
        SetCheck(dlg, IDC_DUMP, c.dump);
        SetCheck(dlg, IDC_NOHEADER, c.noHeader);
        SetCheck(dlg, IDC_FLUSH, c.flush);
        SetCheck(dlg, IDC_ADDEOF, c.addEof);
        SetEntry(dlg, IDC_TABSTRING, c.tabString);
        return MRFROMLONG(0);
    }
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        MonitorSettings s = q.settings.Get();
        // Needs no opening values, unlike the other dialogs: each field the opening shows is read
        // back from its control below.
        OptionsChoice c;
        c.minimize = Checked(dlg, IDC_MINIMIZE);
        c.noBlankPages = Checked(dlg, IDC_NOBLANK);
        c.nls = Checked(dlg, IDC_NLS);
        c.bars = Checked(dlg, IDC_BARS);
        c.dump = Checked(dlg, IDC_DUMP);
        c.noHeader = Checked(dlg, IDC_NOHEADER);
        c.flush = Checked(dlg, IDC_FLUSH);
        c.addEof = Checked(dlg, IDC_ADDEOF);
        c.tabString = Entry(dlg, IDC_TABSTRING);
        // The job's switch only goes on, so clearing the box does not end a dump that is already
        // running.
        if (OptionsDialogOk(s, c)) q.job->SwitchDumpOn();
        q.settings.Set(s);
        WinDismissDlg(dlg, DID_OK);
        return MRFROMLONG(0);
    }
    return Common(dlg, msg, mp1, mp2, PANEL_OPTIONS);
}

MRESULT EXPENTRY AboutProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // Keeps the handle of the open box in the shared state; it is cleared when the window is
        // destroyed, so that no stale handle remains.
        App().about = dlg;
        return MRFROMLONG(0);
    }
    if (msg == WM_DESTROY) App().about = 0;
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

ULONG RunDialog(Quillmon& q, ULONG id) {
    // An id that matches none of the four settings dialogs gets the About procedure.
    PFNWP proc = id == IDD_FONT         ? FontProc
                 : id == IDD_MARGINS    ? MarginsProc
                 : id == IDD_PAGINATION ? PaginationProc
                 : id == IDD_OPTIONS    ? OptionsProc
                                        : AboutProc;
    // WinDlgBox is modal: it returns only once the dialog has been dismissed, with the value given
    // to WinDismissDlg. By then the OK branch has stored the settings.
    const ULONG result = WinDlgBox(HWND_DESKTOP, q.frame, proc, 0, id, nullptr);
    if (id == IDD_ABOUT) q.about = 0;
    // The whole client area is repainted after every dialog, whether it ended with OK or Cancel.
    WinInvalidateRect(q.client, nullptr, FALSE);
    return result;
}

}  // namespace quill
