// Colour tables: the 16-colour default table of a presentation space, the
// standard tables of the bitmap bit counts, system colours, nearest colour.
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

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

// Takes system colours from the Qt application's palette, in its active group except for the
// disabled and inactive cases. Without an application object a plain QPalette stands in, and an
// index with no case gives opaque black.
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

// Needs no presentation space: indexes 0 to 15 come from the fixed table, so changes made with
// GpiCreateLogColorTable do not show here. An unknown index gives black, where resolveColor would
// report it.
QRgb defaultColor(LONG index) {
    if (index >= 0 && index < 16) return kDefaultTable[index];
    if (index == CLR_WHITE) return 0xFFFFFFFF;
    if (index == CLR_BLACK || index == CLR_DEFAULT) return 0xFF000000;
    if (index <= SYSCLR_HELPHILITE && index >= SYSCLR_SHADOWTEXT) return systemColor(index);
    return 0xFF000000;
}

// The special indexes are taken first, in RGB mode and index mode alike. Only CLR_DEFAULT among
// them depends on foreground and on the mode. What remains is a 24-bit colour in RGB mode,
// otherwise a position in colorTable; nullopt tells the caller that it is out of range.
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

// Finds exact matches only, with alpha ignored on both sides. A colour that occurs twice gives its
// lower index.
LONG indexOfRgb(const PresentationSpace& ps, QRgb rgb) {
    rgb |= 0xFF000000u;
    for (size_t i = 0; i < ps.colorTable.size(); ++i)
        if ((ps.colorTable[i] | 0xFF000000u) == rgb) return static_cast<LONG>(i);
    return CLR_NOINDEX;
}

// A 64 x 64 x 64 grid of cells 4 values wide. An entry that is nearest to
// some colour of a cell is no farther from the cell than the smallest
// greatest distance of any entry to it, so the entries within that bound
// are the cell's candidates; kept in index order, the first nearest of them
// is the one a full search finds. Most cells have a single candidate.
struct NearestGrid {
    // The colours the grid was built from. gridFor compares them to recognise a table, and
    // gridSearch measures its distances against them.
    std::vector<QRgb> table;
    // Per cell: up to three candidates in the upper bytes (fewer are padded
    // with the first) with their count in the low two bits; or 0 in those
    // bits and the list's offset above them (the list starts with its count - 1).
    std::vector<std::uint32_t> cells;
    // The lists of cells with more than three candidates, back to back. A list can hold 256
    // indexes, a count that does not fit a BYTE, hence the count - 1 in front.
    std::vector<BYTE> candidates;
};

