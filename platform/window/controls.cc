// The standard controls over Qt widgets: static text and group box, buttons
// (push, check, radio, owner-drawn), entry field, multi-line entry, list box,
// combo box, spin button, value set and scroll bar. Each control class has a
// window procedure answering its messages; Qt signals become notifications
// (WM_CONTROL) and commands (WM_COMMAND) to the control's owner.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cstring>

#include "platform/graphics/qt_bridge.h"
#include "platform/window/internal.h"

namespace winimpl {
namespace {

// Builds the Qt widgets of the standard control classes and answers the messages programs send to
// them. createControlWidget picks a make function by class name; it applies the styles and
// connects Qt signals to handlers that hold the window handle and report to the owner. In the
// other direction, registerControlClasses binds the classes to procedures that translate messages
// into calls on the widget found with widgetOf. List box and combo box share listMessage through
// ListOps; entry field and combo box share entryMessage, with an EntryState kept in Window::ext.
MRESULT yes() {
    return MRFROMLONG(TRUE);
}

template <class T>
T* widgetOf(HWND hwnd) {
    Window* w = lookup(hwnd);
    // Gives null when the handle is unknown, the widget is gone or it is of another type, so a
    // procedure that tests the result also covers messages for a window without its widget.
    return w != nullptr && w->widget ? dynamic_cast<T*>(w->widget.data()) : nullptr;
}

void command(HWND hwnd, bool help) {
    Window* w = lookup(hwnd);
    // A control without an owner has nobody to tell and sends nothing. A help button differs only
    // in the message number; id and source words are the same.
    if (w == nullptr || w->owner == 0) return;
    WinSendMsg(w->owner, help ? WM_HELP : WM_COMMAND, MPFROMSHORT(w->id),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

/// Focus notifications for any control widget.
template <class Base>
class Notifying : public Base {
  public:
    using Base::Base;
    // Filled in by the make functions after construction; a notification carries it both as sender
    // and as parameter.
    HWND hwnd = 0;
    // Code sent to the owner when the focus arrives. 0 sends none, as in the combo box, whose make
    // function leaves both codes unset.
    USHORT setFocusCode = 0;
    USHORT killFocusCode = 0;

  protected:
    void focusInEvent(QFocusEvent* e) override {
        // Qt's own handling runs first, so the widget is already in its new focus state when the
        // owner hears of it and perhaps sends messages back.
        Base::focusInEvent(e);
        if (setFocusCode != 0) notifyOwner(hwnd, setFocusCode, MPFROMHWND(hwnd));
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (killFocusCode != 0) notifyOwner(hwnd, killFocusCode, MPFROMHWND(hwnd));
    }
};

// --- Static ---------------------------------------------------------------------------------

MRESULT staticProc(HWND, ULONG, MPARAM, MPARAM) {
    return nullptr;
}

// --- Buttons -------------------------------------------------------------------------------

class UserButton : public QPushButton {
  public:
    using QPushButton::QPushButton;
    HWND hwnd = 0;

  protected:
    // The owner draws into an image the button then shows: its thread may be another.
    void paintEvent(QPaintEvent*) override {
        // At least 1 x 1 pel: a zero width or height would give a null image, on which QPainter
        // cannot paint.
        QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(palette().color(QPalette::Button));
        {
            // The enclosing block ends this painter before the image is drawn on the button. The
            // presentation space made on it is destroyed earlier still, while the painter exists.
            QPainter p(&image);
            HPS hps = GpiCreatePainterPS(&p, image.width(), image.height());
            ULONG state = (isDown() ? BDS_HILITED : 0) | (isEnabled() ? 0 : BDS_DISABLED) |
                          (isDefault() ? BDS_DEFAULT : 0);
            // The owner receives the new state and that of the previous paint. Pressing an
            // enabled, non-default button gives BDS_HILITED with an old state of 0; the paint
            // after its release gives 0 with an old state of BDS_HILITED.
            USERBUTTON ub{hwnd, hps, state, lastState_};
            lastState_ = state;
            PaintingNow painting;
            notifyOwner(hwnd, BN_PAINT, &ub);
            GpiDestroyPainterPS(hps);
        }
        QPainter(this).drawImage(0, 0, image);
    }

  private:
    // State handed out at the last paint; 0 before the first one, which reads as neither pressed,
    // disabled nor default.
    ULONG lastState_ = 0;
};

// Returns 0 for off, 1 for on and 2 for undetermined, which only a tristate check box can have.
// The partial state is tested first because Qt's isChecked() is true for it as well.
int checkState(QAbstractButton* b) {
    if (auto* c = dynamic_cast<QCheckBox*>(b); c != nullptr && c->isTristate())
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
    return b->isChecked() ? 1 : 0;
}

void setCheckState(QAbstractButton* b, int state) {
    // Keeps Qt's signals quiet, so a state set by a message is not reported as though the user had
    // changed it.
    QSignalBlocker block(b);
    if (auto* c = dynamic_cast<QCheckBox*>(b); c != nullptr && c->isTristate())
        c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    else if (auto* r = dynamic_cast<QRadioButton*>(b); r != nullptr && state && r->autoExclusive())
        r->setChecked(true);
    else {
        // Qt refuses to switch off the checked radio button of an exclusive group, so exclusivity
        // is lifted around setChecked() and then put back as it was. Without this, BM_SETCHECK
        // with 0 would leave an automatic radio button on.
        bool excl = false;
        if (auto* r2 = dynamic_cast<QRadioButton*>(b)) {
            excl = r2->autoExclusive();
            r2->setAutoExclusive(false);
        }
        b->setChecked(state != 0);
        if (auto* r3 = dynamic_cast<QRadioButton*>(b)) r3->setAutoExclusive(excl);
    }
}

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    auto* b = widgetOf<QAbstractButton>(hwnd);
    if (b == nullptr) return nullptr;
    switch (msg) {
        case BM_QUERYCHECK:
            return MRFROMSHORT(checkState(b));
        case BM_SETCHECK: {
            // Read before the change, since the answer is the former state.
            int old = checkState(b);
            setCheckState(b, SHORT1FROMMP(mp1));
            return MRFROMSHORT(old);
        }
        // click() takes the whole path of a user's click, including the clicked signal and with it
        // the message to the owner. Qt ignores the call on a disabled button.
        case BM_CLICK:
            b->click();
            return nullptr;
        case BM_SETHILITE: {
            bool old = b->isDown();
            b->setDown(SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case BM_QUERYHILITE:
            return MRFROMLONG(b->isDown());
        case BM_SETDEFAULT:
            if (auto* p = dynamic_cast<QPushButton*>(b)) p->setDefault(SHORT1FROMMP(mp1) != 0);
            return yes();
        // Counts the radio buttons among the siblings in the parent's child order and answers the
        // zero-based place of the first checked one, or -1 when none is. With three of them and
        // the last one checked the answer is 2.
        case BM_QUERYCHECKINDEX: {
            int index = 0;
            for (QObject* o : b->parent()->children())
                if (auto* r = dynamic_cast<QRadioButton*>(o)) {
                    if (r->isChecked()) return MRFROMSHORT(index);
                    ++index;
                }
            return MRFROMSHORT(-1);
        }
        default:
            return nullptr;
    }
}

QWidget* makeButton(Window& w, QWidget* parent) {
    // The signal handlers below keep the handle and not a reference to w, whose lifetime they do
    // not control; command() looks it up anew each time.
    HWND h = w.hwnd;
    ULONG kind = w.style & BS_PRIMARYSTYLES;
    QString text = mnemonicToQt(w.text);
    switch (kind) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* c = new QCheckBox(text, parent);
            c->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            bool automatic = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE;
            // Qt has flipped a two-state box before clicked arrives, so inverting it once more
            // restores it: off, clicked to on, set back to off, and BN_CLICKED goes out while the
            // box is still off.
            QObject::connect(c, &QCheckBox::clicked, [h, c, automatic](bool) {
                if (!automatic) {  // a plain check box changes only when its owner says so
                    QSignalBlocker block(c);
                    c->setChecked(!c->isChecked());
                }
                notifyOwner(h, BN_CLICKED, MPFROMHWND(h));
            });
            return c;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            auto* r = new QRadioButton(text, parent);
            bool automatic = kind == BS_AUTORADIOBUTTON;
            // Only automatic radio buttons let Qt switch off the others under the same parent. For
            // the plain kind the owner sets each button with BM_SETCHECK, and the handler below
            // takes back what the click changed.
            r->setAutoExclusive(automatic);
            QObject::connect(r, &QRadioButton::clicked, [h, r, automatic](bool) {
                if (!automatic) {
                    QSignalBlocker block(r);
                    r->setChecked(!r->isChecked());
                }
                notifyOwner(h, BN_CLICKED, MPFROMHWND(h));
            });
            return r;
        }
        case BS_USERBUTTON: {
            // The text is stored in the button but not drawn, as UserButton's paintEvent shows
            // just the owner's picture.
            auto* u = new UserButton(text, parent);
            u->hwnd = h;
            QObject::connect(u, &QPushButton::clicked, [h] { command(h, false); });
            return u;
        }
        default: {
            auto* p = new QPushButton(text, parent);
            // Keeps a dialog from making this button the default as soon as it gets the focus;
            // BS_DEFAULT or BM_SETDEFAULT decides that.
            p->setAutoDefault(false);
            p->setDefault((w.style & BS_DEFAULT) != 0);
            // The Tab key still reaches the button, but a mouse click leaves the focus where it
            // was.
            if (w.style & BS_NOPOINTERFOCUS) p->setFocusPolicy(Qt::TabFocus);
            bool help = (w.style & BS_HELP) != 0;
            QObject::connect(p, &QPushButton::clicked, [h, help] { command(h, help); });
            return p;
        }
    }
}

// --- Entry field ------------------------------------------------------------------------------

using EntryWidget = Notifying<QLineEdit>;

// Carries out EM_* messages on a line edit, be it an entry field or the one inside an editable
// combo box. changed points to the caller's flag for EM_QUERYCHANGED; when null, the text counts
// as unchanged.
MRESULT entryMessage(QLineEdit* e, bool* changed, ULONG msg, MPARAM mp1) {
    switch (msg) {
        case EM_SETTEXTLIMIT:
            e->setMaxLength(std::max<int>(0, SHORT1FROMMP(mp1)));
            return yes();
        case EM_SETSEL: {
            int first = SHORT1FROMMP(mp1);
            int last = SHORT2FROMMP(mp1);
            // Offsets past the end are cut to the text's length: 2 and 100 on a text of 5
            // characters select from 2 to 5. A last below first gives a negative length, which Qt
            // takes as a selection running left from first.
            int len = static_cast<int>(e->text().size());
            first = std::min(first, len);
            last = std::min(last, len);
            e->setSelection(first, last - first);
            return yes();
        }
        case EM_QUERYSEL: {
            // Without a selection both ends are the cursor position, so the caller sees an empty
            // range at the cursor.
            int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            int end = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
            return MRFROM2SHORT(start, end);
        }
        case EM_QUERYCHANGED: {
            // Reading the flag also clears it: a second query answers FALSE until the text changes
            // again.
            bool c = changed != nullptr && *changed;
            if (changed != nullptr) *changed = false;
            return MRFROMLONG(c);
        }
        case EM_SETREADONLY: {
            bool old = e->isReadOnly();
            e->setReadOnly(SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case EM_QUERYREADONLY:
            return MRFROMLONG(e->isReadOnly());
        case EM_CUT:
            e->cut();
            return yes();
        case EM_COPY:
            e->copy();
            return yes();
        case EM_PASTE:
            e->paste();
            return yes();
        case EM_CLEAR:
            e->del();
            return yes();
        default:
            return nullptr;
    }
}

// Held by Window::ext and by the handler of the text signal together, so the flag exists as long
// as either of them does.
struct EntryState {
    bool changed = false;
};

MRESULT entryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    auto* e = widgetOf<QLineEdit>(hwnd);
    Window* w = lookup(hwnd);
    if (e == nullptr || w == nullptr) return nullptr;
    // The static cast relies on makeEntry having put an EntryState into ext.
    return entryMessage(e, &static_cast<EntryState*>(w->ext.get())->changed, msg, mp1);
}

QWidget* makeEntry(Window& w, QWidget* parent) {
    auto* e = new EntryWidget(parent);
    e->hwnd = w.hwnd;
    e->setFocusCode = EN_SETFOCUS;
    e->killFocusCode = EN_KILLFOCUS;
    // Set before the text, so the initial text is cut as well: of 40 characters the first 32
    // remain. Raising the limit later with EM_SETTEXTLIMIT does not bring the rest back.
    e->setMaxLength(32);  // the platform's default limit
    e->setText(toQt(w.text));
    e->setReadOnly((w.style & ES_READONLY) != 0);
    if (w.style & ES_UNREADABLE) e->setEchoMode(QLineEdit::Password);
    if (w.style & ES_CENTER) e->setAlignment(Qt::AlignHCenter);
    // Comes after ES_CENTER, so right alignment wins when both bits are set.
    if (w.style & ES_RIGHT) e->setAlignment(Qt::AlignRight);
    auto state = std::make_shared<EntryState>();
    w.ext = state;
    HWND h = w.hwnd;
    // Connected after the initial setText(), so creation neither marks the entry as changed nor
    // sends EN_CHANGE. A different text set later through controlSetText does both, as textChanged
    // does not tell typing from program changes.
    QObject::connect(e, &QLineEdit::textChanged, [h, state] {
        // Set before the notification, so an owner that sends EM_QUERYCHANGED while handling
        // EN_CHANGE gets TRUE.
        state->changed = true;
        notifyOwner(h, EN_CHANGE, MPFROMHWND(h));
    });
    return e;
}

// --- Multi-line entry ---------------------------------------------------------------------------

class MleWidget : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;
    int limit = -1;
};

// Turns CR LF into the single line feed Qt uses, so a line break counts as one character in
// lengths and positions: two lines of two letters each are 5 long, not 6.
QString mleText(const std::string& s) {
    QString t = toQt(s);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

MRESULT mleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* m = widgetOf<MleWidget>(hwnd);
    if (m == nullptr) return nullptr;
    switch (msg) {
        case MLM_SETTEXTLIMIT:
            m->limit = static_cast<int>(LONGFROMMP(mp1));
            return nullptr;
        case MLM_QUERYTEXTLIMIT:
            return MRFROMLONG(m->limit);
        case MLM_SETREADONLY: {
            bool old = m->isReadOnly();
            m->setReadOnly(SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case MLM_QUERYREADONLY:
            return MRFROMLONG(m->isReadOnly());
        case MLM_INSERT:
            // The text goes in at the cursor and replaces the selection if there is one. A null
            // pointer inserts nothing but is still answered with TRUE.
            if (mp1 != nullptr) m->insertPlainText(mleText(static_cast<const char*>(mp1)));
            return yes();
        case MLM_QUERYTEXTLENGTH:
            return MRFROMLONG(m->toPlainText().size());
        case MLM_SETSEL: {
            QTextCursor c = m->textCursor();
            int len = static_cast<int>(m->toPlainText().size());
            // The first position becomes the anchor; KeepAnchor then moves the cursor alone to the
            // second. Both are cut to the text's length, and equal positions just place the
            // cursor.
            c.setPosition(std::min<int>(LONGFROMMP(mp1), len));
            c.setPosition(std::min<int>(LONGFROMMP(mp2), len), QTextCursor::KeepAnchor);
            m->setTextCursor(c);
            return yes();
        }
        case MLM_QUERYSEL:
            // position() is the end that moves, not the anchor: after MLM_SETSEL with 2 and 5 the
            // answer is 5.
            return MRFROMLONG(m->textCursor().position());
        case MLM_DELETE: {
            QTextCursor c = m->textCursor();
            int len = static_cast<int>(m->toPlainText().size());
            // Start and end are cut to the text's length: start 8 and count 5 in a text of 10
            // remove the last two characters. The removal works on a copy of the cursor, so the
            // user's selection is not replaced by the deleted range.
            int start = std::min<int>(LONGFROMMP(mp1), len);
            c.setPosition(start);
            c.setPosition(std::min<int>(start + static_cast<int>(LONGFROMMP(mp2)), len),
                          QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return yes();
        }
        default:
            return nullptr;
    }
}

QWidget* makeMle(Window& w, QWidget* parent) {
    auto* m = new MleWidget(parent);
    // Filled before textChanged is connected, so the initial text sends no MLN_CHANGE.
    m->setPlainText(mleText(w.text));
    m->setReadOnly((w.style & MLS_READONLY) != 0);
    m->setLineWrapMode((w.style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth
                                                : QPlainTextEdit::NoWrap);
    // Only the bars go away; moving the cursor still scrolls the text into view.
    if (!(w.style & MLS_VSCROLL)) m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(w.style & MLS_HSCROLL)) m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(w.style & MLS_BORDER)) m->setFrameShape(QFrame::NoFrame);
    HWND h = w.hwnd;
    QObject::connect(m, &QPlainTextEdit::textChanged,
                     [h] { notifyOwner(h, MLN_CHANGE, MPFROMHWND(h)); });
    return m;
}

// --- List box
// -------------------------------------------------------------------------------------

class ListWidget : public Notifying<QListWidget> {
  public:
    using Notifying<QListWidget>::Notifying;
    // Row height asked for with LM_SETITEMHEIGHT, also given to items inserted later; 0 leaves the
    // height to the style.
    int itemHeight = 0;
    // Qt puts off the layout of items, so after inserts the scroll bar's range can lag behind.
    // setTop() and top() call this first; otherwise a new top row could be cut to the old range.
    void relayout() {
        doItemsLayout();
        updateGeometries();
    }
    // The height of a line of text as the view lays it out, also while the
    // list is empty (the font's height alone is a pel or two short).
    int textRowHeight() {
        // At least 1, so that callers can divide by the result.
        if (count() > 0) return std::max(sizeHintForRow(0), 1);
        // An empty list has no row to measure, so the style is asked how large an item with a
        // one-letter text would be.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("X");
        QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
        return std::max(size.height(), 1);
    }
};

// Item data role for the value of LM_SETITEMHANDLE. Roles from Qt::UserRole up are free for
// applications, so it does not disturb the item's text.
constexpr int kHandleRole = Qt::UserRole + 1;

// Orders without regard to case and lets case decide between texts that are otherwise equal, so
// two spellings of one word get a fixed order.
int compareText(const QString& a, const QString& b) {
    int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c : QString::compare(a, b, Qt::CaseSensitive);
}

/// LM_* messages over a list of texts, shared by the list box and the combo box.
struct ListOps {
    // Implementations may rely on listMessage() having checked item indexes against count(). Two
    // calls differ: insert() may also get count() itself, meaning the end, and setTop() gets the
    // sender's value as it is.
    virtual ~ListOps() = default;
    virtual int count() = 0;
    virtual QString text(int i) = 0;
    virtual void insert(int i, const QString& t) = 0;
    virtual void remove(int i) = 0;
    virtual void clear() = 0;
    virtual void setText(int i, const QString& t) = 0;
    virtual bool selected(int i) = 0;
    virtual void select(int i, bool on) = 0;
    virtual void setHandle(int i, ULONG h) = 0;
    virtual ULONG handle(int i) = 0;
    // The combo box overrides none of these four, so there the setters do nothing and both queries
    // read 0.
    virtual void setTop(int) {}
    virtual int top() { return 0; }
    virtual void setItemHeight(int) {}
    virtual int itemHeight() { return 0; }
};

MRESULT listMessage(ListOps& l, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Taken as signed, so an index word of 0xFFFF becomes -1 and fails valid() instead of naming
    // item 65535.
    SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    int n = l.count();
    auto valid = [&](int i) { return i >= 0 && i < n; };
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return MRFROMSHORT(n);
        case LM_INSERTITEM: {
            QString t = toQt(mp2 != nullptr ? static_cast<const char*>(mp2) : "");
            // The end is the default place; it also serves every index outside the list that is
            // not a sort request.
            int at = n;
            if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
                int sign = index == LIT_SORTASCENDING ? 1 : -1;
                // Walks past the items that sort before the new text or equal it, so equal texts
                // stay in order of insertion. With "apple" and "pear" in the list, an ascending
                // "banana" passes "apple" and stops at 1. The list must already be sorted in the
                // same direction; sign turns the comparison round for descending order.
                at = 0;
                while (at < n && sign * compareText(l.text(at), t) <= 0) ++at;
            } else if (index >= 0 && index < n) {
                at = index;
            }
            l.insert(at, t);
            return MRFROMSHORT(at);
        }
        case LM_DELETEITEM:
            // The answer is the number of items left, so an invalid index gives the unchanged
            // count.
            if (!valid(index)) return MRFROMSHORT(n);
            l.remove(index);
            return MRFROMSHORT(n - 1);
        case LM_DELETEALL:
            l.clear();
            return yes();
        case LM_SETITEMTEXT:
            if (!valid(index)) return nullptr;
            l.setText(index, toQt(mp2 != nullptr ? static_cast<const char*>(mp2) : ""));
            return yes();
        case LM_QUERYITEMTEXTLENGTH:
            // Counted in bytes of the current code page, without the final NUL; the buffer for
            // LM_QUERYITEMTEXT needs one byte more.
            return valid(index) ? MRFROMSHORT(fromQt(l.text(index)).size())
                                : MRFROMSHORT(LIT_ERROR);
        case LM_QUERYITEMTEXT:
            if (!valid(index)) {
                // A bad index still leaves an empty string in a buffer with room for it, so the
                // caller does not read what was there before.
                if (mp2 != nullptr && SHORT2FROMMP(mp1) > 0) static_cast<char*>(mp2)[0] = 0;
                return nullptr;
            }
            return MRFROMSHORT(
                copyOut(fromQt(l.text(index)), SHORT2FROMMP(mp1), static_cast<char*>(mp2)));
        case LM_SELECTITEM:
            if (index == LIT_NONE) {
                // LIT_NONE takes the selection off all items; any other valid index touches the
                // one item, on or off as mp2 says.
                for (int i = 0; i < n; ++i) l.select(i, false);
                return yes();
            }
            if (!valid(index)) return nullptr;
            l.select(index, SHORT1FROMMP(mp2) != 0);
            return yes();
        case LM_QUERYSELECTION: {
            // Starts after the given item, so a caller walks a multiple selection by passing each
            // answer back: with 1 and 4 selected, LIT_FIRST gives 1, then 1 gives 4 and 4 gives
            // LIT_NONE.
            int from = index == LIT_FIRST ? 0 : index + 1;
            for (int i = std::max(0, from); i < n; ++i)
                if (l.selected(i)) return MRFROMSHORT(i);
            return MRFROMSHORT(LIT_NONE);
        }
        case LM_SETITEMHANDLE:
            if (!valid(index)) return nullptr;
            l.setHandle(index, LONGFROMMP(mp2));
            return yes();
        case LM_QUERYITEMHANDLE:
            return valid(index) ? MRFROMLONG(l.handle(index)) : nullptr;
        case LM_SEARCHSTRING: {
            constexpr USHORT LSS_SUBSTRING = 1, LSS_PREFIX = 2, LSS_CASESENSITIVE = 4;
            USHORT fl = SHORT1FROMMP(mp1);
            SHORT start = static_cast<SHORT>(SHORT2FROMMP(mp1));
            QString t = toQt(mp2 != nullptr ? static_cast<const char*>(mp2) : "");
            Qt::CaseSensitivity cs =
                (fl & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
            for (int k = 0; k < n; ++k) {
                // Begins after the start item and wraps round to end with it: for n = 4 and start
                // = 2 the order is 3, 0, 1, 2. LIT_FIRST goes from 0 to the end.
                int i = (start == LIT_FIRST ? k : (start + 1 + k) % n);
                QString s = l.text(i);
                // Substring is tested before prefix and wins when both bits are set; with neither,
                // the whole text must match.
                bool hit = (fl & LSS_SUBSTRING) ? s.contains(t, cs)
                           : (fl & LSS_PREFIX)  ? s.startsWith(t, cs)
                                                : QString::compare(s, t, cs) == 0;
                if (hit) return MRFROMSHORT(i);
            }
            return MRFROMSHORT(LIT_NONE);
        }
        case LM_SETTOPINDEX:
            l.setTop(index);
            return yes();
        case LM_QUERYTOPINDEX:
            // LIT_NONE sets an empty list apart from one that stands at row 0.
            return n == 0 ? MRFROMSHORT(LIT_NONE) : MRFROMSHORT(l.top());
        case LM_SETITEMHEIGHT:
            l.setItemHeight(static_cast<int>(LONGFROMMP(mp1)));
            return yes();
        case LM_QUERYITEMHEIGHT:
            return MRFROMLONG(l.itemHeight());
        default:
            return nullptr;
    }
}

struct ListBoxOps : ListOps {
    explicit ListBoxOps(ListWidget* w) : w(w) {}
    // Borrowed: the ops object is a short-lived local, made for one message or one size
    // calculation.
    ListWidget* w;
    int count() override { return w->count(); }
    QString text(int i) override { return w->item(i)->text(); }
    void insert(int i, const QString& t) override {
        auto* item = new QListWidgetItem(t);
        if (w->itemHeight > 0) item->setSizeHint(QSize(0, w->itemHeight));
        // The widget takes ownership of the item here.
        w->insertItem(i, item);
    }
    // takeItem() hands ownership back to the caller, hence the delete.
    void remove(int i) override { delete w->takeItem(i); }
    void clear() override { w->clear(); }
    void setText(int i, const QString& t) override { w->item(i)->setText(t); }
    bool selected(int i) override { return w->item(i)->isSelected(); }
    void select(int i, bool on) override {
        // In a single-selection list the current row moves along: that selects the item, drops the
        // former one and lets the arrow keys go on from there. With multiple selection only this
        // item's mark changes.
        if (on && w->selectionMode() == QAbstractItemView::SingleSelection)
            w->setCurrentRow(i);
        else
            w->item(i)->setSelected(on);
    }
    void setHandle(int i, ULONG h) override {
        w->item(i)->setData(kHandleRole, QVariant::fromValue<uint>(h));
    }
    ULONG handle(int i) override { return w->item(i)->data(kHandleRole).toUInt(); }
    void setTop(int i) override {
        w->relayout();
        // The bar counts rows, so its value is the index of the top row. Qt cuts it to the bar's
        // range, so an item near the end may stand lower than the top. A real change also sends
        // LN_SCROLL through the signal connected in makeList.
        w->verticalScrollBar()->setValue(i);
    }
    int top() override {
        w->relayout();
        return w->verticalScrollBar()->value();
    }
    void setItemHeight(int h) override {
        w->itemHeight = h;
        for (int i = 0; i < w->count(); ++i) w->item(i)->setSizeHint(QSize(0, h));
    }
    int itemHeight() override {
        if (w->itemHeight > 0) return w->itemHeight;
        return w->textRowHeight();
    }
};

MRESULT listProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* w = widgetOf<ListWidget>(hwnd);
    if (w == nullptr) return nullptr;
    ListBoxOps ops(w);
    return listMessage(ops, msg, mp1, mp2);
}

QWidget* makeList(Window& w, QWidget* parent) {
    auto* l = new ListWidget(parent);
    l->hwnd = w.hwnd;
    l->setFocusCode = LN_SETFOCUS;
    l->killFocusCode = LN_KILLFOCUS;
    // setTop() and top() depend on this mode; when scrolling by pixel the bar's value would not be
    // a row number.
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Lets Qt take the size of the first item for all of them, which fits since a set itemHeight
    // is given to every item.
    l->setUniformItemSizes(true);
    l->setSelectionMode((w.style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                   : QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy((w.style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    HWND h = w.hwnd;
    // Raised for selections made by message too, so LM_SELECTITEM brings the owner an LN_SELECT
    // when the selection changes.
    QObject::connect(l, &QListWidget::itemSelectionChanged,
                     [h] { notifyOwner(h, LN_SELECT, MPFROMHWND(h)); });
    QObject::connect(l, &QListWidget::itemActivated,
                     [h] { notifyOwner(h, LN_ENTER, MPFROMHWND(h)); });
    QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged,
                     [h] { notifyOwner(h, LN_SCROLL, MPFROMHWND(h)); });
    return l;
}

// --- Combo box
// ---------------------------------------------------------------------------------------

struct ComboOps : ListOps {
    explicit ComboOps(QComboBox* c) : c(c) {}
    QComboBox* c;
    int count() override { return c->count(); }
    QString text(int i) override { return c->itemText(i); }
    void insert(int i, const QString& t) override {
        // Qt makes the first item put into an empty combo box the current one, which would
        // overwrite the edit line; its text is therefore saved and put back.
        QString keep = c->currentText();
        c->insertItem(i, t);
        if (c->isEditable()) c->setEditText(keep);
    }
    void remove(int i) override { c->removeItem(i); }
    void clear() override { c->clear(); }
    void setText(int i, const QString& t) override { c->setItemText(i, t); }
    bool selected(int i) override { return c->currentIndex() == i; }
    // A combo box has at most one current entry, so switching off goes to index -1, no entry.
    void select(int i, bool on) override { c->setCurrentIndex(on ? i : -1); }
    void setHandle(int i, ULONG h) override {
        c->setItemData(i, QVariant::fromValue<uint>(h), kHandleRole);
    }
    ULONG handle(int i) override { return c->itemData(i, kHandleRole).toUInt(); }
};

MRESULT comboProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* c = widgetOf<QComboBox>(hwnd);
    if (c == nullptr) return nullptr;
    // Message numbers in this range belong to the edit line and run through the same code as an
    // entry field's. A drop-down list has no edit line and answers null.
    if (msg >= EM_QUERYCHANGED && msg <= EM_SETREADONLY) {
        if (c->lineEdit() == nullptr) return nullptr;
        Window* w = lookup(hwnd);
        return entryMessage(c->lineEdit(), &static_cast<EntryState*>(w->ext.get())->changed, msg,
                            mp1);
    }
    if (msg == CBM_SHOWLIST) {
        if (SHORT1FROMMP(mp1))
            c->showPopup();
        else
            c->hidePopup();
        return yes();
    }
    if (msg == CBM_ISLISTSHOWING) return MRFROMLONG(c->view()->isVisible());
    ComboOps ops(c);
    return listMessage(ops, msg, mp1, mp2);
}

QWidget* makeCombo(Window& w, QWidget* parent) {
    auto* c = new Notifying<QComboBox>(parent);
    c->hwnd = w.hwnd;
    bool editable = !(w.style & CBS_DROPDOWNLIST);
    c->setEditable(editable);
    // Pressing Enter in the edit line must not add the typed text to the list; items come from
    // LM_INSERTITEM.
    c->setInsertPolicy(QComboBox::NoInsert);
    // Made for the drop-down list too, so ext holds an EntryState in every combo box, though only
    // the edit line's signal sets its flag.
    auto state = std::make_shared<EntryState>();
    w.ext = state;
    HWND h = w.hwnd;
    if (editable) {
        c->lineEdit()->setMaxLength(32);
        c->setEditText(toQt(w.text));
        QObject::connect(c, &QComboBox::editTextChanged, [h, state] {
            state->changed = true;
            notifyOwner(h, CBN_EFCHANGE, MPFROMHWND(h));
        });
    }
    // Follows the current index whoever moves it, so LM_SELECTITEM notifies as well. CBN_ENTER
    // below comes from Qt's activated signal, which is raised only for a choice by the user.
    QObject::connect(c, &QComboBox::currentIndexChanged,
                     [h] { notifyOwner(h, CBN_LBSELECT, MPFROMHWND(h)); });
    QObject::connect(c, &QComboBox::activated, [h] { notifyOwner(h, CBN_ENTER, MPFROMHWND(h)); });
    return c;
}

// --- Spin button
// -----------------------------------------------------------------------------------------

class SpinWidget : public Notifying<QSpinBox> {
  public:
    using Notifying<QSpinBox>::Notifying;
    // Texts given with SPBM_SETARRAY. The spin box's value is then an index into them, and the
    // overrides below translate between index and text.
    std::vector<QString> array;
    // Chooses between texts and plain numbers. SPBM_SETLIMITS switches back to numbers and leaves
    // the array filled but unused.
    bool hasArray = false;
    // Qt's lineEdit() is protected; spinProc, makeSpin and controlSetText need it from outside the
    // class.
    QLineEdit* edit() const { return lineEdit(); }

  protected:
    QString textFromValue(int value) const override {
        if (!hasArray) return QSpinBox::textFromValue(value);
        return value >= 0 && static_cast<std::size_t>(value) < array.size() ? array[value]
                                                                            : QString();
    }
    int valueFromText(const QString& text) const override {
        if (!hasArray) return QSpinBox::valueFromText(text);
        // The first of equal texts wins. A text that is not in the array keeps the present value,
        // so a half-typed entry does not move the index.
        for (std::size_t i = 0; i < array.size(); ++i)
            if (array[i] == text) return static_cast<int>(i);
        return value();
    }
    QValidator::State validate(QString& input, int& pos) const override {
        if (!hasArray) return QSpinBox::validate(input, pos);
        for (const QString& s : array)
            if (s == input) return QValidator::Acceptable;
        // Intermediate and not Invalid, because Qt refuses a keystroke that makes the input
        // invalid, and a text could then not be typed letter by letter.
        return QValidator::Intermediate;
    }
};

MRESULT spinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* s = widgetOf<SpinWidget>(hwnd);
    if (s == nullptr) return nullptr;
    switch (msg) {
        case SPBM_SETARRAY: {
            auto* items = static_cast<const char* const*>(mp1);
            ULONG n = LONGFROMMP(mp2);
            // Filling the control is not a step by the user; without the block, setValue() could
            // send arrow and SPBN_CHANGE notifications.
            QSignalBlocker block(s);
            s->array.clear();
            // toQt() makes a converted copy of each text, so the caller may release its strings
            // after the message.
            for (ULONG i = 0; i < n && items != nullptr; ++i) s->array.push_back(toQt(items[i]));
            // Set before range and value, so that Qt already formats them through the array.
            s->hasArray = true;
            // Indexes run from 0 to n - 1: three texts give 0 to 2. With no texts only the value 0
            // remains, shown as an empty text.
            s->setRange(0, std::max(0, static_cast<int>(n) - 1));
            s->setValue(0);
            s->edit()->setText(s->array.empty() ? QString() : s->array[0]);
            return yes();
        }
        case SPBM_SETLIMITS:
        case SPBM_OVERRIDESETLIMITS:
            s->hasArray = false;
            // mp1 holds the upper limit and mp2 the lower, the reverse of setRange()'s order. Qt
            // cuts the present value to the new range.
            s->setRange(static_cast<LONG>(LONGFROMMP(mp2)), static_cast<LONG>(LONGFROMMP(mp1)));
            return yes();
        case SPBM_QUERYLIMITS:
            if (mp1 != nullptr) *static_cast<LONG*>(mp1) = s->maximum();
            if (mp2 != nullptr) *static_cast<LONG*>(mp2) = s->minimum();
            return yes();
        case SPBM_SETCURRENTVALUE:
            s->setValue(static_cast<LONG>(LONGFROMMP(mp1)));
            return yes();
        case SPBM_SPINUP:
        case SPBM_SPINDOWN: {  // wraps around the range, as many steps as asked
            long span = static_cast<long>(s->maximum()) - s->minimum() + 1;
            // Zero steps count as one. Reducing the steps below span first keeps span - steps from
            // going negative when more are asked than the range has values.
            long steps = std::max<long>(1, static_cast<long>(LONGFROMMP(mp1))) % span;
            // Counts from the lower limit. With limits 0 to 9 and value 8, three steps up give 11
            // % 10 = 1; from 1, three steps down give (1 + 10 - 3) % 10 = 8.
            long v = s->value() - s->minimum() + (msg == SPBM_SPINUP ? steps : span - steps);
            s->setValue(static_cast<int>(s->minimum() + v % span));
            return yes();
        }
        case SPBM_SETTEXTLIMIT:
            s->edit()->setMaxLength(SHORT1FROMMP(mp1));
            return yes();
        case SPBM_QUERYVALUE: {
            USHORT size = SHORT1FROMMP(mp2);
            if (mp1 == nullptr) return yes();
            // Size 0 asks for the number, written as a LONG, which is the index in array mode. Any
            // other size is that of a text buffer, filled with the shown text and a NUL.
            if (size == 0)
                *static_cast<LONG*>(mp1) = s->value();
            else
                copyOut(fromQt(s->text()), size, static_cast<char*>(mp1));
            return yes();
        }
        default:
            return nullptr;
    }
}

QWidget* makeSpin(Window& w, QWidget* parent) {
    auto* s = new SpinWidget(parent);
    s->hwnd = w.hwnd;
    s->setFocusCode = SPBN_SETFOCUS;
    s->killFocusCode = SPBN_KILLFOCUS;
    // The arrows and keys go round at the limits, as SPBM_SPINUP and SPBM_SPINDOWN do.
    s->setWrapping(true);
    // Only the value 0 is possible until SPBM_SETARRAY or SPBM_SETLIMITS gives a range.
    s->setRange(0, 0);
    // Read-only is the text: the arrows and the keys still spin.
    if (w.style & SPBS_READONLY) s->edit()->setReadOnly(true);
    HWND h = w.hwnd;
    // valueChanged brings just the new value, so the handler remembers the one before it to choose
    // the arrow code. It starts at 0, the value the control has on creation.
    auto last = std::make_shared<int>(0);
    QObject::connect(s, &QSpinBox::valueChanged, [h, last](int v) {
        notifyOwner(h, v >= *last ? SPBN_UPARROW : SPBN_DOWNARROW, MPFROMHWND(h));
        *last = v;
        notifyOwner(h, SPBN_CHANGE, MPFROMHWND(h));
    });
    return s;
}

// --- Value set
// ---------------------------------------------------------------------------------------------

class ValueSet : public QWidget {
  public:
    // Starts with all items empty and of one kind, chosen by the style: RGB, colour index or,
    // without either bit, text. VM_SETITEMATTR can change the kind of a single item later. Both
    // counts must be at least 1, as makeValueSet ensures.
    ValueSet(QWidget* parent, int rows, int cols, ULONG style)
        : QWidget(parent),
          rows(rows),
          cols(cols),
          style(style),
          values(static_cast<std::size_t>(rows * cols), 0),
          attrs(static_cast<std::size_t>(rows * cols), 0) {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(cols * 18, rows * 18);
        ULONG a = (style & VS_RGB) ? VIA_RGB : (style & VS_COLORINDEX) ? VIA_COLORINDEX : VIA_TEXT;
        std::fill(attrs.begin(), attrs.end(), a);
    }
    HWND hwnd = 0;
    int rows, cols;
    ULONG style;
    // One word per item; the item's attribute bits say whether it is an RGB colour, a colour index
    // or a pointer to text. A text is not copied but read again at each paint, so the program must
    // keep it in place while it is set.
    std::vector<std::uintptr_t> values;
    std::vector<ULONG> attrs;
    int selRow = 0, selCol = 0;  // 0: none

    // Rows and columns count from 1, which leaves 0 free to mean no selection.
    bool valid(int r, int c) const { return r >= 1 && r <= rows && c >= 1 && c <= cols; }
    std::size_t at(int r, int c) const {
        // Stored row by row from zero: with 3 columns, row 2, column 3 is (2 - 1) * 3 + 2 = 5.
        // Call only with a pair that passed valid().
        return static_cast<std::size_t>((r - 1) * cols + (c - 1));
    }
    QRect cell(int r, int c) const {
        // Whole-pel division can leave a strip at the right and bottom that belongs to no item:
        // 100 pels for 3 columns give 33 each, and the last pel stays unused.
        int w = width() / std::max(1, cols), h = height() / std::max(1, rows);
        return QRect((c - 1) * w, (r - 1) * h, w, h);
    }
    void select(int r, int c, bool notify) {
        // An item outside the grid or disabled leaves the selection alone and notifies nobody, so
        // the mouse and key handlers can pass on what they computed without testing it first.
        if (!valid(r, c) || (attrs[at(r, c)] & VIA_DISABLED)) return;
        selRow = r;
        selCol = c;
        update();
        if (notify) notifyOwner(hwnd, VN_SELECT, MPFROM2SHORT(r, c));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                QRect box = cell(r, c).adjusted(2, 2, -2, -2);
                ULONG a = attrs[at(r, c)];
                std::uintptr_t v = values[at(r, c)];
                // The kinds are tested in this order, so RGB wins over a colour index. Text comes
                // last and is skipped for 0, the null value an item starts with.
                if (a & VIA_RGB)
                    p.fillRect(box, QColor::fromRgb(static_cast<QRgb>(v & 0xFFFFFF)));
                else if (a & VIA_COLORINDEX)
                    p.fillRect(box, GpiColorFromIndex(0, static_cast<LONG>(v)));
                else if (v != 0)
                    p.drawText(box, Qt::AlignCenter, toQt(reinterpret_cast<const char*>(v)));
                if (style & VS_ITEMBORDER) p.drawRect(box);
                if (r == selRow && c == selCol) {
                    // The thick highlight pen would also draw the borders and texts of the items
                    // that follow, so the text colour is put back after the frame.
                    p.setPen(QPen(palette().highlight(), 2));
                    p.drawRect(cell(r, c).adjusted(1, 1, -1, -1));
                    p.setPen(palette().text().color());
                }
            }
    }
    void mousePressEvent(QMouseEvent* e) override {
        QPoint pt = e->position().toPoint();
        // The same division as in cell(), so a point leads to the item drawn under it. In the
        // leftover strip the result is one too high, 99 / 33 + 1 = 4 for 3 columns, and select()
        // refuses it. The inner and outer minimum of 1 avoid a division by zero in a tiny widget.
        int c = pt.x() / std::max(1, width() / std::max(1, cols)) + 1;
        int r = pt.y() / std::max(1, height() / std::max(1, rows)) + 1;
        select(r, c, true);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // Reports the selected item, which the first press of the double click has normally just
        // set.
        if (selRow != 0) notifyOwner(hwnd, VN_ENTER, MPFROM2SHORT(selRow, selCol));
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Without a selection the keys start from row 1, column 1, so Right selects row 1, column
        // 2. A step over the edge is refused by select() and the selection stays.
        int r = std::max(1, selRow), c = std::max(1, selCol);
        switch (e->key()) {
            case Qt::Key_Left:
                --c;
                break;
            case Qt::Key_Right:
                ++c;
                break;
            case Qt::Key_Up:
                --r;
                break;
            case Qt::Key_Down:
                ++r;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (selRow != 0) notifyOwner(hwnd, VN_ENTER, MPFROM2SHORT(selRow, selCol));
                return;
            default:
                QWidget::keyPressEvent(e);
                return;
        }
        select(r, c, true);
    }
};

MRESULT valueSetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* v = widgetOf<ValueSet>(hwnd);
    if (v == nullptr) return nullptr;
    int r = SHORT1FROMMP(mp1), c = SHORT2FROMMP(mp1);
    switch (msg) {
        case VM_SETITEM:
            if (!v->valid(r, c)) return nullptr;
            v->values[v->at(r, c)] = reinterpret_cast<std::uintptr_t>(mp2);
            v->update();
            return yes();
        case VM_QUERYITEM:
            return v->valid(r, c) ? reinterpret_cast<MRESULT>(v->values[v->at(r, c)]) : nullptr;
        case VM_SETITEMATTR: {
            if (!v->valid(r, c)) return nullptr;
            ULONG& a = v->attrs[v->at(r, c)];
            ULONG bits = SHORT1FROMMP(mp2);
            if (SHORT2FROMMP(mp2)) {
                // The three kinds exclude each other, so setting one removes the others first:
                // VIA_RGB on a text item drops VIA_TEXT but keeps bits such as VIA_DISABLED.
                // Clearing removes just the bits named.
                if (bits & (VIA_RGB | VIA_COLORINDEX | VIA_TEXT))
                    a &= ~(VIA_RGB | VIA_COLORINDEX | VIA_TEXT);
                a |= bits;
            } else {
                a &= ~bits;
            }
            v->update();
            return yes();
        }
        case VM_QUERYITEMATTR:
            return v->valid(r, c) ? MRFROMLONG(v->attrs[v->at(r, c)]) : nullptr;
        case VM_SELECTITEM:
            // Row 0 with column 0 drops the selection, and the owner is not told.
            if (r == 0 && c == 0) {
                v->selRow = v->selCol = 0;
                v->update();
                return yes();
            }
            if (!v->valid(r, c)) return nullptr;
            // Sends VN_SELECT just as a mouse click does, even when the item was selected already.
            v->select(r, c, true);
            return yes();
        case VM_QUERYSELECTEDITEM:
            return MRFROM2SHORT(v->selRow, v->selCol);
        case VM_QUERYMETRICS:
            // The same whole-pel item size that cell() uses for drawing.
            return MRFROM2SHORT(v->width() / std::max(1, v->cols),
                                v->height() / std::max(1, v->rows));
        default:
            return nullptr;
    }
}

QWidget* makeValueSet(Window& w, QWidget* parent, PVOID ctlData) {
    int rows = 1, cols = 1;
    if (ctlData != nullptr) {
        auto* d = static_cast<const VSCDATA*>(ctlData);
        // Keeps the grid between 1 x 1 and 64 x 64. Without control data there is a single item.
        rows = std::clamp<int>(d->usRowCount, 1, 64);
        cols = std::clamp<int>(d->usColumnCount, 1, 64);
    }
    auto* v = new ValueSet(parent, rows, cols, w.style);
    v->hwnd = w.hwnd;
    return v;
}

// --- Scroll bar
// ------------------------------------------------------------------------------------------------

MRESULT scrollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* s = widgetOf<QScrollBar>(hwnd);
    if (s == nullptr) return nullptr;
    // Changes made by message raise no Qt signals, so an owner that sets a position is not told
    // about it again.
    QSignalBlocker block(s);
    switch (msg) {
        case SBM_SETSCROLLBAR:
            // Range before value, because Qt cuts a value to the range in force: 50 set while the
            // range is still 0 to 0 would become 0.
            s->setRange(static_cast<SHORT>(SHORT1FROMMP(mp2)),
                        static_cast<SHORT>(SHORT2FROMMP(mp2)));
            s->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
            return yes();
        case SBM_SETPOS:
            s->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
            return yes();
        case SBM_QUERYPOS:
            return MRFROMSHORT(s->value());
        case SBM_QUERYRANGE:
            return MRFROM2SHORT(s->minimum(), s->maximum());
        case SBM_SETTHUMBSIZE: {
            int visible = SHORT1FROMMP(mp1), total = SHORT2FROMMP(mp1);
            int range = s->maximum() - s->minimum();
            // Qt shows the thumb as pageStep / (range + pageStep) of the groove. Setting this
            // equal to visible / total gives visible * range / (total - visible): 20 of 100 with
            // range 0 to 80 is 20 * 80 / 80 = 20, and 20 / (80 + 20) is a fifth again. When
            // everything is visible the step is the whole range.
            int step = total > visible && total > 0
                           ? std::max(1, visible * range / std::max(1, total - visible))
                           : range;
            s->setPageStep(std::max(1, step));
            return yes();
        }
        default:
            return nullptr;
    }
}

QWidget* makeScroll(Window& w, QWidget* parent) {
    auto* s = new QScrollBar((w.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    s->setRange(0, 0);
    HWND h = w.hwnd;
    bool vert = (w.style & SBS_VERT) != 0;
    auto scroll = [h, vert](USHORT pos, USHORT cmd) {
        // Looked up at each call, since the owner may destroy the window while handling the
        // message before.
        Window* me = lookup(h);
        if (me == nullptr || me->owner == 0) return;
        WinSendMsg(me->owner, vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(me->id),
                   MPFROM2SHORT(pos, cmd));
    };
    // actionTriggered comes before Qt takes over the new value, so the handler reads
    // sliderPosition(), which already holds it. Actions without a case, such as a jump to either
    // end, send nothing.
    QObject::connect(s, &QScrollBar::actionTriggered, [s, scroll](int action) {
        USHORT cmd = 0;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                // The same SB_* codes serve both directions; the message number, WM_VSCROLL or
                // WM_HSCROLL, tells them apart.
                cmd = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                cmd = SB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                cmd = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                cmd = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderMove:
                cmd = SB_SLIDERTRACK;
                break;
            default:
                return;
        }
        scroll(static_cast<USHORT>(s->sliderPosition()), cmd);
        // A click on an arrow or the trough is complete at once, so the end follows directly. A
        // drag ends in the sliderReleased handler, after the final SB_SLIDERPOSITION.
        if (cmd != SB_SLIDERTRACK) scroll(static_cast<USHORT>(s->sliderPosition()), SB_ENDSCROLL);
    });
    QObject::connect(s, &QScrollBar::sliderReleased, [s, scroll] {
        scroll(static_cast<USHORT>(s->sliderPosition()), SB_SLIDERPOSITION);
        scroll(static_cast<USHORT>(s->sliderPosition()), SB_ENDSCROLL);
    });
    return s;
}

}  // namespace

// Control procedures touch their widgets: they run on the GUI thread for any owner.
void registerControlClasses() {
    // Later calls return without registering the classes again.
    static bool done = false;
    if (done) return;
    done = true;
    WinRegisterClass(0, WC_STATIC, guiProc<staticProc>, 0, 4);
    WinRegisterClass(0, WC_BUTTON, guiProc<buttonProc>, 0, 4);
    WinRegisterClass(0, WC_ENTRYFIELD, guiProc<entryProc>, 0, 4);
    WinRegisterClass(0, WC_MLE, guiProc<mleProc>, 0, 4);
    WinRegisterClass(0, WC_LISTBOX, guiProc<listProc>, 0, 4);
    WinRegisterClass(0, WC_COMBOBOX, guiProc<comboProc>, 0, 4);
    WinRegisterClass(0, WC_SPINBUTTON, guiProc<spinProc>, 0, 4);
    WinRegisterClass(0, WC_VALUESET, guiProc<valueSetProc>, 0, 4);
    WinRegisterClass(0, WC_SCROLLBAR, guiProc<scrollProc>, 0, 4);
}

// Makes the widget that fits the window's class and style, or returns null for a class that is not
// a standard control. The widget belongs to parent, which deletes it under Qt's rules.
QWidget* createControlWidget(Window& w, QWidget* parent, PVOID ctlData) {
    const std::string& c = w.cls;
    if (c == WC_STATIC) {
        // Tested first and with a wider mask, since the checks below look at four bits only.
        // SS_AUTOSIZE is taken out so that it cannot hide a group box.
        if ((w.style & 0x7F & ~SS_AUTOSIZE) == SS_GROUPBOX)
            return new QGroupBox(mnemonicToQt(w.text), parent);
        if ((w.style & 0x0F) == SS_FGNDRECT || (w.style & 0x0F) == SS_BKGNDRECT) {
            auto* f = new QFrame(parent);
            f->setFrameShape(QFrame::Box);
            return f;
        }
        if ((w.style & 0x0F) == SS_BITMAP || (w.style & 0x0F) == SS_ICON) {
            auto* l = new QLabel(parent);
            QImage image;
            // Without an image the label stays empty but still exists, so controlSetText can give
            // it a picture later.
            if (staticControlImage(w, &image)) l->setPixmap(QPixmap::fromImage(image));
            return l;
        }
        auto* l = new QLabel(mnemonicToQt(w.text), parent);
        // Centre wins over right, and left is the default. Vertically the text is centred unless
        // DT_BOTTOM stands without DT_VCENTER.
        Qt::Alignment a = (w.style & DT_CENTER)  ? Qt::AlignHCenter
                          : (w.style & DT_RIGHT) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
        a |= (w.style & DT_VCENTER)  ? Qt::AlignVCenter
             : (w.style & DT_BOTTOM) ? Qt::AlignBottom
                                     : Qt::AlignVCenter;
        l->setAlignment(a);
        l->setWordWrap((w.style & DT_WORDBREAK) != 0);
        return l;
    }
    if (c == WC_BUTTON) return makeButton(w, parent);
    if (c == WC_ENTRYFIELD) return makeEntry(w, parent);
    if (c == WC_MLE) return makeMle(w, parent);
    if (c == WC_LISTBOX) return makeList(w, parent);
    if (c == WC_COMBOBOX) return makeCombo(w, parent);
    if (c == WC_SPINBUTTON) return makeSpin(w, parent);
    if (c == WC_VALUESET) return makeValueSet(w, parent, ctlData);
    if (c == WC_SCROLLBAR) return makeScroll(w, parent);
    return nullptr;
}

bool controlSetText(Window& w, const std::string& text) {
    QWidget* q = w.widget;
    if (q == nullptr) return false;
    // Stored first, so staticControlImage() receives w with the new text already in it. Controls
    // without a branch below change nothing but this copy.
    w.text = text;
    QImage image;
    // The bits mean a picture only in a static control, so the result counts only together with a
    // QLabel.
    bool picture = (w.style & 0x0F) == SS_BITMAP || (w.style & 0x0F) == SS_ICON;
    if (auto* l = dynamic_cast<QLabel*>(q); l != nullptr && picture) {
        // A text that yields no image clears the label, so the former picture does not stay.
        if (staticControlImage(w, &image))
            l->setPixmap(QPixmap::fromImage(image));
        else
            l->clear();
    } else if (auto* l = dynamic_cast<QLabel*>(q))
        l->setText(mnemonicToQt(text));
    else if (auto* g = dynamic_cast<QGroupBox*>(q))
        g->setTitle(mnemonicToQt(text));
    else if (auto* b = dynamic_cast<QAbstractButton*>(q))
        b->setText(mnemonicToQt(text));
    else if (auto* e = dynamic_cast<QLineEdit*>(q))
        e->setText(toQt(text));
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(q))
        m->setPlainText(mleText(text));
    else if (auto* cb = dynamic_cast<QComboBox*>(q)) {
        // A drop-down list keeps showing its current entry; only w.text takes the new text.
        if (cb->isEditable()) cb->setEditText(toQt(text));
    } else if (auto* s = dynamic_cast<SpinWidget*>(q))
        s->edit()->setText(toQt(text));
    return true;
}

