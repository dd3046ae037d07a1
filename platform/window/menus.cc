// Menu windows over QMenuBar and QMenu, the menu messages, the system menu,
// accelerator translation and the key filter that runs it.
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

// Result of a search: the menu that directly holds the item and the item's position there. A null
// menu means not found. The index goes stale as soon as that menu's items are inserted or erased.
struct Found {
    Window* menu = nullptr;
    std::size_t index = 0;
};

// Looks through the menu's own items first and then, when deep, through each submenu in order, so
// an id used on two levels resolves to the outer one. A submenu's entry is matched in its parent
// before its contents are searched. Separators are passed over, so one that shares an id with a
// real item cannot hide it.
Found findItem(HWND hwndMenu, USHORT id, bool deep) {
    Window* m = lookup(hwndMenu);
    if (m == nullptr || !m->menu) return {};
    for (std::size_t i = 0; i < m->menu->items.size(); ++i)
        if (m->menu->items[i].id == id && !(m->menu->items[i].style & MIS_SEPARATOR)) return {m, i};
    if (deep)
        for (auto& it : m->menu->items)
            if (it.submenu != 0)
                if (Found f = findItem(it.submenu, id, true); f.menu != nullptr) return f;
    return {};
}

// Names of the dynamic properties through which applyItem hands an item's attributes to
// MenuBarStyle, which sees actions but not MenuItem records.
constexpr const char* kFramed = "tessaroFramed";
constexpr const char* kHilited = "tessaroHilited";

// Draws menu-bar items that are framed (MIA_FRAMED) and highlighted
// (MIA_HILITED): the highlight's colours and a frame of the text's colour.
class MenuBarStyle : public QProxyStyle {
  public:
    // Passes everything to the base style except menu-bar items carrying one of the two
    // properties.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        auto* bar = qobject_cast<const QMenuBar*>(widget);
        auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The style option does not name its action, so the action is found by position, from the
        // centre of the rectangle being drawn.
        QAction* action = element == CE_MenuBarItem && bar && item
                              ? bar->actionAt(option->rect.center())
                              : nullptr;
        bool framed = action && action->property(kFramed).toBool();
        bool hilited = action && action->property(kHilited).toBool();
        // Past this point item cannot be null: either flag needs an action, and an action was
        // looked up only when bar and item were both valid.
        if (!framed && !hilited) return QProxyStyle::drawControl(element, option, painter, widget);
        QStyleOptionMenuItem shown = *item;
        if (hilited) {
            painter->fillRect(option->rect, option->palette.color(QPalette::Highlight));
            // Text and background are each set under two palette roles, for the button and for the
            // window, so the result does not depend on which of them is consulted.
            shown.palette.setColor(QPalette::ButtonText,
                                   option->palette.color(QPalette::HighlightedText));
            shown.palette.setColor(QPalette::WindowText,
                                   option->palette.color(QPalette::HighlightedText));
            shown.palette.setColor(QPalette::Window, option->palette.color(QPalette::Highlight));
            shown.palette.setColor(QPalette::Button, option->palette.color(QPalette::Highlight));
            // Without this the item would still be marked as selected or pressed on top of the
            // highlight painted here.
            shown.state &= ~(State_Selected | State_Sunken);
            // The text is drawn directly and not through the base style, which could paint its own
            // item background over the fill above.
            drawItemText(painter, shown.rect, Qt::AlignCenter | Qt::TextShowMnemonic, shown.palette,
                         shown.state & State_Enabled, shown.text, QPalette::HighlightedText);
        } else {
            QProxyStyle::drawControl(element, &shown, painter, widget);
        }
        if (framed) {
            painter->save();
            painter->setPen(option->palette.color(QPalette::WindowText));
            // A one-pel outline covers one pel more than the rectangle's width and height. For an
            // item 60 by 20 the rectangle is cut to 59 by 19, so the frame stays within the item.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
};

// Carries the record's text and attributes over to its QAction; run it after each change to
// either. Items of a menu without a widget have no action, so their state lives in the record
// alone.
void applyItem(MenuItem& it) {
    if (it.action == nullptr) return;
    QString text = mnemonicToQt(it.text);
    if (!(it.style & MIS_SEPARATOR)) it.action->setText(text);
    it.action->setEnabled(!(it.attr & MIA_DISABLED));
    bool checked = (it.attr & MIA_CHECKED) != 0;
    // An item becomes checkable when first checked and stays so, which lets a later call clear the
    // mark. Items that were never checked remain ordinary ones.
    if (checked || it.action->isCheckable()) {
        it.action->setCheckable(true);
        it.action->setChecked(checked);
    }
    QFont f = it.action->font();
    // Bold type is what marks framed and highlighted items in drop-downs, since MenuBarStyle draws
    // its frame and colours on menu bars only.
    f.setBold((it.attr & (MIA_FRAMED | MIA_HILITED)) != 0);
    it.action->setFont(f);
    it.action->setProperty(kFramed, (it.attr & MIA_FRAMED) != 0);
    it.action->setProperty(kHilited, (it.attr & MIA_HILITED) != 0);
    // Setting a dynamic property causes no repaint by itself, so the widgets showing the action
    // are asked for one.
    for (QObject* o : it.action->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o)) w->update();
}

