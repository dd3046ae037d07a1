// Video spaces: the cell buffer and the calls that write, read and scroll it.
#include <cstring>
#include <map>
#include <memory>

#include "platform/graphics/qt_bridge.h"
#include "platform/video/vps.h"

namespace vio {
namespace {

// Maps handles to the spaces they own; erasing an entry frees its space. Being a function-local
// static, the map is built on first use.
std::map<HVPS, std::unique_ptr<Space>>& spaces() {
    static std::map<HVPS, std::unique_ptr<Space>> m;
    return m;
}
// Starts at 1 and only counts up, so a handle variable still at 0 finds no space and a destroyed
// handle is not given out again by the next create.
HVPS nextHandle = 1;
void (*bellHandler)() = nullptr;

// Checks the row before the column, so a position wrong in both reports ERROR_VIO_ROW. The
// arguments are unsigned, so the upper bounds are enough.
USHORT checkPos(Space& s, USHORT row, USHORT col) {
    if (row >= s.rows) return ERROR_VIO_ROW;
    if (col >= s.cols) return ERROR_VIO_COL;
    return 0;
}

}  // namespace

// One lock covers the map, the spaces and the bell handler. It is recursive, so a thread already
// holding it can enter another call, for example from a bell handler run during VioWrtTTY.
std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}

// The pointer stays owned by the map, so callers hold the lock for as long as they use it.
Space* find(HVPS hvps) {
    auto it = spaces().find(hvps);
    return it == spaces().end() ? nullptr : it->second.get();
}

// Called from the teletype write with the lock held; without a handler the bell is silent.
void ring() {
    if (bellHandler) bellHandler();
}

// Counts in cells from the top left and runs on across row ends. It stops at the last cell, so a
// count that is too large is cut, not refused.
void Space::fill(size_t from, size_t count, BYTE ch, BYTE attr) {
    const size_t total = static_cast<size_t>(rows) * cols;
    for (size_t i = from; i < total && i < from + count; ++i) {
        cells[2 * i] = ch;
        cells[2 * i + 1] = attr;
    }
}

// Moves the rectangle's rows up by n and fills the n freed rows at the bottom. The caller must
// pass bounds inside the space with top <= bottom and left <= right, because height and width are
// unsigned and would wrap otherwise. For rows 1 to 4 and one line, rows 2, 3, 4 go to 1, 2, 3 and
// row 4 is filled.
void Space::scrollUp(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines, BYTE ch,
                     BYTE attr) {
    const USHORT height = bottom - top + 1;
    // When n equals the height, no row is copied and the whole rectangle is filled.
    const USHORT n = lines > height ? height : lines;
    const size_t width = right - left + 1;
    // Goes from top to bottom so that each source row is read before it is overwritten.
    for (USHORT r = top; r + n <= bottom; ++r)
        std::memmove(at(r, left), at(static_cast<USHORT>(r + n), left), width * 2);
    for (USHORT r = static_cast<USHORT>(bottom - n + 1); r <= bottom && n; ++r)
        for (USHORT c = left; c <= right; ++c) {
            at(r, c)[0] = ch;
            at(r, c)[1] = attr;
        }
}

// Mirror of scrollUp, with the same demands on the bounds; the freed rows are at the top.
void Space::scrollDown(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines, BYTE ch,
                       BYTE attr) {
    const USHORT height = bottom - top + 1;
    const USHORT n = lines > height ? height : lines;
    const size_t width = right - left + 1;
    // Goes from bottom to top, since here the target lies below the source and the other order
    // would copy already overwritten rows.
    for (int r = bottom; r - n >= top; --r)
        std::memmove(at(static_cast<USHORT>(r), left), at(static_cast<USHORT>(r - n), left),
                     width * 2);
    for (USHORT r = top; r < top + n; ++r)
        for (USHORT c = left; c <= right; ++c) {
            at(r, c)[0] = ch;
            at(r, c)[1] = attr;
        }
}

}  // namespace vio

using namespace vio;

// Replaces the single handler used by all spaces; a null pointer turns the bell off.
void VioSetBellHandler(void (*bell)()) {
    Guard g(lock());
    bellHandler = bell;
}

// Checks the parameters before taking the lock, and writes *hvps only on success. A new space is
// filled with blanks in attribute 7. The last parameter is ignored.
USHORT VioCreatePS(PHVPS hvps, SHORT rows, SHORT cols, SHORT format, SHORT attrs, HVPS) {
    if (!hvps || rows <= 0 || cols <= 0 || rows > 255 || cols > 255 || format != 0 || attrs != 1)
        return ERROR_VIO_INVALID_PARMS;
    Guard g(lock());
    auto s = std::make_unique<Space>();
    s->rows = static_cast<USHORT>(rows);
    s->cols = static_cast<USHORT>(cols);
    s->cells.assign(static_cast<size_t>(rows) * cols * 2, 0);
    s->fill(0, static_cast<size_t>(rows) * cols, ' ', 7);
    const auto sizes = GpiFixedCellSizes();
    // Starts with the first size in the list. The font and the default cursor shape below depend
    // on the cell, so it is set before them.
    if (!sizes.empty()) s->cell = sizes.front();
    s->font = GpiFixedCellFont(s->cell);
    s->cursor = VIOCURSORINFO{static_cast<USHORT>(s->cell.height() - 2),
                              static_cast<USHORT>(s->cell.height() - 1), 1, 0};
    *hvps = nextHandle++;
    spaces()[*hvps] = std::move(s);
    return 0;
}