namespace {

constexpr ULONG kGridAfterMisses = 1024;  // a full search is cheaper for a few colours

// Distance from v to the closest value in lo..hi, 0 when v lies inside: for 32..63, 20 gives 12
// and 70 gives 7.
long nearestSpan(int v, int lo, int hi) {
    return v < lo ? lo - v : v > hi ? v - hi : 0;
}
// Distance from v to the farther end of lo..hi: for 32..63, 40 gives the larger of 8 and 23, so
// 23.
long farthestSpan(int v, int lo, int hi) {
    return std::max(std::abs(v - lo), std::abs(v - hi));
}

// The candidates for the cube of side `side` at r, g, b among `from`.
void cellCandidates(const std::vector<QRgb>& table, const std::vector<BYTE>& from, int r, int g,
                    int b, int side, std::vector<BYTE>* out) {
    // First pass: for each entry, the squared distance to the farthest corner of the cube. The
    // smallest of these is the bound, since one entry is at least that near to every colour in the
    // cube.
    long bound = 0x7FFFFFFF;
    for (BYTE i : from) {
        const long dr = farthestSpan(qRed(table[i]), r, r + side - 1),
                   dg = farthestSpan(qGreen(table[i]), g, g + side - 1),
                   db = farthestSpan(qBlue(table[i]), b, b + side - 1);
        bound = std::min(bound, dr * dr + dg * dg + db * db);
    }
    out->clear();
    for (BYTE i : from) {
        const long dr = nearestSpan(qRed(table[i]), r, r + side - 1),
                   dg = nearestSpan(qGreen(table[i]), g, g + side - 1),
                   db = nearestSpan(qBlue(table[i]), b, b + side - 1);
        // An entry whose closest point lies beyond the bound cannot win anywhere in the cube. The
        // <= keeps entries that can tie, so the lower index still wins, and it keeps the entry
        // that set the bound, so the list is empty only if `from` is.
        if (dr * dr + dg * dg + db * db <= bound) out->push_back(i);
    }
}

// Stores a cell's candidates in the grid.
void storeCell(NearestGrid* grid, std::uint32_t c, const std::vector<BYTE>& list) {
    // Packs a short list into the cell itself. Candidates 5 and 9 give count 2, then bytes 5, 9
    // and the padding 5: 0x05090502. The list must not be empty, as its first entry is the
    // padding.
    if (list.size() <= 3) {
        std::uint32_t cell = static_cast<std::uint32_t>(list.size());
        for (size_t i = 0; i < 3; ++i)
            cell |= std::uint32_t{list[i < list.size() ? i : 0]} << (8 * i + 8);
        grid->cells[c] = cell;
        return;
    }
    // The shift leaves the low two bits 0, which marks a list. Even with 256 indexes and a count
    // byte in each of the 262144 cells, the offsets stay far below the 30 bits available.
    grid->cells[c] = static_cast<std::uint32_t>(grid->candidates.size()) << 2;
    grid->candidates.push_back(static_cast<BYTE>(list.size() - 1));
    grid->candidates.insert(grid->candidates.end(), list.begin(), list.end());
}

// Cells of 32 values first, then cells of 8 among their candidates, then of
// 4 (each list a superset of the finer cell's, so the finer lists stay exact).
std::shared_ptr<const NearestGrid> buildGrid(const std::vector<QRgb>& table) {
    auto grid = std::make_shared<NearestGrid>();
    grid->table = table;
    grid->cells.assign(64 * 64 * 64, 0);
    std::vector<BYTE> all(table.size()), coarse, middle, fine;
    for (size_t i = 0; i < table.size(); ++i) all[i] = static_cast<BYTE>(i);
    for (int R = 0; R < 256; R += 32)
        for (int G = 0; G < 256; G += 32)
            for (int B = 0; B < 256; B += 32) {
                // The whole table is tested against only 512 coarse cubes. The 262144 fine cells
                // then look just at the entries their cube of 8 has kept, which is what makes the
                // build affordable.
                cellCandidates(table, all, R, G, B, 32, &coarse);
                for (int MR = R; MR < R + 32; MR += 8)
                    for (int MG = G; MG < G + 32; MG += 8)
                        for (int MB = B; MB < B + 32; MB += 8) {
                            cellCandidates(table, coarse, MR, MG, MB, 8, &middle);
                            for (int r = MR; r < MR + 8; r += 4)
                                for (int g = MG; g < MG + 8; g += 4)
                                    for (int b = MB; b < MB + 8; b += 4) {
                                        cellCandidates(table, middle, r, g, b, 4, &fine);
                                        // The cell number takes the upper six bits of red, green
                                        // and blue, and gridSearch must form it the same way.
                                        // Colour 200, 100, 40 gives 50 << 12 | 25 << 6 | 10 =
                                        // 206410.
                                        storeCell(grid.get(),
                                                  static_cast<std::uint32_t>(
                                                      (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2)),
                                                  fine);
                                    }
                        }
            }
    return grid;
}

// The grids of the last few tables searched many times.
std::shared_ptr<const NearestGrid> gridFor(const std::vector<QRgb>& table, bool build) {
    static std::mutex m;
    static std::vector<std::shared_ptr<const NearestGrid>> grids;  // most recent first
    // The lock is held during a build too, so of two threads that need the same table the second
    // waits and then finds the finished grid.
    std::lock_guard lock(m);
    for (size_t i = 0; i < grids.size(); ++i) {
        // Entries are compared in order, because the same colours in another order have other
        // indexes. A hit moves to the front, so the last grid in the list is the least recently
        // used.
        if (grids[i]->table == table) {
            auto found = grids[i];
            grids.erase(grids.begin() + static_cast<long>(i));
            grids.insert(grids.begin(), found);
            return found;
        }
    }
    if (!build) return nullptr;
    auto grid = buildGrid(table);
    grids.insert(grids.begin(), grid);
    // This drops only the list's reference; a NearestColor that still holds the grid keeps it
    // alive.
    if (grids.size() > 8) grids.pop_back();
    return grid;
}

}  // namespace

