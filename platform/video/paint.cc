// Painting of video spaces: cells in a fixed-pitch font and the 16 PC colours,
// code page 437 characters shown as their Unicode pictures, and the cursor.
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "platform/graphics/qt_bridge.h"
#include "platform/kernel/codepage.h"
#include "platform/video/vio_qt.h"
#include "platform/video/vps.h"

namespace vio {
namespace {

// Indexed by one half of a cell's attribute byte: bit 0 adds blue, bit 1 green, bit 2 red, and bit
// 3 selects the second row. Entry 4 is dark red, entry 12 bright red.
constexpr QRgb kPc[16] = {
    0xFF000000, 0xFF000080, 0xFF008000, 0xFF008080, 0xFF800000, 0xFF800080, 0xFF808000, 0xFFCCCCCC,
    0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

/// The part of box a block element fills (full, lower, left, right, upper
/// half); a null rectangle for other characters.
QRect blockPart(BYTE ch, const QRect& box) {
    // For odd sizes the spare pel goes to the lower and right halves, so opposite halves meet
    // without gap or overlap: a height of 15 splits into 7 and 8.
    const int w = box.width(), h = box.height();
    switch (ch) {
        case 0xDB:
            return box;
        case 0xDC:
            return QRect(box.x(), box.y() + h / 2, w, h - h / 2);
        case 0xDD:
            return QRect(box.x(), box.y(), w / 2, h);
        case 0xDE:
            return QRect(box.x() + w / 2, box.y(), w - w / 2, h);
        case 0xDF:
            return QRect(box.x(), box.y(), w, h / 2);
        default:
            return QRect();
    }
}

/// Single and double lines and their joins.
bool isBoxDrawing(BYTE ch) {
    // The range ends just before the block elements, which start at 0xDB.
    return ch >= 0xB3 && ch <= 0xDA;
}

// Draws the cells of an inclusive row and column range that touch clip, with the cell at orgRow,
// orgCol placed at pel 0,0. Each cell gets its background, then a filled block or a glyph; the
// cursor comes last so that no cell covers it. Callers hold the lock.
void paintCells(Space& s, QPainter* p, const QRect& clip, int firstRow, int lastRow, int firstCol,
                int lastCol) {
    const int cw = s.cell.width(), ch = s.cell.height();
    p->save();
    p->setFont(s.font);
    QFont lineFont = s.font;
    // Smoothing would blend thin strokes with the background.
    lineFont.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(s.font);
    const int ascent = fm.ascent();
    for (int r = std::max(firstRow, static_cast<int>(s.orgRow)); r <= lastRow && r < s.rows; ++r) {
        const int y = (r - s.orgRow) * ch;
        // QRect's bottom is the last pel inside, hence the unequal tests: with 20-pel cells and a
        // clip top of 20, row 0 covers 0 to 19 and is skipped.
        if (y > clip.bottom() || y + ch <= clip.top()) continue;
        for (int c = std::max(firstCol, static_cast<int>(s.orgCol)); c <= lastCol && c < s.cols;
             ++c) {
            const int x = (c - s.orgCol) * cw;
            if (x > clip.right() || x + cw <= clip.left()) continue;
            const BYTE* cell = s.at(static_cast<USHORT>(r), static_cast<USHORT>(c));
            const BYTE attr = cell[1];
            const QRect box(x, y, cw, ch);
            // The high half is the background, the low half the foreground: 0x1E is yellow (14) on
            // dark blue (1).
            p->fillRect(box, QColor::fromRgb(kPc[(attr >> 4) & 0x0F]));
            const QColor fg = QColor::fromRgb(kPc[attr & 0x0F]);
            // Filled as rectangles, blocks reach the cell edges whatever the font, so neighbours
            // join.
            if (QRect block = blockPart(cell[0], box); !block.isNull()) {
                p->fillRect(block, fg);
                continue;
            }
            const char16_t u = CpToUnicode(437, cell[0], true);
            // Nothing to draw here, as the background is already filled.
            if (u == ' ' || u == 0 || u == 0xA0) continue;
            // A glyph stays in its cell; lines of box drawing keep their colour.
            p->save();
            // A clip already set is narrowed rather than replaced, so a partial repaint stays
            // within its region.
            p->setClipRect(box, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            if (isBoxDrawing(cell[0])) p->setFont(lineFont);
            p->setPen(fg);
            p->drawText(QPoint(x, y + ascent), QString(QChar(u)));
            p->restore();
        }
    }
    // The cursor: scan lines yStart..cEnd of its cell, in the cell's foreground colour.
    if (s.cursor.attr != 0xFFFF && s.curRow >= s.orgRow && s.curCol >= s.orgCol) {
        const int top = std::min<int>(s.cursor.yStart, ch - 1);
        const int bottom = std::min<int>(std::max<int>(s.cursor.cEnd, top), ch - 1);
        // A cx of 0 still gives a cursor one cell wide.
        const int width = cw * std::max<int>(1, s.cursor.cx);
        const QRect cur((s.curCol - s.orgCol) * cw, (s.curRow - s.orgRow) * ch + top, width,
                        bottom - top + 1);
        const BYTE attr = s.at(s.curRow, s.curCol)[1];
        p->fillRect(cur, QColor::fromRgb(kPc[attr & 0x0F]));
    }
    p->restore();
}

}  // namespace

void invalidate(Space& s) {
    if (s.hdc) GpiInvalidateWidgetDC(s.hdc);
}

}  // namespace vio

using namespace vio;

// NULLHANDLE detaches the space; any other handle must have a widget. Storing hdc first makes the
// repaint go to the new window, and detaching asks for none.
USHORT VioAssociate(HDC hdc, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (hdc != NULLHANDLE && !GpiQueryWidget(hdc)) return ERROR_VIO_INVALID_PARMS;
    s->hdc = hdc;
    invalidate(*s);
    return 0;
}

USHORT VioShowPS(SHORT depth, SHORT width, SHORT offset, HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return ERROR_VIO_INVALID_HANDLE;
    if (depth < 0 || width < 0 || offset < 0) return ERROR_VIO_INVALID_PARMS;
    if (!s->hdc) return 0;
    // Inside a paint event the window's space has an active painter: draw now.
    QPainter* p = GpiQueryPainter(GpiQueryAssociatedPS(s->hdc));
    if (p && p->isActive()) {
        // The offset counts cells row by row: with 24 columns, 50 means row 2, column 2. The area
        // is a rectangle from there, cut at the space's edges, and does not wrap.
        const int firstRow = offset / s->cols, firstCol = offset % s->cols;
        paintCells(*s, p, p->viewport(), firstRow, firstRow + depth - 1, firstCol,
                   firstCol + width - 1);
    } else {
        invalidate(*s);
    }
    return 0;
}

void VioPaint(HVPS hvps, QPainter* painter, const QRect& clip) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s || !painter) return;
    paintCells(*s, painter, clip, 0, s->rows - 1, 0, s->cols - 1);
}

// Covers the whole space, regardless of the scroll origin; an unknown handle gives an invalid
// QSize.
QSize VioPixelSize(HVPS hvps) {
    Guard g(lock());
    Space* s = find(hvps);
    if (!s) return QSize();
    return QSize(s->cols * s->cell.width(), s->rows * s->cell.height());
}
