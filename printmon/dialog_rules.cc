// The dialogs' rules (see dialog_rules.h).
#include "printmon/dialog_rules.h"

#include "printmon/geometry.h"
#include "printmon/tables.h"

namespace quill {

namespace {

// Moves values between the monitor settings and the records behind four dialogs, in pairs of
// Opening and Ok calls. An Opening call turns stored numbers into list entries and flags; the
// matching Ok call clamps the entries, writes them back and refreshes what is derived from them,
// such as font names or page geometry. An entry out of range is pulled to the nearest end of its
// list, not rejected. The settings object is the only state the pairs share, and the margins
// dialog already writes to it on opening.
int Clamp(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

SHORT Flag(bool b) {
    return b ? 1 : 0;
}

}  // namespace

// Size 72 gives entry 0, 12 gives 60 and 5 gives 67; a size of 80 would give -8 and becomes 0.
int SizeEntryOf(SHORT points) {
    return Clamp(72 - points, 0, kSizeEntries - 1);
}

SHORT SizeOfEntry(int entry) {
    return static_cast<SHORT>(72 - Clamp(entry, 0, kSizeEntries - 1));
}

FontChoice FontDialogOpening(const MonitorSettings& s) {
    FontChoice c;
    c.userFont = s.USERFONT;
    c.sizeEntry = SizeEntryOf(s.point_size);
    c.leadEntry = Clamp(s.lead_index, 0, kLeadingCount - 1);
    // fontnum packs family * 4 with bit 0 for italic and bit 1 for bold, so 7 opens as family 1
    // with both set.
    c.family = Clamp(s.fontnum / 4, 0, kUserFamily);
    c.italic = (s.fontnum & 1) != 0;
    c.bold = (s.fontnum & 2) != 0;
    return c;
}

void FontDialogOk(MonitorSettings& s, const FontChoice& c) {
    s.point_size = SizeOfEntry(c.sizeEntry);
    s.lead_index = static_cast<SHORT>(Clamp(c.leadEntry, 0, kLeadingCount - 1));
    s.lead_size = LeadingValue(s.lead_index);
    SetText(s.USERFONT, c.userFont.c_str(), kTypedChars);
    const int family = Clamp(c.family, 0, kUserFamily);
    // The user's font has one fixed number, so the style flags are not added to it and the table
    // names are skipped.
    if (family == kUserFamily) {
        SetText(s.FONTNAME, s.USERFONT);
        s.fontnum = kUserFontNumber;
        return;
    }
    s.fontnum = static_cast<SHORT>(family * 4 + (c.italic ? 1 : 0) + (c.bold ? 2 : 0));
    // Both lookups use the number stored just above.
    SetText(s.FONTNAME, MainFontName(s.fontnum));
    SetText(s.BOLDNAME, BoldFontName(s.fontnum));
}

MarginsChoice MarginsDialogOpening(MonitorSettings& s) {
    MarginsChoice c;
    c.paper = s.height_index;
    c.top = s.top_margin_index;
    c.bottom = s.bottom_margin_index;
    c.left = s.left_margin_index;
    c.right = s.right_margin_index;
    c.frames = s.nframes;
    c.landscape = s.rotate == 90;
    c.folio = s.foliocode != 0;
    c.outline = true;  // always shown checked, and so set
    // Written on opening, so it stays 1 even if MarginsDialogOk is not called afterwards.
    s.pageboxes = 1;
    return c;
}

void MarginsDialogOk(MonitorSettings& s, const MarginsChoice& c) {
    s.height_index = static_cast<SHORT>(Clamp(c.paper, 0, kPaperCount - 1));
    s.top_margin_index = static_cast<SHORT>(Clamp(c.top, 0, kMarginCount - 1));
    s.bottom_margin_index = static_cast<SHORT>(Clamp(c.bottom, 0, kMarginCount - 1));
    s.left_margin_index = static_cast<SHORT>(Clamp(c.left, 0, kMarginCount - 1));
    s.right_margin_index = static_cast<SHORT>(Clamp(c.right, 0, kMarginCount - 1));
    // A count other than 2 or 4, such as 3, becomes 1.
    s.nframes = static_cast<SHORT>(c.frames == 2 || c.frames == 4 ? c.frames : 1);
    s.rotate = c.landscape ? 90 : 0;
    s.foliocode = Flag(c.folio);
    s.pageboxes = Flag(c.outline);
    // The tables are read through the stored indexes, which are already clamped here.
    s.paper_height = kPaper[s.height_index].height;
    s.paper_width = kPaper[s.height_index].width;
    s.top_margin = kMargins[s.top_margin_index].value;
    s.bottom_margin = kMargins[s.bottom_margin_index].value;
    s.left_margin = kMargins[s.left_margin_index].value;
    s.right_margin = kMargins[s.right_margin_index].value;
    // Must run last, since it reads the paper, margins and rotation set above.
    RecomputeGeometry(s);
}

PaginationChoice PaginationDialogOpening(const MonitorSettings& s) {
    PaginationChoice c;
    c.s1 = s.STRING1;
    c.s2 = s.STRING2;
    c.numbering = s.numbering != 0;
    c.sizeEntry = SizeEntryOf(s.alttypesize);
    // The order must match the pointer array in PaginationDialogOk, or codes would move to another
    // position.
    const SHORT codes[6] = {s.tlcode, s.tccode, s.trcode, s.blcode, s.bccode, s.brcode};
    for (int i = 0; i < 6; ++i) c.codes[i] = Clamp(codes[i], 0, 5);
    return c;
}

void PaginationDialogOk(MonitorSettings& s, const PaginationChoice& c) {
    SHORT* codes[6] = {&s.tlcode, &s.tccode, &s.trcode, &s.blcode, &s.bccode, &s.brcode};
    for (int i = 0; i < 6; ++i) *codes[i] = static_cast<SHORT>(Clamp(c.codes[i], 0, 5));
    s.alttypesize = SizeOfEntry(c.sizeEntry);
    SetText(s.STRING1, c.s1.c_str(), kTypedChars);
    SetText(s.STRING2, c.s2.c_str(), kTypedChars);
    s.numbering = Flag(c.numbering);
}

OptionsChoice OptionsDialogOpening(const MonitorSettings& s, bool dumpOn) {
    OptionsChoice c;
    c.minimize = s.start_minimized != 0;
    c.noBlankPages = s.noblankpage != 0;
    c.nls = s.nlschars != 0;
    c.bars = s.bars != 0;
    c.dump = dumpOn;
    c.noHeader = s.noheader != 0;
    c.flush = s.flushjob != 0;
    c.addEof = s.addeof != 0;
    c.tabString = s.TABSTRIN;
    return c;
}

bool OptionsDialogOk(MonitorSettings& s, const OptionsChoice& c) {
    s.start_minimized = Flag(c.minimize);
    s.noblankpage = Flag(c.noBlankPages);
    s.nlschars = Flag(c.nls);
    s.bars = Flag(c.bars);
    s.noheader = Flag(c.noHeader);
    s.flushjob = Flag(c.flush);
    s.addeof = Flag(c.addEof);
    SetText(s.TABSTRIN, c.tabString.c_str(), kTypedChars);
    // Saves only after the fields are stored; c.dump is not among them and goes back to the
    // caller.
    SaveOptionKeys(s);
    return c.dump;
}

}  // namespace quill
