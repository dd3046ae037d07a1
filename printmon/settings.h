// The monitor's settings: plain 16-bit integers and fixed-size strings, kept
// in the user profile's application "QUILLMON" (integers as decimal text,
// strings with their NUL). Every job's prolog reads them afresh.
#pragma once

#include "platform/kernel/types.h"

namespace quill {

/// Longest stored string (a 40-byte field) and longest text typed in a dialog.
constexpr int kSettingChars = 39;
constexpr int kTypedChars = 31;

struct MonitorSettings {
    char FONTNAME[40] = "Helvetica";
    char BOLDNAME[40] = "Courier-Bold";
    char STRING1[40] = "This is string S1";
    char STRING2[40] = "This could be a date or title";
    char TABSTRIN[40] = "mmmmmmmm";
    char USERFONT[40] = "Other Name Here";
    SHORT point_size = 10;
    SHORT fontnum = 4;  ///< family * 4 + italic + 2 * bold; 52 the user font
    SHORT top_margin = 127, bottom_margin = 127, left_margin = 254, right_margin = 127;
    SHORT top_margin_index = 5, bottom_margin_index = 5, left_margin_index = 15,
          right_margin_index = 5;
    SHORT height_index = 1;
    SHORT start_minimized = 0;
    SHORT TM = 756, BM = 36, LM = 72, RM = 576;  ///< text limits, points
    SHORT DY = 0;                                ///< rotation offset, points
    SHORT rotate = 0;                            ///< 0 portrait, 90 landscape
    SHORT tccode = 3, trcode = 3, bccode = 3, brcode = 3, tlcode = 3, blcode = 3;
    SHORT foliocode = 0;
    SHORT noblankpage = 1;
    SHORT noheader = 0;
    SHORT flushjob = 0;
    SHORT nlschars = 0;
    SHORT bars = 1;
    SHORT alttypesize = 10;
    SHORT lead_index = 34;
    SHORT lead_size = 20;  ///< tenths of a point
    SHORT nframes = 1;
    SHORT numbering = 0;
    SHORT pageboxes = 1;
    SHORT addeof = 0;
    SHORT winx = 100, winy = 100, wincx = 400, wincy = 100;

    // Held in memory only.
    SHORT paper_height = 2794, paper_width = 2159;  ///< tenths of a millimetre
    SHORT ELM = 36, ERM = 540;                      ///< even-page limits, points
    bool dump = false;                              ///< the options dialog's dump switch
};

/// Start-up: every key of the profile (strings, integers in table order, the
/// window keys and addeof), then the paper size from height_index. Values
/// outside what the program can use (an index beyond its table, a size the
/// dialogs cannot set) keep the current value.
void LoadSettings(MonitorSettings& s);
/// "Save Defaults": every key but the window keys.
void SaveDefaults(const MonitorSettings& s);
/// "Restore Defaults": every key again except start_minimized and the window
/// keys, then the paper size from height_index. A key never stored keeps the
/// current value.
void RestoreDefaults(MonitorSettings& s);
/// The window position and size keys.
void SaveWindowPosition(const MonitorSettings& s);
/// The keys the options dialog writes at OK.
void SaveOptionKeys(const MonitorSettings& s);

/// Copies text into a settings field, cut to limit characters.
void SetText(char (&field)[40], const char* text, int limit = kSettingChars);

}  // namespace quill