bool controlQueryText(Window& w, std::string* text) {
    QWidget* q = w.widget;
    if (q == nullptr) return false;
    // Fields the user can edit are read from the widget, because typing does not update w.text.
    // The others answer with the text last set. A multi-line entry gives its line breaks as single
    // line feeds.
    if (auto* e = dynamic_cast<QLineEdit*>(q))
        *text = fromQt(e->text());
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(q))
        *text = fromQt(m->toPlainText());
    else if (auto* cb = dynamic_cast<QComboBox*>(q))
        *text = fromQt(cb->currentText());
    else if (auto* s = dynamic_cast<QSpinBox*>(q))
        *text = fromQt(s->text());
    else
        *text = w.text;
    return true;
}

// Fits a list box to whole rows plus its frame, so no row is cut at the bottom. y is the lower
// edge, so the height lost is added to it. With rows of 16, a frame of 2 and cy 100, (100 - 2) /
// 16 gives 6 rows, cy becomes 98 and y grows by 2. Other controls, and lists with LS_NOADJUSTPOS,
// are left alone.
void adjustControlSize(Window& w, LONG* y, LONG* cy) {
    auto* l = dynamic_cast<ListWidget*>(w.widget.data());
    if (l == nullptr || (w.style & LS_NOADJUSTPOS)) return;
    ListBoxOps ops(l);
    int line = std::max(1, ops.itemHeight());
    int frame = 2 * l->frameWidth();
    if (l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) frame += 0;
    // A height too small for one row gives the frame alone, never a negative number of rows.
    LONG adjusted = frame + std::max<LONG>(0, (*cy - frame) / line) * line;
    *y += *cy - adjusted;  // the top edge stays
    *cy = adjusted;
}

