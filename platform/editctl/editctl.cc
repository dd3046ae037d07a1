// The edit control over Qt's plain-text view.
//
// Attributes are formats by handle; a mark is a text cursor over its range
// (Qt moves cursors with every edit, so a mark follows its text) and carries
// an attribute. Hidden text is hidden by lines: a line whose text lies wholly
// in a hidden range, or an unmarked line while the default format is hidden,
// is made invisible.
#include "platform/editctl/editctl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <map>
#include <mutex>
#include <set>

namespace {

// Wraps a read-only Qt text view as a control driven by method calls or by numbered messages,
// which message() unpacks into the same methods. One Impl holds the shared state: the view, the
// formats and marks by handle, the default format and the highlighted range. An attribute must
// exist before a mark can name it, and changing it recolours its marks through applyMark. Whatever
// may alter which lines show ends in updateVisibility, which works from the marks and the default
// format. Character positions are clamped to the text by cursorAt.
QColor colourOf(LONG index) {
    switch (index) {
        case -2:
            return Qt::white;
        case -1:
            return Qt::black;
        case 0:
            return Qt::white;  // background
        case 1:
            return QColor(0, 0, 255);
        case 2:
            return QColor(255, 0, 0);
        case 3:
            return QColor(255, 0, 255);
        case 4:
            return QColor(0, 255, 0);
        case 5:
            return QColor(0, 255, 255);
        case 6:
            return QColor(255, 255, 0);
        case 7:
            return Qt::black;  // neutral
        case 8:
            return QColor(128, 128, 128);
        case 9:
            return QColor(0, 0, 128);
        case 10:
            return QColor(128, 0, 0);
        case 11:
            return QColor(128, 0, 128);
        case 12:
            return QColor(0, 128, 0);
        case 13:
            return QColor(0, 128, 128);
        case 14:
            return QColor(128, 128, 0);
        case 15:
            return QColor(204, 204, 204);
    }
    return Qt::black;
}

// Carries two optional hooks. With neither set, the mouse behaves as in Qt's own view.
class TextView : public QPlainTextEdit {
  public:
    explicit TextView(QWidget* parent) : QPlainTextEdit(parent) {}
    MleWordBreak wordBreak = nullptr;
    std::function<void(USHORT, ULONG, LONG)> notify;

  protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!wordBreak || e->button() != Qt::LeftButton)
            return QPlainTextEdit::mouseDoubleClickEvent(e);
        // Latin-1 holds one byte per character, so the offsets the function returns serve directly
        // as document positions.
        QByteArray text = document()->toPlainText().toLatin1();
        size_t p = size_t(cursorForPosition(e->position().toPoint()).position());
        // A function that writes nothing back leaves an empty selection at the clicked position.
        size_t start = p, end = p;
        wordBreak(text.constData(), size_t(text.size()), p, &start, &end);
        QTextCursor c(document());
        c.setPosition(int(start));
        c.setPosition(int(std::min<size_t>(end, size_t(text.size()))), QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A reported Ctrl+click is consumed here, so it moves neither the caret nor the selection.
        // Without a notify function it is handled as an ordinary press.
        if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier) && notify) {
            notify(MLN_BREAKPOINT, 1, cursorForPosition(e->position().toPoint()).position());
            return;
        }
        QPlainTextEdit::mousePressEvent(e);
    }
};

}  // namespace

struct MleView::Impl {
    // Becomes null when Qt deletes the view along with its parent, which keeps the destructor from
    // deleting it twice.
    QPointer<TextView> view;
    USHORT id;
    std::map<ULONG, MleFormat> attributes;
    // Holds the attribute's handle, not a copy of its format, so a change to the attribute reaches
    // the marks already made.
    struct Mark {
        QTextCursor range;
        ULONG attribute;
    };
    std::map<ULONG, Mark> marks;
    // Handles start at 1, which leaves 0 free for mark() to report an unknown attribute.
    ULONG nextAttribute = 1, nextMark = 1;
    MleFormat defaults;
    // These are the colours of the highlight pair in presParams, resolved from the same indexes (0
    // on 7). setPresParam changes both together.
    QColor currentFg = colourOf(0), currentBg = colourOf(7);
    std::map<ULONG, LONG> presParams = {{PP_FOREGROUNDCOLORINDEX, 7},
                                        {PP_BACKGROUNDCOLORINDEX, 0},
                                        {PP_HILITEFOREGROUNDCOLORINDEX, 0},
                                        {PP_HILITEBACKGROUNDCOLORINDEX, 7}};
    // Null until setCurrentRange is first called; updateCurrent then draws no highlight.
    QTextCursor current;

