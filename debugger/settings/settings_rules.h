// The rules of the window settings that need no window: which stored values
// apply, where a frame goes, how a chosen font is stored, and the colour tables.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

struct FramePlacement {
    LONG x, y, width, height;  ///< lower-left corner in desktop coordinates
};

/// The stored position replaces the default only when all four values are
/// present and none is -1.
FramePlacement choosePlacement(const FramePlacement& defaults,
                               const std::array<std::optional<LONG>, 4>& stored);

/// Pulls a frame that reaches past the right or top edge back onto the screen,
/// never to a negative coordinate.
FramePlacement keepOnScreen(FramePlacement f, LONG screenWidth, LONG screenHeight);

/// Character box (16.16 fixed) for a font of points at dotsPerInch.
ULONG fontBox(ULONG points, ULONG dotsPerInch);
/// Nominal point size of a stored box width.
ULONG pointsOfBox(ULONG boxWidth, ULONG dotsPerInch);

/// The dialog's palette: 2 rows of 9 colour indexes.
extern const std::array<LONG, 18> kPalette;
/// Index of the first palette cell holding colour, or -1.
int paletteCell(LONG colour);

/// One row of a window's colour table.
struct ColorRow {
    enum Kind { Parameter = 0, Attribute = 1, Variable = 2 };
    const char* label;
    const char* key;  ///< profile key, 4-byte value
    Kind kind;
    ULONG parameter;  ///< presentation parameter id (kind Parameter)
    LONG defaultValue;
};

enum class SettingsWindow { Source, Watch, Console };
const std::vector<ColorRow>& colorTable(SettingsWindow window);
/// "Source Window Colors" and the others.
const char* colorDialogTitle(SettingsWindow window);
const char* fontDialogTitle(SettingsWindow window);
/// The profile key prefix: "Source", "Watch", "Cons".
const char* keyPrefix(SettingsWindow window);

constexpr const char* kProfileApplication = "VellDebug";