// erase() returns the number of entries removed, so an unknown or already destroyed handle gives
// the error.
USHORT VioDestroyPS(HVPS hvps) {
    Guard g(lock());
    return spaces().erase(hvps) ? 0 : ERROR_VIO_INVALID_HANDLE;
}

// Replaces characters only; the attributes and the cursor stay as they are. Text past a row's end
// continues on the next row, and whatever does not fit before the last cell is dropped while the
// call still returns 0.
USHORT VioWrtCharStr(PCSZ text, USHORT length, USHORT row, USHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    if (length && !text) return ERROR_VIO_INVALID_PARMS;
    const size_t start = static_cast<size_t>(row) * s->cols + col, total = s->cells.size() / 2;
    for (size_t i = 0; i < length && start + i < total; ++i)
        s->cells[2 * (start + i)] = static_cast<BYTE>(text[i]);
    invalidate(*s);
    return 0;
}

// Like VioWrtCharStr, but also stores the one attribute at attr in each cell written, so attr is
// required even for length 0.
USHORT VioWrtCharStrAtt(PCSZ text, USHORT length, USHORT row, USHORT col, const BYTE* attr,
                        HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    if (!attr || (length && !text)) return ERROR_VIO_INVALID_PARMS;
    const size_t start = static_cast<size_t>(row) * s->cols + col, total = s->cells.size() / 2;
    for (size_t i = 0; i < length && start + i < total; ++i) {
        s->cells[2 * (start + i)] = static_cast<BYTE>(text[i]);
        s->cells[2 * (start + i) + 1] = *attr;
    }
    invalidate(*s);
    return 0;
}

// Repeats one character and attribute pair; fill() cuts times at the end of the space.
USHORT VioWrtNCell(const BYTE* cell, USHORT times, USHORT row, USHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    if (!cell) return ERROR_VIO_INVALID_PARMS;
    s->fill(static_cast<size_t>(row) * s->cols + col, times, cell[0], cell[1]);
    invalidate(*s);
    return 0;
}

namespace {
// Repeats one byte into the same half of successive cells: offset 0 changes characters, offset 1
// attributes, and the other half is kept.
USHORT writeN(const BYTE* value, int offset, USHORT times, USHORT row, USHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    if (!value) return ERROR_VIO_INVALID_PARMS;
    const size_t start = static_cast<size_t>(row) * s->cols + col, total = s->cells.size() / 2;
    for (size_t i = start; i < total && i < start + times; ++i) s->cells[2 * i + offset] = *value;
    invalidate(*s);
    return 0;
}
// *length is the buffer size in bytes on entry and the bytes stored on return; no terminating null
// is added. Reading runs across row ends and stops at the last cell. On an error *length is not
// changed.
USHORT readCells(PCHAR buffer, PUSHORT length, USHORT row, USHORT col, HVPS hvps, bool withAttr) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!buffer || !length) return ERROR_VIO_INVALID_PARMS;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    const size_t start = static_cast<size_t>(row) * s->cols + col, total = s->cells.size() / 2;
    const size_t per = withAttr ? 2 : 1;
    size_t n = 0;
    // Only whole cells are stored: with attributes and a length of 5, two cells are read and
    // *length becomes 4.
    for (size_t i = start; i < total && (n + per) <= *length; ++i) {
        buffer[n++] = static_cast<CHAR>(s->cells[2 * i]);
        if (withAttr) buffer[n++] = static_cast<CHAR>(s->cells[2 * i + 1]);
    }
    *length = static_cast<USHORT>(n);
    return 0;
}
}  // namespace

USHORT VioWrtNChar(PCSZ ch, USHORT times, USHORT row, USHORT col, HVPS hvps) {
    return writeN(reinterpret_cast<const BYTE*>(ch), 0, times, row, col, hvps);
}
USHORT VioWrtNAttr(const BYTE* attr, USHORT times, USHORT row, USHORT col, HVPS hvps) {
    return writeN(attr, 1, times, row, col, hvps);
}
USHORT VioReadCellStr(PCHAR buffer, PUSHORT length, USHORT row, USHORT col, HVPS hvps) {
    return readCells(buffer, length, row, col, hvps, true);
}
USHORT VioReadCharStr(PCHAR buffer, PUSHORT length, USHORT row, USHORT col, HVPS hvps) {
    return readCells(buffer, length, row, col, hvps, false);
}