    // Text without a foreground of its own takes the view's text colour, so a
    // new default colour recolours it at once.
    static QTextCharFormat charFormat(const MleFormat& f) {
        QTextCharFormat cf;
        if (f.valid & MleFormat::FOREGROUND)
            cf.setForeground(colourOf(f.foreground));
        else
            cf.clearForeground();
        return cf;
    }
    void applyMark(const Mark& m) {
        auto it = attributes.find(m.attribute);
        if (it == attributes.end()) return;
        QTextCursor c = m.range;
        // Replaces the whole format instead of merging, so an old colour goes away when the
        // attribute no longer has one. An empty range changes no text.
        c.setCharFormat(charFormat(it->second));
    }
    void updateCurrent() {
        // Extra selections are painted over the text without touching its formats, so the marks'
        // colours reappear when the range moves on. An empty range leaves the list empty, which
        // removes the highlight.
        QList<QTextEdit::ExtraSelection> list;
        if (!current.isNull() && current.hasSelection()) {
            QTextEdit::ExtraSelection s;
            s.cursor = current;
            s.format.setForeground(currentFg);
            s.format.setBackground(currentBg);
            list.push_back(s);
        }
        view->setExtraSelections(list);
    }
    bool hiddenFormat(const MleFormat& f) const {
        return (f.valid & MleFormat::VISIBILITY) && f.visibility == 2;
    }
    bool anyHidden() const {
        // Lets insert() skip the walk over marks and lines while no format hides anything.
        // Attributes count here even if no mark uses them.
        if (hiddenFormat(defaults)) return true;
        for (auto& [h, f] : attributes)
            if (hiddenFormat(f)) return true;
        return false;
    }
    // Recomputes which lines show.
    void updateVisibility() {
        QTextDocument* doc = view->document();
        // A line enters markedBlocks when one mark covers it whole, and hiddenBlocks when such a
        // mark is hidden. A line covered in part is treated as unmarked.
        std::set<int> hiddenBlocks, markedBlocks;
        for (auto& [h, m] : marks) {
            int b = m.range.selectionStart(), e = m.range.selectionEnd();
            auto it = attributes.find(m.attribute);
            bool hidden = it != attributes.end() && hiddenFormat(it->second);
            // Stops before a line that begins at the mark's end: a mark over 8..16 leaves the line
            // starting at 16 alone.
            for (QTextBlock blk = doc->findBlock(b); blk.isValid() && blk.position() < e;
                 blk = blk.next()) {
                // The block's length counts its line end, so a block at 8 with length 8 has its
                // line end at 15. A mark must reach that point but need not include the line end
                // itself.
                int blockEnd = blk.position() + blk.length() - 1;
                if (b <= blk.position() && blockEnd <= e) {
                    markedBlocks.insert(blk.blockNumber());
                    if (hidden) hiddenBlocks.insert(blk.blockNumber());
                }
            }
        }
        bool defaultHidden = hiddenFormat(defaults);
        bool changed = false;
        for (QTextBlock blk = doc->begin(); blk.isValid(); blk = blk.next()) {
            int n = blk.blockNumber();
            // A covered line ignores the default format, and one hidden mark outweighs shown marks
            // on the same line.
            bool visible = markedBlocks.count(n) ? !hiddenBlocks.count(n) : !defaultHidden;
            // This also keeps the single empty line of an empty document visible when the default
            // format is hidden.
            if (blk.length() <= 1 && !blk.next().isValid()) visible = true;  // the empty last line
            if (blk.isVisible() != visible) {
                blk.setVisible(visible);
                changed = true;
            }
        }
        if (changed) {
            // setVisible does not redo the layout by itself; marking the contents dirty does. It
            // is skipped when no line changed, as it covers the whole document.
            doc->markContentsDirty(0, doc->characterCount());
            view->viewport()->update();
        }
    }
    QTextCursor cursorAt(LONG pos) const {
        QTextCursor c(view->document());
        // characterCount includes the terminator of the last block, so the last valid position is
        // one less. An empty document gives 0; in a text of 23 characters, position 100 becomes
        // 23.
        LONG max = view->document()->characterCount() - 1;
        c.setPosition(int(std::clamp<LONG>(pos, 0, max)));
        return c;
    }
};