namespace {

// The nearest entry through the grid. Cells of up to three candidates
// (nearly all) are decided without branches: the list is padded with its
// first entry, which a later equal distance does not displace.
[[gnu::always_inline]] inline BYTE gridSearch(const NearestGrid& grid, int r, int g, int b) {
    const std::uint32_t cell =
        grid.cells[static_cast<std::uint32_t>(r >> 2) << 12 |
                   static_cast<std::uint32_t>(g >> 2) << 6 | static_cast<std::uint32_t>(b >> 2)];
    const QRgb* table = grid.table.data();
    auto distance = [&](unsigned i) {
        const int dr = qRed(table[i]) - r, dg = qGreen(table[i]) - g, db = qBlue(table[i]) - b;
        return dr * dr + dg * dg + db * db;
    };
    // Candidates stand in table order, so the strict comparisons give a tie to the lower index,
    // just as search does.
    if ((cell & 3) != 0) {
        const unsigned i0 = cell >> 8 & 0xFF, i1 = cell >> 16 & 0xFF, i2 = cell >> 24;
        const int d0 = distance(i0), d1 = distance(i1), d2 = distance(i2);
        unsigned best = d1 < d0 ? i1 : i0;
        const int bestDistance = d1 < d0 ? d1 : d0;
        best = d2 < bestDistance ? i2 : best;
        return static_cast<BYTE>(best);
    }
    const BYTE* list = grid.candidates.data() + (cell >> 2);
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    // The first byte is the count - 1, so four candidates give list[0] = 3 and an end at list + 5,
    // one past the last index.
    for (const BYTE *c = list + 1, *end = list + 2 + list[0]; c != end; ++c) {
        const int d = distance(*c);
        if (d < bestDistance) {
            bestDistance = d;
            best = *c;
        }
    }
    return static_cast<BYTE>(best);
}

}  // namespace

// Copies the colours, so the caller's table is not needed afterwards. With more than 16 entries it
// adopts a grid that is already kept for the same colours, but does not build one, as it may be
// asked for only a few colours.
NearestColor::NearestColor(const RGB2* table, ULONG entries) {
    table_.reserve(entries);
    for (ULONG i = 0; i < entries; ++i)
        table_.push_back(qRgb(table[i].bRed, table[i].bGreen, table[i].bBlue));
    if (entries > 16) grid_ = gridFor(table_, false);
}

// Uses the grid if there is one. Until then a cache with one colour per slot stands in front of
// search, and a colour that falls on a taken slot replaces the one there.
BYTE NearestColor::find(QRgb rgb) {
    if (grid_ != nullptr) return gridSearch(*grid_, qRed(rgb), qGreen(rgb), qBlue(rgb));
    if (!cacheReady_) {
        // Keys have 24 bits, so 0xFFFFFFFF matches none of them and marks an empty slot. The fill
        // waits for the first lookup that needs the cache.
        keys_.fill(0xFFFFFFFFu);
        cacheReady_ = true;
    }
    const std::uint32_t key = rgb & 0xFFFFFFu;
    // Mixes the upper bits into the 12 that pick one of 4096 slots. Key 0x123456 becomes 0x123456
    // ^ 0x123 ^ 0x2468 = 0x12111D, hence slot 0x11D.
    const std::uint32_t slot = (key ^ (key >> 12) ^ (key >> 7)) & 4095u;
    if (keys_[slot] == key) return values_[slot];
    keys_[slot] = key;
    // This call may set grid_. The index it returns is right either way, and later lookups then
    // bypass the cache.
    values_[slot] = search(rgb);
    return values_[slot];
}

void NearestColor::findRow(const BYTE* pels, ULONG width, BYTE* indexes) {
    ULONG x = 0;
    // Pels are three bytes each, in the order blue, green, red. A find can bring in the grid in
    // the middle of a row; this loop then stops and the one below goes on from the same x and
    // pels.
    for (; x < width && grid_ == nullptr; ++x, pels += 3)
        indexes[x] = find(qRgb(pels[2], pels[1], pels[0]));
    if (grid_ == nullptr) return;
    const NearestGrid& grid = *grid_;
    for (; x < width; ++x, pels += 3) indexes[x] = gridSearch(grid, pels[2], pels[1], pels[0]);
}

// A full search of the table; after many of them the grid takes over.
BYTE NearestColor::search(QRgb rgb) {
    // Only colours missing from the cache are counted, so a picture with few colours may never
    // cause a build. At the 1024th miss the grid is built or found, and from then on find no
    // longer comes here.
    if (table_.size() > 16 && ++misses_ == kGridAfterMisses) {
        grid_ = gridFor(table_, true);
        return gridSearch(*grid_, qRed(rgb), qGreen(rgb), qBlue(rgb));
    }
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    int best = 0;
    long bestDistance = 0x7FFFFFFF;
    // An exact match ends the search at once. An empty table gives index 0.
    for (size_t i = 0; i < table_.size() && bestDistance != 0; ++i) {
        const int dr = qRed(table_[i]) - r, dg = qGreen(table_[i]) - g, db = qBlue(table_[i]) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<BYTE>(best);
}

}  // namespace gfx