namespace {
// Shared front of both scroll directions. A top or left outside the space is an error, while
// bottom and right are cut to the last row and column, so 65535 means "to the edge".
USHORT scroll(bool up, USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
              const BYTE* cell, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!cell) return ERROR_VIO_INVALID_PARMS;
    if (top >= s->rows || left >= s->cols) return top >= s->rows ? ERROR_VIO_ROW : ERROR_VIO_COL;
    bottom = std::min<USHORT>(bottom, s->rows - 1);
    right = std::min<USHORT>(right, s->cols - 1);
    // An empty rectangle or zero lines succeeds without change. This check also keeps reversed
    // bounds away from scrollUp and scrollDown, whose unsigned sizes depend on it.
    if (bottom < top || right < left || lines == 0) return 0;
    if (up)
        s->scrollUp(top, left, bottom, right, lines, cell[0], cell[1]);
    else
        s->scrollDown(top, left, bottom, right, lines, cell[0], cell[1]);
    invalidate(*s);
    return 0;
}
}  // namespace

USHORT VioScrollUp(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* cell, HVPS hvps) {
    return scroll(true, top, left, bottom, right, lines, cell, hvps);
}
USHORT VioScrollDn(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* cell, HVPS hvps) {
    return scroll(false, top, left, bottom, right, lines, cell, hvps);
}

// A position outside the space is refused and leaves the cursor where it was.
USHORT VioSetCurPos(USHORT row, USHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (USHORT rc = checkPos(*s, row, col)) return rc;
    s->curRow = row;
    s->curCol = col;
    invalidate(*s);
    return 0;
}

USHORT VioGetCurPos(PUSHORT row, PUSHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!row || !col) return ERROR_VIO_INVALID_PARMS;
    *row = s->curRow;
    *col = s->curCol;
    return 0;
}

// A shape set here survives a change of cell size, unless it equals the default for the current
// cell, in which case VioSetDeviceCellSize adjusts it.
USHORT VioSetCurType(const VIOCURSORINFO* info, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!info) return ERROR_VIO_INVALID_PARMS;
    s->cursor = *info;
    invalidate(*s);
    return 0;
}

USHORT VioGetCurType(PVIOCURSORINFO info, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!info) return ERROR_VIO_INVALID_PARMS;
    *info = s->cursor;
    return 0;
}

// Hands out a pointer to the live cells, not a copy, so it must not be used after VioDestroyPS.
// The length is in bytes, 4000 for 25 by 80, and is capped at 65535 to fit its type.
USHORT VioGetBuf(PVOID* buffer, PUSHORT length, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!buffer || !length) return ERROR_VIO_INVALID_PARMS;
    *buffer = s->cells.data();
    *length = static_cast<USHORT>(std::min<size_t>(s->cells.size(), 0xFFFF));
    return 0;
}

// Changes no cells. A caller that wrote through the VioGetBuf pointer uses it to invalidate the
// space, which direct writes do not do; the two unnamed arguments are ignored, so the whole space
// is affected.
USHORT VioShowBuf(USHORT, USHORT, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    invalidate(*s);
    return 0;
}

// Unlike the cursor position, the origin is signed, so negative values are checked as well.
USHORT VioSetOrg(SHORT row, SHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (row < 0 || row >= s->rows) return ERROR_VIO_ROW;
    if (col < 0 || col >= s->cols) return ERROR_VIO_COL;
    s->orgRow = row;
    s->orgCol = col;
    invalidate(*s);
    return 0;
}

USHORT VioGetOrg(PSHORT row, PSHORT col, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!row || !col) return ERROR_VIO_INVALID_PARMS;
    *row = s->orgRow;
    *col = s->orgCol;
    return 0;
}

USHORT VioGetSize(PUSHORT rows, PUSHORT cols, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!rows || !cols) return ERROR_VIO_INVALID_PARMS;
    *rows = s->rows;
    *cols = s->cols;
    return 0;
}

// Picks the available size with the smallest sum of width and height differences, so a size that
// is not available is never an error. If 8x16 and 10x20 existed and height 18, width 9 were asked
// for, both would be 3 away and the earlier one in the list would win.
USHORT VioSetDeviceCellSize(SHORT height, SHORT width, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    const auto sizes = GpiFixedCellSizes();
    if (sizes.empty()) return ERROR_VIO_NO_CELL_SIZE;
    QSize best = sizes.front();
    long bestDistance = -1;
    for (const QSize& c : sizes) {
        const long d = std::labs(c.width() - width) + std::labs(c.height() - height);
        // The strict comparison keeps the earlier size on a tie; -1 marks that none has been
        // measured yet.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    // A cursor of the default shape keeps it: the last two scan lines.
    const USHORT oldHeight = static_cast<USHORT>(s->cell.height());
    if (s->cursor.yStart == oldHeight - 2 && s->cursor.cEnd == oldHeight - 1) {
        s->cursor.yStart = static_cast<USHORT>(best.height() - 2);
        s->cursor.cEnd = static_cast<USHORT>(best.height() - 1);
    }
    s->cell = best;
    s->font = GpiFixedCellFont(best);
    invalidate(*s);
    return 0;
}

// Returns the size actually chosen, which may differ from the one last requested.
USHORT VioGetDeviceCellSize(PSHORT height, PSHORT width, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (!height || !width) return ERROR_VIO_INVALID_PARMS;
    *height = static_cast<SHORT>(s->cell.height());
    *width = static_cast<SHORT>(s->cell.width());
    return 0;
}