MleView::MleView(QWidget* parent, USHORT id, std::function<void(USHORT, ULONG, LONG)> notify)
    : d(new Impl) {
    d->view = new TextView(parent);
    d->view->notify = std::move(notify);
    d->view->setUndoRedoEnabled(false);
    d->view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Stops typing by the user, while insert() and remove() still work because they edit through
    // cursors. This call resets the interaction flags, so the next line has to come after it.
    d->view->setReadOnly(true);
    d->view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    d->id = id;
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    d->view->setFont(mono);
}

MleView::~MleView() {
    delete d->view.data();  // null when its parent has already deleted it
}

QWidget* MleView::widget() const {
    return d->view;
}
USHORT MleView::id() const {
    return d->id;
}

void MleView::setWordBreak(MleWordBreak fn) {
    // Null brings back Qt's own word selection on a double-click.
    d->view->wordBreak = fn;
}

void MleView::scrollStep() {
    d->view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void MleView::showPosition(LONG pos) {
    // Moves the caret, which also drops the user's selection; the scrolling below follows the
    // caret.
    d->view->setTextCursor(d->cursorAt(pos));
    d->view->ensureCursorVisible();
}

void MleView::pointOfPosition(LONG pos, LONG* x, LONG* y) const {
    QRect r = d->view->cursorRect(d->cursorAt(pos));
    if (x) *x = r.left();
    // Qt measures from the top and QRect's bottom is the last row inside, hence the extra 1. In a
    // viewport 300 high, a bottom of 299 gives 0 and a bottom of 15 gives 284.
    if (y) *y = d->view->viewport()->height() - r.bottom() - 1;
}

void MleView::setCurrentRange(LONG begin, LONG end) {
    d->current = d->cursorAt(begin);
    // Equal ends make an empty range, which is how the highlight is switched off.
    d->current.setPosition(d->cursorAt(end).position(), QTextCursor::KeepAnchor);
    d->updateCurrent();
}

void MleView::setSelection(LONG anchor, LONG cursor) {
    QTextCursor c = d->cursorAt(anchor);
    c.setPosition(d->cursorAt(cursor).position(), QTextCursor::KeepAnchor);
    d->view->setTextCursor(c);
}

MleRange MleView::querySelection() const {
    QTextCursor c = d->view->textCursor();
    // Anchor first and caret second, so begin is the larger one after a selection made backwards.
    return {c.anchor(), c.position()};
}

void MleView::remove(LONG start, LONG length) {
    QTextCursor c = d->cursorAt(start);
    // Both ends are clamped, so a length past the end deletes up to the end: remove(20, 10) on 23
    // characters takes 3.
    c.setPosition(d->cursorAt(start + length).position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    d->updateVisibility();
}

void MleView::insert(LONG pos, const char* text, size_t length) {
    QString s;
    s.reserve(qsizetype(length));
    // CR LF loses its CR and a lone CR becomes a line end, so each counts as one character in
    // later positions.
    for (size_t i = 0; i < length; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\r' && i + 1 < length && text[i + 1] == '\n') continue;
        s += QChar(ch == '\r' ? '\n' : ch);
    }
    QTextCursor c = d->cursorAt(pos);
    // The empty format keeps the new text from taking on the colour of the text next to it.
    c.insertText(s, QTextCharFormat());
    if (d->anyHidden()) d->updateVisibility();
}

std::string MleView::exportRange(LONG start, LONG end) const {
    QTextCursor c = d->cursorAt(start);
    c.setPosition(d->cursorAt(end).position(), QTextCursor::KeepAnchor);
    // Qt separates lines in a selection by the paragraph separator character. insert() produces
    // Latin-1 characters, so its text survives the conversion back.
    return c.selectedText().replace(QChar::ParagraphSeparator, '\n').toLatin1().toStdString();
}

LONG MleView::textLength() const {
    return d->view->document()->characterCount() - 1;
}

ULONG MleView::createAttribute(const MleFormat& f) {
    ULONG h = d->nextAttribute++;
    d->attributes[h] = f;
    return h;
}

bool MleView::setAttribute(ULONG attribute, const MleFormat& f) {
    auto it = d->attributes.find(attribute);
    if (it == d->attributes.end()) return false;
    // The old format is replaced whole, valid bits included, so a caller who wants to change one
    // field starts from queryAttribute.
    it->second = f;
    for (auto& [h, m] : d->marks)
        if (m.attribute == attribute) d->applyMark(m);
    d->updateVisibility();
    return true;
}

bool MleView::queryAttribute(ULONG attribute, MleFormat* f) const {
    auto it = d->attributes.find(attribute);
    if (it == d->attributes.end()) return false;
    // A null f turns the call into a plain test for the attribute.
    if (f) *f = it->second;
    return true;
}

ULONG MleView::mark(LONG begin, LONG end, ULONG attribute) {
    if (!d->attributes.count(attribute)) return 0;
    QTextCursor c = d->cursorAt(begin);
    c.setPosition(d->cursorAt(end).position(), QTextCursor::KeepAnchor);
    c.setKeepPositionOnInsert(true);  // text added at the end stays outside
    ULONG h = d->nextMark++;
    d->marks[h] = {c, attribute};
    d->applyMark(d->marks[h]);
    // A hidden default matters even for a shown attribute, because the new mark may exempt its
    // lines from that default.
    if (d->hiddenFormat(d->attributes[attribute]) || d->hiddenFormat(d->defaults))
        d->updateVisibility();
    return h;
}

void MleView::unmark(ULONG mark) {
    auto it = d->marks.find(mark);
    if (it == d->marks.end()) return;
    // The range is copied before the entry goes, as it is still needed to clear the colours. The
    // entry must be gone before the loop below, or this mark would be painted again.
    QTextCursor c = it->second.range;
    d->marks.erase(it);
    c.setCharFormat(QTextCharFormat());
    for (auto& [h, m] : d->marks) d->applyMark(m);  // overlapping marks keep their colours
    d->updateVisibility();
}

LONG MleView::positionOfLine(LONG line) const {
    // Lines count from 1 and Qt's blocks from 0.
    QTextBlock b = d->view->document()->findBlockByNumber(int(line - 1));
    return b.isValid() ? b.position() : -1;
}

LONG MleView::lineOfPosition(LONG pos) const {
    int p = pos < 0 ? d->view->textCursor().position() : d->cursorAt(pos).position();
    return d->view->document()->findBlock(p).blockNumber() + 1;
}

MleRange MleView::lineRange(LONG pos) const {
    QTextBlock b = d->view->document()->findBlock(d->cursorAt(pos).position());
    // The range stops before the line end: \"second line\" starting at 6 gives 6..17.
    return {b.position(), b.position() + b.length() - 1};
}

void MleView::setFormat(const MleFormat& f) {
    // Must be compared before the defaults are overwritten, or no change would ever be seen.
    bool visibilityChanged = d->hiddenFormat(f) != d->hiddenFormat(d->defaults);
    d->defaults = f;
    if (f.valid & MleFormat::FONT) {
        QFont font(QString::fromStdString(f.faceName));
        // Drops the fraction of the 16.16 value: 0x000E8000 gives 14 pixels. Zero leaves the
        // font's own size.
        int px = int(f.boxHeight >> 16);
        if (px > 0) font.setPixelSize(px);
        d->view->setFont(font);
    }
    // Goes through setPresParam so that the palette, presParams and the default format agree on
    // the colour.
    if (f.valid & MleFormat::FOREGROUND) setPresParam(PP_FOREGROUNDCOLORINDEX, f.foreground);
    if (visibilityChanged) d->updateVisibility();
}

MleFormat MleView::queryFormat() const {
    return d->defaults;
}

std::string MleView::lineText(LONG pos) const {
    QTextBlock b = d->view->document()->findBlock(d->cursorAt(pos).position());
    return b.text().toLatin1().toStdString();
}

void MleView::setRefresh(bool on) {
    d->view->setUpdatesEnabled(on);
    if (on) d->view->viewport()->update();
}

LONG MleView::presParam(ULONG id) const {
    auto it = d->presParams.find(id);
    return it == d->presParams.end() ? 0 : it->second;
}

void MleView::setPresParam(ULONG id, LONG colour) {
    // The value is stored before the switch, so presParam() also returns ids that have no effect
    // on the view.
    d->presParams[id] = colour;
    QPalette pal = d->view->palette();
    switch (id) {
        case PP_FOREGROUNDCOLORINDEX:
            d->defaults.foreground = colour;
            // Text without its own foreground is drawn in this palette colour, so a change reaches
            // text already present.
            pal.setColor(QPalette::Text, colourOf(colour));
            break;
        case PP_BACKGROUNDCOLORINDEX:
            pal.setColor(QPalette::Base, colourOf(colour));
            break;
        case PP_HILITEFOREGROUNDCOLORINDEX:
            d->currentFg = colourOf(colour);
            d->updateCurrent();
            return;
        case PP_HILITEBACKGROUNDCOLORINDEX:
            d->currentBg = colourOf(colour);
            d->updateCurrent();
            return;
        default:
            return;
    }
    d->view->setPalette(pal);
}

std::uintptr_t MleView::message(ULONG msg, std::uintptr_t mp1, std::uintptr_t mp2) {
    // Converted by way of the signed type so that a negative position such as -1 keeps its sign.
    auto l1 = LONG(std::intptr_t(mp1)), l2 = LONG(std::intptr_t(mp2));
    switch (msg) {
        case MRQM_SETWORDBREAK:
            setWordBreak(reinterpret_cast<MleWordBreak>(mp1));
            return 1;
        case MRQM_SCROLL:
            scrollStep();
            return 1;
        case MRQM_SHOWPOS:
            showPosition(l1);
            return 1;
        case MRQM_SETCURRENT:
            setCurrentRange(l1, l2);
            return 1;
        case MRQM_SETSEL:
            setSelection(l1, l2);
            return 1;
        case MRQM_DELETE:
            remove(l1, l2);
            return 1;
        case MRQM_TEXTLENGTH:
            return std::uintptr_t(textLength());
        case MRQM_CREATEATTR:
            return createAttribute(*reinterpret_cast<const MleFormat*>(mp1));
        case MRQM_SETATTR:
            return setAttribute(ULONG(mp1), *reinterpret_cast<const MleFormat*>(mp2));
        case MRQM_QUERYATTR:
            return queryAttribute(ULONG(mp1), reinterpret_cast<MleFormat*>(mp2));
        case MRQM_UNMARK:
            unmark(ULONG(mp1));
            return 1;
        case MRQM_POSOFLINE:
            // A missing line comes back as -1 widened to all bits set.
            return std::uintptr_t(std::intptr_t(positionOfLine(l1)));
        case MRQM_LINEOFPOS:
            return std::uintptr_t(lineOfPosition(l1));
        case MRQM_SETFORMAT:
            setFormat(*reinterpret_cast<const MleFormat*>(mp1));
            return 1;
        case MRQM_QUERYFORMAT:
            *reinterpret_cast<MleFormat*>(mp1) = queryFormat();
            return 1;
        case MRQM_REFRESH:
            setRefresh(mp1 != 0);
            return 1;
    }
    // Numbers without a case give 0, which is also what a failed attribute call returns.
    return 0;
}