// Returns nullptr for a menu without a widget, such as the system menu. The caller must have
// checked that m has menu data.
QWidget* menuWidget(Window* m) {
    if (m->menu->bar != nullptr) return m->menu->bar;
    return m->menu->menu;
}

HWND newMenuWindow(HWND parent, HWND frame, USHORT id, bool bar, bool widgetless);

// Builds the item's record and, in a menu with a widget, its QAction, then puts both at the same
// position so that the items vector and the widget's actions stay in step. A submenu is created
// whole first, by recursion.
void insertItem(HWND hwndMenu, const MENUITEMDEF& def, std::size_t pos) {
    Window* m = lookup(hwndMenu);
    if (m == nullptr || !m->menu) return;
    MenuItem it;
    it.id = def.id;
    it.style = def.afStyle;
    it.attr = def.afAttribute;
    it.text = def.text != nullptr ? def.text : "";
    // The owner of a menu window at any level is the frame, so commands from nested menus reach
    // the frame directly and do not climb the parents.
    HWND frame = m->owner;
    QWidget* host = menuWidget(m);
    if (def.afStyle & MIS_SUBMENU) {
        // A submenu of a widgetless menu is made widgetless too, so one tree never mixes the two
        // sorts.
        it.submenu = newMenuWindow(hwndMenu, frame, def.id, false, host == nullptr);
        for (std::size_t i = 0; i < def.submenu.size(); ++i)
            insertItem(it.submenu, def.submenu[i], i);
        // Creating the submenu has added handles and run this function again, so the record is
        // looked up afresh.
        m = lookup(hwndMenu);
        Window* sub = lookup(it.submenu);
        if (sub != nullptr && sub->menu->menu != nullptr) {
            // This action belongs to the QMenu itself, which is why removeItem does not delete it
            // for submenus.
            it.action = sub->menu->menu->menuAction();
            HWND subHandle = it.submenu;
            USHORT subId = def.id;
            // The handler keeps handles and an id rather than pointers, and checks that the frame
            // still exists. WM_INITMENU is dispatched before the menu appears, so the frame's
            // procedure can still change its items.
            QObject::connect(sub->menu->menu, &QMenu::aboutToShow, [frame, subHandle, subId] {
                if (lookup(frame) != nullptr)
                    dispatch(frame, WM_INITMENU, MPFROMSHORT(subId), MPFROMHWND(subHandle));
            });
        }
    } else if (host != nullptr) {
        it.action = new QAction(host);
        if (def.afStyle & MIS_SEPARATOR) {
            it.action->setSeparator(true);
        } else {
            USHORT id = def.id;
            USHORT style = def.afStyle;
            // The command is posted, not sent, so the menu's own event handling finishes before
            // the frame acts on it. If an item has both styles, MIS_HELP wins over MIS_SYSCOMMAND.
            QObject::connect(it.action, &QAction::triggered, [frame, id, style] {
                ULONG msg = (style & MIS_HELP)         ? WM_HELP
                            : (style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                                                       : WM_COMMAND;
                WinPostMsg(frame, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
            });
        }
    }
    // A position beyond the end means append: before is then null, and QWidget::insertAction adds
    // at the end.
    pos = std::min(pos, m->menu->items.size());
    if (host != nullptr && it.action != nullptr) {
        QAction* before = pos < m->menu->items.size() ? m->menu->items[pos].action : nullptr;
        host->insertAction(before, it.action);
    }
    // Must come before the record is moved into the vector, after which it no longer holds the
    // text.
    applyItem(it);
    m->menu->items.insert(m->menu->items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(it));
}

// Makes an empty menu window in one of three forms: menu bar, drop-down, or a bare record when
// widgetless is set, in which case bar is ignored. The parent is the frame or the enclosing menu,
// while the owner stays the frame.
HWND newMenuWindow(HWND parent, HWND frame, USHORT id, bool bar, bool widgetless) {
    auto rec = std::make_unique<Window>();
    rec->kind = Kind::Menu;
    rec->cls = WC_MENU;
    // The wrapper moves a call from another thread to the GUI thread, because menuProc changes Qt
    // actions.
    rec->proc = guiProc<menuProc>;
    rec->words.assign(1, 0);
    rec->id = id;
    rec->parent = parent;
    rec->owner = frame;
    // When the GUI thread makes the menu on behalf of another thread, this is that thread's queue,
    // so the menu belongs to the thread that asked for it.
    rec->queue = currentQueue(true);
    rec->menu = std::make_unique<MenuData>();
    if (!widgetless) {
        if (bar) {
            rec->menu->bar = new QMenuBar;
            auto* style = new MenuBarStyle;
            // QWidget::setStyle does not take ownership; as a child of the bar the style is
            // deleted with it.
            style->setParent(rec->menu->bar);
            rec->menu->bar->setStyle(style);
            rec->widget = rec->menu->bar;
        } else {
            rec->menu->menu = new QMenu;
            rec->widget = rec->menu->menu;
        }
    }
    // Taken now because the record is moved away on the next line, while the widget can be tied to
    // its handle only once that handle exists.
    QWidget* widget = rec->widget;
    HWND h = allocate(std::move(rec));
    setHandleOfWidget(widget, h);
    if (Window* p = lookup(parent)) p->children.push_back(h);
    return h;
}

// The item leaves the vector before anything is destroyed, so f is no longer needed when the
// submenu's windows go. The submenu's widget is scheduled for deletion while its record can still
// be reached, and the deletion waits for the event loop in case that menu is handling an event
// now.
void removeItem(Found f) {
    MenuItem it = std::move(f.menu->menu->items[f.index]);
    f.menu->menu->items.erase(f.menu->menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    if (it.submenu != 0) {
        if (Window* sub = lookup(it.submenu); sub != nullptr && sub->widget)
            sub->widget->deleteLater();
        WinDestroyWindow(it.submenu);
    } else if (it.action != nullptr) {
        // Deleting a QAction also takes it off the widgets showing it.
        delete it.action;
    }
}

}  // namespace

// The frame is passed as both parent and owner. Submenus in the template are built by insertItem.
HWND buildMenu(HWND hwndFrame, const std::vector<MENUITEMDEF>& items, bool bar, USHORT id) {
    HWND h = newMenuWindow(hwndFrame, hwndFrame, id, bar, false);
    for (std::size_t i = 0; i < items.size(); ++i) insertItem(h, items[i], i);
    return h;
}

// The menu gets no Qt widget: its items are plain records that the menu messages can query and
// change, without anything being drawn or triggered.
HWND buildSystemMenu(HWND hwndFrame) {
    HWND h = newMenuWindow(hwndFrame, hwndFrame, FID_SYSMENU, false, true);
    const MENUITEMDEF items[] = {
        {SC_RESTORE, "~Restore", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_MOVE, "~Move", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_SIZE, "~Size", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_MINIMIZE, "Mi~nimize", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_MAXIMIZE, "Ma~ximize", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_HIDE, "~Hide", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_CLOSE, "~Close\tAlt+F4", MIS_TEXT | MIS_SYSCOMMAND},
        {SC_TASKMANAGER, "~Window list", MIS_TEXT | MIS_SYSCOMMAND},
    };
    std::size_t i = 0;
    for (const auto& it : items) insertItem(h, it, i++);
    return h;
}

// Attributes are unsigned 16-bit values, so -1 cannot be confused with one, and an existing item
// without attributes gives 0.
int menuItemAttr(HWND hwndMenu, USHORT id) {
    Found f = findItem(hwndMenu, id, true);
    return f.menu != nullptr ? f.menu->menu->items[f.index].attr : -1;
}

// Answers the menu messages from the item records and lets applyItem bring the QActions up to date
// after a change. A null result stands for failure, for an item not found and for messages not
// handled here.
MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* m = lookup(hwnd);
    if (m == nullptr || !m->menu) return nullptr;
    // This reading of mp1 does not suit every message: MM_INSERTITEM passes a pointer there,
    // MM_ITEMIDFROMPOSITION a position, and MM_QUERYITEMTEXT the buffer size in the second half.
    // Those cases ignore id or deep accordingly.
    USHORT id = SHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
        // A missing item and one with none of the asked bits both answer 0; menuItemAttr tells
        // them apart.
        case MM_QUERYITEMATTR: {
            Found f = findItem(hwnd, id, deep);
            return f.menu != nullptr
                       ? MRFROMSHORT(f.menu->menu->items[f.index].attr & SHORT1FROMMP(mp2))
                       : nullptr;
        }
        case MM_SETITEMATTR: {
            Found f = findItem(hwnd, id, deep);
            if (f.menu == nullptr) return nullptr;
            MenuItem& it = f.menu->menu->items[f.index];
            USHORT mask = SHORT1FROMMP(mp2);
            // Only bits in the mask change. With attributes 0110, mask 0010 and value 0000 the
            // result is 0100; value bits outside the mask have no effect.
            it.attr = static_cast<USHORT>((it.attr & ~mask) | (SHORT2FROMMP(mp2) & mask));
            applyItem(it);
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEMTEXT: {
            // The text messages search submenus regardless, as their mp1 carries no flag for it.
            Found f = findItem(hwnd, id, true);
            if (f.menu == nullptr) return nullptr;
            MenuItem& it = f.menu->menu->items[f.index];
            it.text = mp2 != nullptr ? static_cast<const char*>(mp2) : "";
            applyItem(it);
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMTEXT: {
            Found f = findItem(hwnd, id, true);
            if (f.menu == nullptr) return nullptr;
            return MRFROMLONG(copyOut(f.menu->menu->items[f.index].text, SHORT2FROMMP(mp1),
                                      static_cast<char*>(mp2)));
        }
        case MM_QUERYITEMTEXTLENGTH: {
            Found f = findItem(hwnd, id, true);
            return f.menu != nullptr ? MRFROMLONG(f.menu->menu->items[f.index].text.size())
                                     : nullptr;
        }
        // The position reported counts within the menu that holds the item, which after a deep
        // search may be a submenu of hwnd.
        case MM_QUERYITEM: {
            Found f = findItem(hwnd, id, deep);
            auto* out = static_cast<MENUITEM*>(mp2);
            if (f.menu == nullptr || out == nullptr) return nullptr;
            const MenuItem& it = f.menu->menu->items[f.index];
            *out = MENUITEM{static_cast<SHORT>(f.index), it.style, it.attr, it.id, it.submenu, 0};
            return MRFROMLONG(TRUE);
        }
        case MM_INSERTITEM: {
            auto* mi = static_cast<const MENUITEM*>(mp1);
            if (mi == nullptr) return MRFROMSHORT(MIT_ERROR);
            MENUITEMDEF def{mi->id, static_cast<const char*>(mp2), mi->afStyle, mi->afAttribute};
            def.afStyle &= static_cast<USHORT>(
                ~MIS_SUBMENU);  // a submenu comes as a window: not supported here
            // A negative position means the end. The limit is applied here as well as in
            // insertItem so that the answer is the place really used: position 9 in a menu of five
            // items gives 5.
            std::size_t pos =
                mi->iPosition < 0 ? m->menu->items.size() : static_cast<std::size_t>(mi->iPosition);
            pos = std::min(pos, m->menu->items.size());
            insertItem(hwnd, def, pos);
            return MRFROMSHORT(pos);
        }
        // Both messages do the same: a submenu is destroyed along with its item, not detached for
        // further use.
        case MM_DELETEITEM:
        case MM_REMOVEITEM: {
            Found f = findItem(hwnd, id, deep);
            if (f.menu != nullptr) removeItem(f);
            // Looked up again because the removal may have destroyed windows. The count is that of
            // hwnd itself, even when the item sat in a submenu.
            m = lookup(hwnd);
            return MRFROMSHORT(m != nullptr ? m->menu->items.size() : 0);
        }
        case MM_QUERYITEMCOUNT:
            return MRFROMSHORT(m->menu->items.size());
        case MM_ITEMPOSITIONFROMID: {
            // Not deep, since a position inside a submenu would mean nothing to a caller asking
            // about this menu.
            Found f = findItem(hwnd, id, false);
            return MRFROMSHORT(f.menu != nullptr ? static_cast<SHORT>(f.index) : MIT_NONE);
        }
        case MM_ITEMIDFROMPOSITION: {
            SHORT pos = static_cast<SHORT>(SHORT1FROMMP(mp1));
            // The sign is tested before the cast, which would turn a negative position into a huge
            // unsigned one.
            if (pos < 0 || static_cast<std::size_t>(pos) >= m->menu->items.size())
                return MRFROMSHORT(MIT_ERROR);
            return MRFROMSHORT(m->menu->items[pos].id);
        }
        case MM_ISITEMVALID: {
            Found f = findItem(hwnd, id, deep);
            return MRFROMLONG(f.menu != nullptr &&
                              !(f.menu->menu->items[f.index].attr & MIA_DISABLED));
        }
        default:
            return nullptr;
    }
}

// Takes the first table entry that matches, so earlier entries win. The WM_CHAR fields are
// unpacked just as KeyFilter packs them: flags, repeat and scan code in mp1, character and virtual
// key in mp2.
bool translateAccel(HWND hwndFrame, HACCEL haccel, QMSG* pqmsg) {
    std::vector<ACCEL> table;
    if (pqmsg == nullptr || pqmsg->msg != WM_CHAR || !accelTable(haccel, &table)) return false;
    USHORT fs = SHORT1FROMMP(pqmsg->mp1);
    UCHAR scan = CHAR4FROMMP(pqmsg->mp1);
    UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(pqmsg->mp2));
    USHORT vk = SHORT2FROMMP(pqmsg->mp2);
    if (fs & KC_KEYUP) return false;
    const USHORT mods =
        fs & (KC_SHIFT | KC_CTRL | KC_ALT);  // same bits as AF_SHIFT, AF_CONTROL, AF_ALT
    // Virtual-key and scan-code entries need exactly the same modifiers: one for Ctrl+F5 ignores
    // Ctrl+Shift+F5. A character entry leaves Shift out, so one for Ctrl and 'a' also takes
    // Ctrl+Shift+A. An entry with none of the three kind flags matches nothing.
    for (const ACCEL& a : table) {
        USHORT want = a.fs & (AF_SHIFT | AF_CONTROL | AF_ALT);
        bool match = false;
        if (a.fs & AF_VIRTUALKEY) {
            match = (fs & KC_VIRTUALKEY) && vk != 0 && a.key == vk && want == mods;
        } else if (a.fs & AF_SCANCODE) {
            match = (fs & KC_SCANCODE) && scan != 0 && a.key == scan && want == mods;
        } else if (a.fs & AF_CHAR) {
            // Shift only selects the character's case: compare without it.
            match = (fs & KC_CHAR) && ch != 0 && std::toupper(a.key & 0xFF) == std::toupper(ch) &&
                    (want & ~AF_SHIFT) == (mods & ~KC_SHIFT);
        }
        if (!match) continue;
        ULONG msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND
                    : (a.fs & AF_HELP)     ? WM_HELP
                                           : WM_COMMAND;
        if (msg == WM_COMMAND) {
            // A command whose menu item is disabled is not given.
            Window* w = lookup(hwndFrame);
            // -1 means that no menu item carries the command, or that there is no menu bar; such a
            // command is given as usual.
            int attr = w != nullptr && w->menuBar != 0 ? menuItemAttr(w->menuBar, a.cmd) : -1;
            // The function still returns true for WM_NULL, so the key is used up and does not
            // reach the focused window as a character.
            if (attr >= 0 && (attr & MIA_DISABLED)) msg = WM_NULL;
        }
        *pqmsg = QMSG{hwndFrame,
                      msg,
                      MPFROMSHORT(a.cmd),
                      MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE),
                      pqmsg->time,
                      pqmsg->ptl,
                      0};
        return true;
    }
    return false;
}

