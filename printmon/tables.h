// The monitor's fixed tables: paper sizes, margins, leading, font families and
// the PostScript names of the fonts by font number.
#pragma once

#include "platform/kernel/types.h"

namespace quill {

struct SizeEntry {
    const char* text;     ///< as the list shows it
    SHORT height, width;  ///< tenths of a millimetre
};
struct LengthEntry {
    const char* text;
    SHORT value;
};

constexpr int kPaperCount = 10;
constexpr int kMarginCount = 32;
constexpr int kLeadingCount = 55;
constexpr int kFamilyCount = 14;  ///< 13 is the user's font
constexpr int kUserFamily = 13;
constexpr SHORT kUserFontNumber = 52;

extern const SizeEntry kPaper[kPaperCount];
extern const LengthEntry kMargins[kMarginCount];
/// Family names of the font dialog's buttons, 0..12.
extern const char* const kFamilies[kFamilyCount - 1];

/// The leading list entry: " 24 " .. " 0  "; value in tenths of a point.
const char* LeadingText(int index);
SHORT LeadingValue(int index);

/// Main and bold font names of font number family * 4 + italic + 2 * bold
/// (0..51); each a fixed 32-byte field.
const char* MainFontName(int fontnum);
const char* BoldFontName(int fontnum);

}  // namespace quill
