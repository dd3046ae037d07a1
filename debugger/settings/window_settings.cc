/*
 * Moves frame positions and colours between the user profile and their live targets. Both go
 * through readSettingLong and writeSettingLong, which fix the stored form of a number. A colour
 * row's kind decides its target: a presentation parameter of the view, a view attribute held in
 * the session, or a status colour in the session. currentColour and applyColourRow must agree on
 * that choice, because the colour dialog restores with one what it read with the other.
 */
#include "debugger/settings/window_settings.h"

#include <cstring>
#include <string>

#include "platform/profile/profile.h"
#include "platform/window/constants.h"
#include "platform/window/window.h"

namespace {

// The order matches FramePlacement and the values array in saveFramePlacement; both loops pair key
// and value by index.
const char* kPositionKeys[] = {"PosiX", "PosiY", "SizeX", "SizeY"};

// Finds the session's attribute for a profile key by comparing text. A key not in the map gives
// null, which the callers check before use.
ViewAttribute* attributeOf(const char* key, DebugSession& s) {
    struct {
        const char* key;
        ViewAttribute DebugSession::*field;
    } const map[] = {
        {"SourceClrBrkFore", &DebugSession::breakpointAttribute},
        {"WatchClrVarFore", &DebugSession::variableAttribute},
        {"WatchClrValFore", &DebugSession::valueAttribute},
        {"ConsClrSayout", &DebugSession::sayAttribute},
        {"ConsClrStdout", &DebugSession::stdoutAttribute},
        {"ConsClrStderr", &DebugSession::stderrAttribute},
        {"ConsClrPullin", &DebugSession::pulledAttribute},
    };
    for (const auto& m : map)
        if (std::strcmp(m.key, key) == 0) return &(s.*m.field);
    return nullptr;
}

}  // namespace

std::optional<LONG> readSettingLong(const std::string& key) {
    unsigned char b[4] = {};
    ULONG cb = sizeof b;
    // cb goes in as the buffer size and comes back as the size found, so a shorter value is
    // rejected too.
    if (!PrfQueryProfileData(HINI_USERPROFILE, kProfileApplication, key.c_str(), b, &cb) || cb != 4)
        return std::nullopt;
    return LONG(ULONG(b[0]) | ULONG(b[1]) << 8 | ULONG(b[2]) << 16 | ULONG(b[3]) << 24);
}

void writeSettingLong(const std::string& key, LONG v) {
    ULONG u = ULONG(v);
    // Lowest byte first, whatever the machine's own order: 300 is stored as 44, 1, 0, 0.
    unsigned char b[4] = {UCHAR(u), UCHAR(u >> 8), UCHAR(u >> 16), UCHAR(u >> 24)};
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApplication, key.c_str(), b, sizeof b);
}

void placeFrame(HWND frame, SettingsWindow window) {
    SWP pos{};
    WinQueryTaskSizePos(0, 0, &pos);
    std::array<std::optional<LONG>, 4> stored;
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = readSettingLong(std::string(keyPrefix(window)) + kPositionKeys[i]);
    FramePlacement f = choosePlacement({pos.x, pos.y, pos.cx, pos.cy}, stored);
    // The default position is kept on the screen too, not just a stored one.
    f = keepOnScreen(f, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                     WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    WinSetWindowPos(frame, 0, f.x, f.y, f.width, f.height, SWP_MOVE | SWP_SIZE);
}

void saveFramePlacement(HWND frame, SettingsWindow window) {
    SWP pos{};
    // If the position cannot be read, the values stored earlier stay.
    if (!WinQueryWindowPos(frame, &pos)) return;
    LONG values[4] = {pos.x, pos.y, pos.cx, pos.cy};
    for (int i = 0; i < 4; ++i)
        writeSettingLong(std::string(keyPrefix(window)) + kPositionKeys[i], values[i]);
}

LONG currentColour(const ColorRow& row, MleView& view, DebugSession& session) {
    switch (row.kind) {
        case ColorRow::Parameter:
            return view.presParam(row.parameter);
        case ColorRow::Attribute:
            if (ViewAttribute* a = attributeOf(row.key, session)) {
                MleFormat f;
                // foreground counts only when its valid bit is set; otherwise the row reports its
                // default.
                if (view.queryAttribute(*a, &f) && (f.valid & MleFormat::FOREGROUND))
                    return f.foreground;
            }
            return row.defaultValue;
        case ColorRow::Variable:
            return std::strcmp(row.key, "SourceClrStaFore") == 0 ? session.statusForeground
                                                                 : session.statusBackground;
    }
    return row.defaultValue;
}

void applyColourRow(const ColorRow& row, LONG value, MleView& view, DebugSession& session) {
    switch (row.kind) {
        case ColorRow::Parameter:
            view.setPresParam(row.parameter, value);
            break;
        case ColorRow::Attribute:
            if (ViewAttribute* a = attributeOf(row.key, session)) {
                MleFormat f;
                // The present format is read first so that setting the foreground keeps the
                // attribute's other properties.
                view.queryAttribute(*a, &f);
                f.valid |= MleFormat::FOREGROUND;
                f.foreground = value;
                view.setAttribute(*a, f);
            }
            break;
        case ColorRow::Variable:
            if (std::strcmp(row.key, "SourceClrStaFore") == 0) session.statusForeground = value;
            if (std::strcmp(row.key, "SourceClrStaBack") == 0) session.statusBackground = value;
            break;
    }
}

void applyStoredColours(SettingsWindow window, MleView& view, DebugSession& session) {
    // Rows without a usable stored value are set to their defaults, not skipped, so every row is
    // applied.
    for (const ColorRow& row : colorTable(window))
        applyColourRow(row, readSettingLong(row.key).value_or(row.defaultValue), view, session);
}