namespace {

// May name a window destroyed since, so read it through lastFocusLost, which checks the handle.
HWND gLastFocusLost = 0;

// Sees the events of the application's objects before they do. An accelerator passes through
// twice: first as a ShortcutOverride, which is claimed so that Qt does not use the key as a
// shortcut, then as the KeyPress that really gives the command.
class KeyFilter : public QObject {
    // A key that is one of the frame's accelerators is no shortcut (a menu
    // bar's mnemonic): accepting the override lets the key press come, which
    // the frame then translates.
    static bool acceleratorFirst(QObject* watched, QEvent* e) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        HWND top = handleOfWidget(widget->window());
        Window* t = lookup(top);
        if (t == nullptr || t->kind != Kind::Frame || t->accel == 0) return false;
        KeyInfo k = translateKey(*static_cast<QKeyEvent*>(e), false);
        // A trial message: only whether an entry matches counts here, and the rewritten copy is
        // thrown away. Nothing is posted until the key press follows.
        QMSG q{top,    WM_CHAR, MPFROMSH2CH(k.fs, k.repeat, k.scan), MPFROM2SHORT(k.ch, k.vk), 0,
               {0, 0}, 0};
        if (!translateAccel(top, t->accel, &q)) return false;
        e->accept();
        return true;
    }

