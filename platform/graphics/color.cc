// Colour tables: the 16-colour default table of a presentation space, the
// standard tables of the bitmap bit counts, system colours, nearest colour.
#include <QGuiApplication>
#include <QPalette>

#include "platform/graphics/engine.h"

namespace gfx {
namespace {

// Default table of a presentation space, indexes CLR_BACKGROUND .. CLR_PALEGRAY.
constexpr QRgb kDefaultTable[16] = {
    0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFF000000,
    0xFF808080, 0xFF000080, 0xFF800000, 0xFF800080, 0xFF008000, 0xFF008080, 0xFF808000, 0xFFCCCCCC,
};

// The 16 PC colours in their attribute order (black .. white).
constexpr QRgb kPcColors[16] = {
    0xFF000000, 0xFF000080, 0xFF008000, 0xFF008080, 0xFF800000, 0xFF800080, 0xFF808000, 0xFFCCCCCC,
    0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

QRgb systemColor(LONG index) {
    const bool gui = QGuiApplication::instance() != nullptr;
    QPalette pal = gui ? QGuiApplication::palette() : QPalette();
    auto c = [&](QPalette::ColorRole role) { return pal.color(QPalette::Active, role).rgb(); };
    switch (index) {
        case SYSCLR_WINDOW:
        case SYSCLR_ENTRYFIELD:
        case SYSCLR_FIELDBACKGROUND:
        case SYSCLR_PAGEBACKGROUND:
        case SYSCLR_HELPBACKGROUND:
            return c(QPalette::Base);
        case SYSCLR_WINDOWTEXT:
        case SYSCLR_WINDOWSTATICTEXT:
        case SYSCLR_OUTPUTTEXT:
        case SYSCLR_HELPTEXT:
        case SYSCLR_ICONTEXT:
            return c(QPalette::Text);
        case SYSCLR_MENU:
        case SYSCLR_DIALOGBACKGROUND:
        case SYSCLR_BUTTONMIDDLE:
        case SYSCLR_SCROLLBAR:
        case SYSCLR_APPWORKSPACE:
        case SYSCLR_BACKGROUND:
            return c(QPalette::Window);
        case SYSCLR_MENUTEXT:
        case SYSCLR_TITLETEXT:
        case SYSCLR_ACTIVETITLETEXT:
        case SYSCLR_INACTIVETITLETEXT:
            return c(QPalette::WindowText);
        case SYSCLR_MENUDISABLEDTEXT:
            return pal.color(QPalette::Disabled, QPalette::WindowText).rgb();
        case SYSCLR_HILITEBACKGROUND:
        case SYSCLR_MENUHILITEBGND:
        case SYSCLR_ACTIVETITLE:
        case SYSCLR_ACTIVETITLETEXTBGND:
            return c(QPalette::Highlight);
        case SYSCLR_HILITEFOREGROUND:
        case SYSCLR_MENUHILITE:
        case SYSCLR_HELPHILITE:
            return c(QPalette::HighlightedText);
        case SYSCLR_INACTIVETITLE:
        case SYSCLR_INACTIVETITLETEXTBGND:
            return pal.color(QPalette::Inactive, QPalette::Highlight).rgb();
        case SYSCLR_BUTTONLIGHT:
            return c(QPalette::Light);
        case SYSCLR_BUTTONDARK:
        case SYSCLR_SHADOW:
        case SYSCLR_SHADOWTEXT:
            return c(QPalette::Dark);
        case SYSCLR_BUTTONDEFAULT:
        case SYSCLR_WINDOWFRAME:
        case SYSCLR_ACTIVEBORDER:
        case SYSCLR_INACTIVEBORDER:
            return c(QPalette::Shadow);
        default:
            return 0xFF000000;
    }
}

}  // namespace

QRgb defaultColor(LONG index) {
    if (index >= 0 && index < 16) return kDefaultTable[index];
    if (index == CLR_WHITE) return 0xFFFFFFFF;
    if (index == CLR_BLACK || index == CLR_DEFAULT) return 0xFF000000;
    if (index <= SYSCLR_HELPHILITE && index >= SYSCLR_SHADOWTEXT) return systemColor(index);
    return 0xFF000000;
}

std::optional<QRgb> resolveColor(const PresentationSpace& ps, LONG index, bool foreground) {
    if (index == CLR_DEFAULT) {
        if (foreground) return ps.rgbMode ? 0xFF000000 : ps.colorTable[CLR_NEUTRAL];
        return ps.rgbMode ? 0xFFFFFFFF : ps.colorTable[CLR_BACKGROUND];
    }
    if (index == CLR_WHITE) return 0xFFFFFFFF;
    if (index == CLR_BLACK) return 0xFF000000;
    if (index <= SYSCLR_HELPHILITE && index >= SYSCLR_SHADOWTEXT) return systemColor(index);
    if (ps.rgbMode) {
        if (index < 0 || index > 0xFFFFFF) return std::nullopt;
        return 0xFF000000u | static_cast<QRgb>(index);
    }
    if (index >= 0 && static_cast<size_t>(index) < ps.colorTable.size())
        return ps.colorTable[index];
    return std::nullopt;
}

LONG indexOfRgb(const PresentationSpace& ps, QRgb rgb) {
    rgb |= 0xFF000000u;
    for (size_t i = 0; i < ps.colorTable.size(); ++i)
        if ((ps.colorTable[i] | 0xFF000000u) == rgb) return static_cast<LONG>(i);
    return CLR_NOINDEX;
}

NearestColor::NearestColor(const RGB2* table, ULONG entries) {
    for (ULONG i = 0; i < entries; ++i)
        table_.push_back(qRgb(table[i].bRed, table[i].bGreen, table[i].bBlue));
    keys_.fill(0xFFFFFFFFu);
}

BYTE NearestColor::find(QRgb rgb) {
    const std::uint32_t key = rgb & 0xFFFFFFu;
    const std::uint32_t slot = (key ^ (key >> 12) ^ (key >> 7)) & 4095u;
    if (keys_[slot] == key) return values_[slot];
    int best = 0;
    long bestDistance = 0x7FFFFFFF;
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    for (size_t i = 0; i < table_.size(); ++i) {
        const int dr = qRed(table_[i]) - r, dg = qGreen(table_[i]) - g, db = qBlue(table_[i]) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    keys_[slot] = key;
    values_[slot] = static_cast<BYTE>(best);
    return values_[slot];
}

}  // namespace gfx

using namespace gfx;

LONG GpiDefaultColorRGB(LONG index) {
    return static_cast<LONG>(defaultColor(index) & 0xFFFFFF);
}

ULONG GpiStandardColorTable(ULONG bitCount, RGB2* table) {
    auto put = [&](ULONG i, QRgb c) {
        table[i] = RGB2{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                        static_cast<BYTE>(qRed(c)), 0};
    };
    switch (bitCount) {
        case 1:
            put(0, 0xFF000000);
            put(1, 0xFFFFFFFF);
            return 2;
        case 4:
            for (ULONG i = 0; i < 16; ++i) put(i, kPcColors[i]);
            return 16;
        case 8: {
            for (ULONG i = 0; i < 16; ++i) put(i, kPcColors[i]);
            ULONG i = 16;
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) put(i++, qRgb(r * 51, g * 51, b * 51));
            for (int k = 0; k < 24; ++k) {
                const int v = 8 + k * 10;
                put(i++, qRgb(v, v, v));
            }
            return 256;
        }
        default:
            return 0;
    }
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return FALSE;
    switch (format) {
        case LCOLF_RGB:
            ps->rgbMode = true;
            break;
        case LCOLF_DEFAULT:
            ps->rgbMode = false;
            ps->colorTable.assign(std::begin(kDefaultTable), std::end(kDefaultTable));
            break;
        case LCOLF_CONSECRGB:
        case LCOLF_INDRGB: {
            if (count < 0 || start < 0 || (count > 0 && !table)) return FALSE;
            ps->rgbMode = false;
            if (options & LCOL_RESET)
                ps->colorTable.assign(std::begin(kDefaultTable), std::end(kDefaultTable));
            auto set = [&](LONG index, LONG rgb) {
                if (index < 0 || index > 255) return false;
                if (ps->colorTable.size() <= static_cast<size_t>(index))
                    ps->colorTable.resize(index + 1, 0xFF000000);
                ps->colorTable[index] = 0xFF000000u | (static_cast<QRgb>(rgb) & 0xFFFFFFu);
                return true;
            };
            if (format == LCOLF_CONSECRGB) {
                for (LONG i = 0; i < count; ++i)
                    if (!set(start + i, table[i])) return FALSE;
            } else {
                if (count % 2) return FALSE;
                for (LONG i = 0; i + 1 < count; i += 2)
                    if (!set(table[i], table[i + 1])) return FALSE;
            }
            break;
        }
        default:
            return FALSE;
    }
    if (recording(*ps)) recordColorTable(*ps, options, format, start, count, table);
    return TRUE;
}

LONG GpiQueryColorData(HPS hps, LONG count, PLONG data) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || count < 0 || (count > 0 && !data)) return FALSE;
    const LONG values[3] = {ps->rgbMode ? LCOLF_RGB : LCOLF_CONSECRGB, 0,
                            ps->rgbMode ? 0xFFFFFF : static_cast<LONG>(ps->colorTable.size()) - 1};
    for (LONG i = 0; i < count && i < 3; ++i) data[i] = values[i];
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG index) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return RGB_ERROR;
    auto c = resolveColor(*ps, index, true);
    return c ? static_cast<LONG>(*c & 0xFFFFFF) : RGB_ERROR;
}

LONG GpiQueryColorIndex(HPS hps, ULONG, LONG rgb) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || rgb < 0) return GPI_ALTERROR;
    if (ps->rgbMode) return rgb & 0xFFFFFF;
    std::vector<RGB2> t;
    for (QRgb c : ps->colorTable)
        t.push_back(RGB2{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                         static_cast<BYTE>(qRed(c)), 0});
    NearestColor n(t.data(), static_cast<ULONG>(t.size()));
    return n.find(0xFF000000u | static_cast<QRgb>(rgb));
}