// Carries the window's presentation parameters over to the widget's font and palette. Whatever has
// no usable parameter stays as it is, because the palette starts from the widget's present one.
void applyPresParams(Window& w) {
    QWidget* q = w.widget;
    if (q == nullptr) return;
    // Looks for a colour index first and an RGB value second, so the index wins when both are set.
    // Data shorter than four bytes counts as absent, and a false result leaves the output colour
    // untouched.
    auto colour = [&](ULONG rgbId, ULONG indexId, QColor* out) {
        auto it = w.presParams.find(indexId);
        if (it != w.presParams.end() && it->second.size() >= 4) {
            LONG idx;
            // The parameter is stored as plain bytes, so it is copied into a LONG instead of being
            // read through a cast pointer, which would need alignment.
            std::memcpy(&idx, it->second.data(), 4);
            *out = GpiColorFromIndex(0, idx);
            return true;
        }
        it = w.presParams.find(rgbId);
        if (it != w.presParams.end() && it->second.size() >= 4) {
            LONG rgb;
            std::memcpy(&rgb, it->second.data(), 4);
            *out = QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF));
            return true;
        }
        return false;
    };
    // "10.DejaVu Sans Mono": point size, a dot, the face name.
    if (auto it = w.presParams.find(PP_FONTNAMESIZE); it != w.presParams.end()) {
        std::string spec(it->second.begin(), it->second.end());
        // Cuts the text at its first NUL, so a stored terminator does not become part of the face
        // name.
        spec = spec.c_str();
        std::size_t dot = spec.find('.');
        // In the example above the dot is at 2, so points is 10 and the face name starts at 3.
        // Without a dot points is 0 and the font stays; testing points first also keeps dot + 1
        // from being used with npos.
        int points = dot != std::string::npos ? std::atoi(spec.substr(0, dot).c_str()) : 0;
        if (points > 0 && dot + 1 < spec.size()) {
            QFont font(toQt(spec.substr(dot + 1)), points);
            // When the named face is missing, Qt prefers a fixed-width one in its place.
            font.setStyleHint(QFont::TypeWriter);
            q->setFont(font);
        }
    }
    QPalette pal = q->palette();
    QColor c;
    if (colour(PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &c)) {
        // Three roles are set because labels, entry fields and buttons each take their text colour
        // from a different one.
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
        pal.setColor(QPalette::ButtonText, c);
    }
    if (colour(PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &c)) {
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Base, c);
        // A label does not paint its own background; without this the new Window colour would not
        // show.
        q->setAutoFillBackground(true);
    }
    if (colour(PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, &c))
        pal.setColor(QPalette::HighlightedText, c);
    if (colour(PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, &c))
        pal.setColor(QPalette::Highlight, c);
    q->setPalette(pal);
}

}  // namespace winimpl