  public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {  // style objects see focus events too: keep ours only
            if (HWND h = handleOfWidget(watched)) gLastFocusLost = h;
        }
        if (e->type() == QEvent::ShortcutOverride) return acceleratorFirst(watched, e);
        if (e->type() != QEvent::KeyPress) return false;
        // Key events also pass through objects that are not widgets, such as Qt's native window
        // objects; these are left alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key no widget took is offered to the parents too: translate it once.
        if (widget == nullptr || !firstKeyOffer()) return false;
        HWND top = handleOfWidget(widget->window());
        if (top == 0) return false;
        Window* t = lookup(top);
        if (t == nullptr) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        KeyInfo k = translateKey(*ke, false);
        HWND focus = handleOfWidget(widget);  // the window the key goes to
        if (t->kind == Kind::Frame) {
            // The frame translates the key (accelerators, F1), or its subclass takes it first.
            QMSG q{focus != 0 ? focus : top,
                   WM_CHAR,
                   MPFROMSH2CH(k.fs, k.repeat, k.scan),
                   MPFROM2SHORT(k.ch, k.vk),
                   tickCount(),
                   {0, 0},
                   0};
            // The frame's procedure rewrites q in place. A null answer means the key is no
            // accelerator, so the event goes on to the widget as normal input.
            if (dispatch(top, WM_TRANSLATEACCEL, &q, nullptr) == nullptr) return false;
            // WM_NULL stands for a disabled command: nothing is posted, yet the key is still
            // consumed.
            if (q.msg != WM_NULL) WinPostMsg(q.hwnd, q.msg, q.mp1, q.mp2);
            return true;
        }
        // Reached for top-levels that are not frames, such as dialogs; only F1 without modifiers
        // asks for help. The item id is 0 when the top-level itself has the focus.
        if (k.vk == VK_F1 && (k.fs & (KC_SHIFT | KC_CTRL | KC_ALT)) == 0) {
            Window* f = lookup(focus);
            if (helpRequest(top, f != nullptr && focus != top ? f->id : 0)) return true;
        }
        return false;
    }
};

}  // namespace

