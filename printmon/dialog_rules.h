// What the four settings dialogs do with the settings when they open and when
// OK is pressed, apart from the controls themselves: the dialogs read their
// controls into these records and back.
#pragma once

#include <string>

#include "printmon/settings.h"

namespace quill {

/// The size lists run "72" down to "5": entry 72 - size.
constexpr int kSizeEntries = 68;
int SizeEntryOf(SHORT points);
SHORT SizeOfEntry(int entry);

struct FontChoice {
    int sizeEntry = 0;    ///< of the size list
    int leadEntry = 0;    ///< of the leading list
    int family = 0;       ///< 0..13, 13 the user's font
    bool italic = false;  ///< "Oblique/ Italic"
    bool bold = false;
    std::string userFont;  ///< the entry field
};
FontChoice FontDialogOpening(const MonitorSettings& s);
void FontDialogOk(MonitorSettings& s, const FontChoice& c);

struct MarginsChoice {
    int paper = 0;
    int top = 0, bottom = 0, left = 0, right = 0;  ///< margin list entries
    int frames = 1;                                ///< 1, 2 or 4
    bool landscape = false;
    bool folio = false;
    bool outline = true;
};
/// Also sets pageboxes: the outline box always opens checked.
MarginsChoice MarginsDialogOpening(MonitorSettings& s);
/// Stores the choice, takes paper and margins from the tables and recomputes
/// the geometry.
void MarginsDialogOk(MonitorSettings& s, const MarginsChoice& c);

struct PaginationChoice {
    std::string s1, s2;
    bool numbering = false;
    int sizeEntry = 0;
    /// Codes 0..5 for T.L., T.C., T.R., B.L., B.C., B.R.
    int codes[6] = {3, 3, 3, 3, 3, 3};
};
PaginationChoice PaginationDialogOpening(const MonitorSettings& s);
void PaginationDialogOk(MonitorSettings& s, const PaginationChoice& c);

struct OptionsChoice {
    bool minimize = false, noBlankPages = false, nls = false, bars = false;
    bool dump = false;  ///< "Copy Stream to QUILLMON.DMP"
    bool noHeader = false, flush = false, addEof = false;
    std::string tabString;
};
OptionsChoice OptionsDialogOpening(const MonitorSettings& s, bool dumpOn);
/// Stores the choice and writes the keys the dialog writes. Returns true when
/// the dump switch is to go on (clearing it never switches dumping off).
bool OptionsDialogOk(MonitorSettings& s, const OptionsChoice& c);

}  // namespace quill
