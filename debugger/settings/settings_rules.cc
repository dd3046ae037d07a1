/*
 * Holds the decisions and tables behind the window settings, with no window or profile access of
 * its own. A frame's position passes through choosePlacement and then keepOnScreen, while fontBox
 * and pointsOfBox convert a font size in opposite directions. The colour tables tie each dialog
 * row to its profile key and to the kind of target that receives the colour.
 */
#include "debugger/settings/settings_rules.h"

FramePlacement choosePlacement(const FramePlacement& defaults,
                               const std::array<std::optional<LONG>, 4>& stored) {
    // One gap rejects the whole set, so stored and default values never mix: 10, 20, -1, 300 gives
    // the defaults.
    for (const auto& v : stored)
        if (!v || *v == -1) return defaults;
    return {*stored[0], *stored[1], *stored[2], *stored[3]};
}

// On a screen 1024 wide, x 900 with width 300 becomes 724, and a frame 1200 wide goes to 0. The
// size is never reduced.
FramePlacement keepOnScreen(FramePlacement f, LONG screenWidth, LONG screenHeight) {
    if (f.x + f.width > screenWidth) f.x = screenWidth - f.width > 0 ? screenWidth - f.width : 0;
    if (f.y + f.height > screenHeight)
        f.y = screenHeight - f.height > 0 ? screenHeight - f.height : 0;
    return f;
}

// Multiplying before dividing keeps precision: 12 points at 96 dots per inch is 1152 / 72 = 16
// dots, shifted into the upper half. Fractions of a dot are dropped.
ULONG fontBox(ULONG points, ULONG dotsPerInch) {
    return (points * dotsPerInch / 72) << 16;
}

// A resolution of 0 gives 0 points instead of a division by zero.
ULONG pointsOfBox(ULONG boxWidth, ULONG dotsPerInch) {
    return dotsPerInch ? (boxWidth >> 16) * 72 / dotsPerInch : 0;
}

// The order is the dialog's layout, nine to a row. The profile stores colour values, not
// positions, so moving a cell does not change stored settings.
const std::array<LONG, 18> kPalette = {0, -2, 1, 2,  3,  4,  5,  6,  8,
                                       7, 15, 9, 10, 11, 12, 13, 14, -1};

int paletteCell(LONG colour) {
    for (size_t i = 0; i < kPalette.size(); ++i)
        if (kPalette[i] == colour) return int(i);
    return -1;
}

// Row order is also the order of the dialog's list. The tables are static, so the returned
// reference stays valid between calls. An Attribute key must also appear in attributeOf, or its
// colour reaches no target.
const std::vector<ColorRow>& colorTable(SettingsWindow window) {
    static const std::vector<ColorRow> source = {
        {"Source Foreground", "SourceClrSrcFore", ColorRow::Parameter, 2, 7},
        {"Source Background", "SourceClrSrcBack", ColorRow::Parameter, 4, 0},
        {"Current Foreground", "SourceClrCurFore", ColorRow::Parameter, 6, 0},
        {"Current Background", "SourceClrCurBack", ColorRow::Parameter, 8, 7},
        {"Status Foreground", "SourceClrStaFore", ColorRow::Variable, 0, 0},
        {"Status Background", "SourceClrStaBack", ColorRow::Variable, 0, 2},
        {"Breakpoint Foreground", "SourceClrBrkFore", ColorRow::Attribute, 0, 2},
    };
    static const std::vector<ColorRow> watch = {
        {"Variable Foreground", "WatchClrVarFore", ColorRow::Attribute, 0, 7},
        {"Value Foreground", "WatchClrValFore", ColorRow::Attribute, 0, 7},
        {"Background", "WatchClrBack", ColorRow::Parameter, 4, 0},
    };
    static const std::vector<ColorRow> console = {
        {"Say output", "ConsClrSayout", ColorRow::Attribute, 0, 7},
        {"Standard output", "ConsClrStdout", ColorRow::Attribute, 0, 7},
        {"Standard error", "ConsClrStderr", ColorRow::Attribute, 0, 7},
        {"Trace output", "ConsClrTrcout", ColorRow::Parameter, 2, 7},
        {"Pulled input", "ConsClrPullin", ColorRow::Attribute, 0, 7},
        {"Background", "ConsClrBack", ColorRow::Parameter, 4, 0},
    };
    switch (window) {
        case SettingsWindow::Source:
            return source;
        case SettingsWindow::Watch:
            return watch;
        case SettingsWindow::Console:
            break;
    }
    return console;
}

const char* colorDialogTitle(SettingsWindow window) {
    switch (window) {
        case SettingsWindow::Source:
            return "Source Window Colors";
        case SettingsWindow::Watch:
            return "Watch Window Colors";
        case SettingsWindow::Console:
            break;
    }
    return "Console Window Colors";
}

const char* fontDialogTitle(SettingsWindow window) {
    switch (window) {
        case SettingsWindow::Source:
            return "Source Window Font";
        case SettingsWindow::Watch:
            return "Watch Window Font";
        case SettingsWindow::Console:
            break;
    }
    return "Console Window Font";
}

// These prefixes begin the position and font keys, as in "ConsPosiX"; changing one would leave
// values already stored under the old name unread.
const char* keyPrefix(SettingsWindow window) {
    switch (window) {
        case SettingsWindow::Source:
            return "Source";
        case SettingsWindow::Watch:
            return "Watch";
        case SettingsWindow::Console:
            break;
    }
    return "Cons";
}