HWND lastFocusLost() {
    return lookup(gLastFocusLost) != nullptr ? gLastFocusLost : 0;
}

// Needs the QApplication to exist. Each call adds another filter, and installing one does not make
// the application its owner.
void installKeyFilter() {
    qApp->installEventFilter(new KeyFilter);
}

}  // namespace winimpl

using namespace winimpl;

// Replaces the frame's menu bar. The template is fetched before the old bar is touched, so an
// unknown id returns 0 and leaves the frame as it was.
HWND WinLoadMenu(HWND hwndFrame, HMODULE_W hmod, ULONG idMenu) {
    if (awayFromGui(hwndFrame))
        return onGui<HWND>(0, [&] { return WinLoadMenu(hwndFrame, hmod, idMenu); });
    Window* w = lookup(hwndFrame);
    std::vector<MENUITEMDEF> items;
    if (w == nullptr || w->kind != Kind::Frame || !findMenuTemplate(hmod, idMenu, &items)) return 0;
    if (w->menuBar != 0) {
        if (Window* old = lookup(w->menuBar); old != nullptr && old->widget)
            old->widget->deleteLater();
        WinDestroyWindow(w->menuBar);
    }
    HWND bar = buildMenu(hwndFrame, items, true, FID_MENU);
    // The old menu's windows have been destroyed and new ones made since w was read, so it is
    // looked up again.
    w = lookup(hwndFrame);
    w->menuBar = bar;
    // The bar takes the top row of the frame's grid across two columns. The cast is unchecked, so
    // a frame's layout has to be a QGridLayout.
    if (Window* m = lookup(bar); m != nullptr && m->menu->bar != nullptr)
        if (auto* grid = w->widget->layout())
            static_cast<QGridLayout*>(grid)->addWidget(m->menu->bar, 0, 0, 1, 2);
    return bar;
}