using namespace gfx;

LONG GpiDefaultColorRGB(LONG index) {
    return static_cast<LONG>(defaultColor(index) & 0xFFFFFF);
}

// The caller's table must have room for 2, 16 or 256 entries according to bitCount; the return
// value is the number filled. Other bit counts give 0 and leave the table untouched.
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
            // The 16 PC colours, a 6 x 6 x 6 cube and 24 greys make up the 256 entries. A cube
            // colour sits at 16 + 36r + 6g + b, so full red (5, 0, 0) is entry 196.
            ULONG i = 16;
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) put(i++, qRgb(r * 51, g * 51, b * 51));
            for (int k = 0; k < 24; ++k) {
                // The greys run from 8 to 238 in steps of 10; black and white are already in the
                // cube.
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
            // A null table is accepted with a count of 0, so a call with LCOL_RESET can restore
            // the default colours without setting new ones.
            if (count < 0 || start < 0 || (count > 0 && !table)) return FALSE;
            ps->rgbMode = false;
            if (options & LCOL_RESET)
                ps->colorTable.assign(std::begin(kDefaultTable), std::end(kDefaultTable));
            auto set = [&](LONG index, LONG rgb) {
                // The limit of 255 keeps each index within the BYTE that NearestColor returns.
                if (index < 0 || index > 255) return false;
                // The table grows to reach the index and fills the gap with black: index 20 in a
                // table of 16 makes it 21 long, with 16 to 19 black.
                if (ps->colorTable.size() <= static_cast<size_t>(index))
                    ps->colorTable.resize(index + 1, 0xFF000000);
                ps->colorTable[index] = 0xFF000000u | (static_cast<QRgb>(rgb) & 0xFFFFFFu);
                return true;
            };
            if (format == LCOLF_CONSECRGB) {
                for (LONG i = 0; i < count; ++i)
                    if (!set(start + i, table[i])) return FALSE;
            } else {
                // Here count is the number of LONGs, not of pairs: index, colour, index, colour is
                // a count of 4.
                if (count % 2) return FALSE;
                for (LONG i = 0; i + 1 < count; i += 2)
                    if (!set(table[i], table[i + 1])) return FALSE;
            }
            break;
        }
        default:
            return FALSE;
    }
    // Comes last, so that a metafile receives only calls that succeeded.
    if (recording(*ps)) recordColorTable(*ps, options, format, start, count, table);
    return TRUE;
}

LONG GpiQueryColorData(HPS hps, LONG count, PLONG data) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || count < 0 || (count > 0 && !data)) return FALSE;
    // The three values are the format, the lowest index and the highest index; the 16-colour table
    // gives 0 and 15. A count above 3 leaves the rest of data as it was.
    const LONG values[3] = {ps->rgbMode ? LCOLF_RGB : LCOLF_CONSECRGB, 0,
                            ps->rgbMode ? 0xFFFFFF : static_cast<LONG>(ps->colorTable.size()) - 1};
    for (LONG i = 0; i < count && i < 3; ++i) data[i] = values[i];
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG index) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps) return RGB_ERROR;
    // The index is resolved as a foreground, which matters only for CLR_DEFAULT.
    auto c = resolveColor(*ps, index, true);
    return c ? static_cast<LONG>(*c & 0xFFFFFF) : RGB_ERROR;
}

LONG GpiQueryColorIndex(HPS hps, ULONG, LONG rgb) {
    Guard g(engineLock());
    PresentationSpace* ps = findPS(hps);
    if (!ps || rgb < 0) return GPI_ALTERROR;
    // In RGB mode a colour is its own index.
    if (ps->rgbMode) return rgb & 0xFFFFFF;
    std::vector<RGB2> t;
    for (QRgb c : ps->colorTable)
        t.push_back(RGB2{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                         static_cast<BYTE>(qRed(c)), 0});
    // The object serves a single lookup, so the table is scanned once unless a grid for the same
    // colours is already kept.
    NearestColor n(t.data(), static_cast<ULONG>(t.size()));
    return n.find(0xFF000000u | static_cast<QRgb>(rgb));
}
