// The monitor's settings in the user profile (see settings.h).
#include "printmon/settings.h"

#include <cstdio>
#include <cstring>

#include "platform/profile/profile.h"
#include "printmon/tables.h"

namespace quill {

namespace {

// Moves the settings between a MonitorSettings object and the user profile. Tables pair each key
// with a pointer to its member, and the load, save and restore functions walk these tables, so a
// new setting mostly needs a new table row. Reading passes the current value as the default and
// checks numbers against the row's range, so a missing or unusable key leaves the field alone. The
// paper size is not stored but looked up from height_index, which must therefore be read first.
// Nothing here locks; callers work on their own copy.
constexpr const char* kApp = "QUILLMON";

// Both limits are inclusive and apply to reading; writing stores the field as it stands.
struct IntKey {
    const char* key;
    SHORT MonitorSettings::*field;
    SHORT low, high;  ///< values the program can use; others are ignored on reading
};

// The largest SHORT. Rows from -kAny to kAny still keep out numbers that would not survive the
// cast to SHORT.
constexpr SHORT kAny = 0x7FFF;

// Integers in the order "Save Defaults" writes them, before the window keys.
const IntKey kInts[] = {
    {"point_size", &MonitorSettings::point_size, 5, 72},
    {"fontnum", &MonitorSettings::fontnum, 0, kUserFontNumber},
    {"top_margin", &MonitorSettings::top_margin, 0, kAny},
    {"bottom_margin", &MonitorSettings::bottom_margin, 0, kAny},
    {"left_margin", &MonitorSettings::left_margin, 0, kAny},
    {"right_margin", &MonitorSettings::right_margin, 0, kAny},
    {"top_margin_index", &MonitorSettings::top_margin_index, 0, kMarginCount - 1},
    {"bottom_margin_index", &MonitorSettings::bottom_margin_index, 0, kMarginCount - 1},
    {"left_margin_index", &MonitorSettings::left_margin_index, 0, kMarginCount - 1},
    {"right_margin_index", &MonitorSettings::right_margin_index, 0, kMarginCount - 1},
    {"height_index", &MonitorSettings::height_index, 0, kPaperCount - 1},
    {"start_minimized", &MonitorSettings::start_minimized, -kAny, kAny},
    {"TM", &MonitorSettings::TM, -kAny, kAny},
    {"BM", &MonitorSettings::BM, -kAny, kAny},
    {"LM", &MonitorSettings::LM, -kAny, kAny},
    {"RM", &MonitorSettings::RM, -kAny, kAny},
    {"DY", &MonitorSettings::DY, -kAny, kAny},
    {"rotate", &MonitorSettings::rotate, 0, 90},
    {"tccode", &MonitorSettings::tccode, 0, 5},
    {"trcode", &MonitorSettings::trcode, 0, 5},
    {"bccode", &MonitorSettings::bccode, 0, 5},
    {"brcode", &MonitorSettings::brcode, 0, 5},
    {"tlcode", &MonitorSettings::tlcode, 0, 5},
    {"blcode", &MonitorSettings::blcode, 0, 5},
    {"foliocode", &MonitorSettings::foliocode, -kAny, kAny},
    {"noblankpage", &MonitorSettings::noblankpage, -kAny, kAny},
    {"noheader", &MonitorSettings::noheader, -kAny, kAny},
    {"flushjob", &MonitorSettings::flushjob, -kAny, kAny},
    {"nlschars", &MonitorSettings::nlschars, -kAny, kAny},
    {"bars", &MonitorSettings::bars, -kAny, kAny},
    {"alttypesize", &MonitorSettings::alttypesize, 5, 72},
    {"lead_index", &MonitorSettings::lead_index, 0, kLeadingCount - 1},
    {"lead_size", &MonitorSettings::lead_size, 0, 240},
    {"nframes", &MonitorSettings::nframes, 1, 4},
    {"numbering", &MonitorSettings::numbering, -kAny, kAny},
    {"pageboxes", &MonitorSettings::pageboxes, -kAny, kAny},
};

// Apart from kInts because the window's place is saved on its own, and neither Save Defaults nor
// Restore Defaults touches it.
const IntKey kWindow[] = {
    {"winx", &MonitorSettings::winx, -kAny, kAny},
    {"winy", &MonitorSettings::winy, -kAny, kAny},
    {"wincx", &MonitorSettings::wincx, 0, kAny},
    {"wincy", &MonitorSettings::wincy, 0, kAny},
};

const IntKey kAddEof = {"addeof", &MonitorSettings::addeof, -kAny, kAny};

struct TextKey {
    const char* key;
    // The array size is part of the type, so a field of another length would not compile here.
    char (MonitorSettings::*field)[40];
};

const TextKey kTexts[] = {
    {"FONTNAME", &MonitorSettings::FONTNAME}, {"BOLDNAME", &MonitorSettings::BOLDNAME},
    {"STRING1", &MonitorSettings::STRING1},   {"STRING2", &MonitorSettings::STRING2},
    {"TABSTRIN", &MonitorSettings::TABSTRIN}, {"USERFONT", &MonitorSettings::USERFONT},
};

// The range comes first, then the gaps inside it: 3 frames lie between 1 and 4 but are refused, as
// is a rotation of 45.
bool Usable(const IntKey& k, LONG v) {
    if (v < k.low || v > k.high) return false;
    if (k.field == &MonitorSettings::rotate) return v == 0 || v == 90;
    if (k.field == &MonitorSettings::nframes) return v == 1 || v == 2 || v == 4;
    return true;
}

void ReadInt(MonitorSettings& s, const IntKey& k) {
    const LONG v = PrfQueryProfileInt(HINI_USERPROFILE, kApp, k.key, s.*k.field);
    // Checked as a LONG before the cast: 65546 is refused as a point size, while casting first
    // would have turned it into 10.
    if (Usable(k, v)) s.*k.field = static_cast<SHORT>(v);
}

void WriteInt(const MonitorSettings& s, const IntKey& k) {
    // The longest SHORT, "-32768", takes seven bytes with its NUL.
    char text[8];
    std::snprintf(text, sizeof text, "%d", s.*k.field);
    PrfWriteProfileString(HINI_USERPROFILE, kApp, k.key, text);
}

void ReadTexts(MonitorSettings& s) {
    for (const TextKey& k : kTexts) {
        char value[40];
        // The field itself serves as the default, so the answer goes to a separate buffer and is
        // copied back afterwards.
        PrfQueryProfileString(HINI_USERPROFILE, kApp, k.key, s.*k.field, value, sizeof value);
        SetText(s.*k.field, value);
    }
}

// height_index must lie within kPaper, which the range check in ReadInt ensures for stored values.
// Index 6, for example, gives 2970 by 2100.
void TakePaper(MonitorSettings& s) {
    s.paper_height = kPaper[s.height_index].height;
    s.paper_width = kPaper[s.height_index].width;
}

}  // namespace

// limit may be at most 39, so that the NUL still fits at field[39]. memmove allows text to lie in
// the same field.
void SetText(char (&field)[40], const char* text, int limit) {
    const size_t n = strnlen(text, static_cast<size_t>(limit));
    std::memmove(field, text, n);
    field[n] = '\0';
}

void LoadSettings(MonitorSettings& s) {
    ReadTexts(s);
    for (const IntKey& k : kInts) ReadInt(s, k);
    for (const IntKey& k : kWindow) ReadInt(s, k);
    ReadInt(s, kAddEof);
    TakePaper(s);
}

void SaveDefaults(const MonitorSettings& s) {
    for (const TextKey& k : kTexts)
        PrfWriteProfileString(HINI_USERPROFILE, kApp, k.key, s.*k.field);
    for (const IntKey& k : kInts) WriteInt(s, k);
    WriteInt(s, kAddEof);
}

void RestoreDefaults(MonitorSettings& s) {
    ReadTexts(s);
    for (const IntKey& k : kInts)
        if (k.field != &MonitorSettings::start_minimized) ReadInt(s, k);
    ReadInt(s, kAddEof);
    TakePaper(s);
}

void SaveWindowPosition(const MonitorSettings& s) {
    for (const IntKey& k : kWindow) WriteInt(s, k);
}

// Picks six rows out of kInts, which keeps the key names in one place. Other changed settings stay
// unsaved until Save Defaults.
void SaveOptionKeys(const MonitorSettings& s) {
    for (const IntKey& k : kInts) {
        const auto f = k.field;
        if (f == &MonitorSettings::start_minimized || f == &MonitorSettings::noblankpage ||
            f == &MonitorSettings::nlschars || f == &MonitorSettings::bars ||
            f == &MonitorSettings::noheader || f == &MonitorSettings::flushjob)
            WriteInt(s, k);
    }
}

}  // namespace quill