BOOL WinTranslateAccel(HAB, HWND hwndFrame, HACCEL haccel, PQMSG pqmsg) {
    if (awayFromGui(hwndFrame))
        return onGui(FALSE, [&] { return WinTranslateAccel(0, hwndFrame, haccel, pqmsg); });
    // A zero handle selects the table set on the frame itself.
    if (haccel == 0) {
        Window* w = lookup(hwndFrame);
        if (w == nullptr) return FALSE;
        haccel = w->accel;
    }
    return translateAccel(hwndFrame, haccel, pqmsg) ? TRUE : FALSE;
}

// TRUE in the first pair asks for a search through submenus; the second pair is the mask and the
// new value. The result is FALSE when the item does not exist.
BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck) {
    return WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                      MPFROM2SHORT(MIA_CHECKED, fCheck ? MIA_CHECKED : 0)) != nullptr;
}

// The attribute means disabled, so the value is the reverse of fEnable.
BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable) {
    return WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                      MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED)) != nullptr;
}

BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id) {
    return WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                      MPFROMSHORT(MIA_CHECKED)) != nullptr;
}

BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id) {
    if (awayFromGui(hwndMenu))
        return onGui(FALSE, [&] { return WinIsMenuItemEnabled(hwndMenu, id); });
    // Needed because the query below answers null both for an enabled item and for a missing one.
    // It reads the menu's record directly, which is why this function, unlike its neighbours,
    // first moves to the GUI thread.
    if (menuItemAttr(hwndMenu, id) < 0) return FALSE;
    return WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                      MPFROMSHORT(MIA_DISABLED)) == nullptr;
}

// A null text empties the item's label.
BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ text) {
    return WinSendMsg(hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(id), MPFROMP(text)) != nullptr;
}
