// The help manager: help instances over our HTML help files, shown in a
// help window; contextual help from the help table; the help messages.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextBrowser>

#include <cstdlib>

#include "platform/window/helpfile.h"
#include "platform/window/internal.h"
#include "platform/window/testing.h"

namespace winimpl {
namespace {

// Help instances are windows of kind Help whose extension data holds the parsed panels, the help
// table and a text browser created on first use. Requests come in as messages to helpProc or
// through helpRequest, which finds the instance along the owner and parent chain and the panel
// through the help table. Pages are put on screen by show, and a missing panel is reported to the
// active frame's client, or to the frame itself. An instance must be created and then associated
// with a window before the chain search can find it.
constexpr ULONG kUsingHelpPanel = 0xFFFE;
// Like the constant above, this marks a page composed here instead of read from the help file;
// show records it as the current panel.
constexpr ULONG kIndexPanel = 0xFFFF;

const char* kUsingHelpHtml =
    "<h1>Using help</h1><p>Press F1 in a window or on a control for help about it. "
    "The Help menu offers the help index, general help for the window and the keys of the "
    "program.</p>"
    "<p>In the help window, follow a link to read a related panel; close the window when you are "
    "done.</p>";

// The panels are owned copies, but table is the caller's pointer, so the help table must outlive
// the instance. The QPointer turns null when the browser is deleted, and show then builds a new
// one.
struct HelpData {
    std::vector<HelpPanel> panels;
    PHELPTABLE table = nullptr;
    std::string title;
    HWND active = 0;      // the active frame the instance answers for
    HWND associated = 0;  // the last frame associated
    QPointer<QTextBrowser> view;
    ULONG current = 0;
};

// The kind check is what makes the cast valid, because ext is untyped here. Callers take null to
// mean that the handle is not a help instance.
HelpData* dataOf(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (w == nullptr || w->kind != Kind::Help) return nullptr;
    return static_cast<HelpData*>(w->ext.get());
}

HWND clientOrSelf(HWND frame) {
    Window* f = lookup(frame);
    return f != nullptr && f->client != 0 ? f->client : frame;
}

// An active handle that no longer resolves falls back to the last associated frame. The result can
// be 0 when neither was set.
HWND activeFrame(HelpData& d) {
    return lookup(d.active) != nullptr ? d.active : d.associated;
}

void report(HelpData& d, ULONG code) {
    HWND f = activeFrame(d);
    if (f != 0) WinSendMsg(clientOrSelf(f), HM_ERROR, MPFROMLONG(code), nullptr);
}

void show(HWND hwndHelp, HelpData& d, ULONG panel, const QString& html) {
    // The browser is built once and reused. With WA_DeleteOnClose off, closing it only hides it.
    if (!d.view) {
        d.view = new QTextBrowser;
        d.view->setAttribute(Qt::WA_DeleteOnClose, false);
        // Keeps the browser from navigating by itself, so that links reach the handler below.
        d.view->setOpenLinks(false);
        d.view->resize(520, 420);
        // The handler captures the handle and not the HelpData, so a click goes through helpProc
        // and looks the data up again. A link to #panel-12 leaves "12" after the six characters of
        // the prefix and asks for panel 12; links of another form do nothing.
        QObject::connect(d.view, &QTextBrowser::anchorClicked, [hwndHelp](const QUrl& url) {
            QString frag = url.fragment().isEmpty() ? url.toString() : url.fragment();
            frag.remove(QLatin1String("#"));
            if (frag.startsWith(QLatin1String("panel-")))
                WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(frag.mid(6).toUShort()),
                           MPFROMSHORT(HM_RESOURCEID));
        });
    }
    d.view->setWindowTitle(QString::fromUtf8(d.title.c_str()));
    d.view->setHtml(html);
    d.view->show();
    d.view->raise();
    d.current = panel;
}

bool display(HWND hwndHelp, HelpData& d, ULONG panel) {
    for (const HelpPanel& p : d.panels)
        if (p.id == panel) {
            show(hwndHelp, d, panel, QString::fromUtf8(p.html.c_str()));
            return true;
        }
    // A miss leaves the browser and the current panel as they were.
    report(d, HMERR_PANEL_NOT_FOUND);
    return false;
}

const HELPTABLE* tableEntry(HelpData& d, USHORT idWindow) {
    // Id 0 ends the table, so a window whose id is 0 cannot have an entry.
    for (const HELPTABLE* t = d.table; t != nullptr && t->idAppWindow != 0; ++t)
        if (t->idAppWindow == idWindow) return t;
    return nullptr;
}

bool extendedHelp(HWND hwndHelp, HelpData& d) {
    HWND frame = activeFrame(d);
    Window* f = lookup(frame);
    const HELPTABLE* t = f != nullptr ? tableEntry(d, f->id) : nullptr;
    // No entry, or an entry with panel 0, lets the program respond through HM_EXT_HELP_UNDEFINED.
    // A panel that is named but absent from the file takes the other path and ends in HM_ERROR
    // from display.
    if (t == nullptr || t->idExtPanel == 0) {
        if (frame != 0) WinSendMsg(clientOrSelf(frame), HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
        return false;
    }
    return display(hwndHelp, d, t->idExtPanel);
}

MRESULT helpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HelpData* d = dataOf(hwnd);
    if (d == nullptr) return nullptr;
    switch (msg) {
        case HM_SET_ACTIVE_WINDOW:
            d->active = HWNDFROMMP(mp1);
            return MRFROMLONG(TRUE);
        case HM_DISPLAY_HELP:
            if (mp1 == nullptr) {
                show(hwnd, *d, kUsingHelpPanel, QString::fromUtf8(kUsingHelpHtml));
                return nullptr;
            }
            return display(hwnd, *d, SHORT1FROMMP(mp1)) ? nullptr
                                                        : MRFROMLONG(HMERR_PANEL_NOT_FOUND);
        case HM_EXT_HELP:
            return extendedHelp(hwnd, *d) ? nullptr : MRFROMLONG(HMERR_PANEL_NOT_FOUND);
        case HM_HELP_INDEX:
        case HM_HELP_CONTENTS: {
            QString html = QStringLiteral("<h1>Help index</h1><ul>");
            std::vector<const HelpPanel*> sorted;
            // Panels without a title have no text to link and are left out. Sorting pointers
            // leaves the panels themselves in file order.
            for (const HelpPanel& p : d->panels)
                if (!p.title.empty()) sorted.push_back(&p);
            std::sort(sorted.begin(), sorted.end(),
                      [](auto* a, auto* b) { return a->title < b->title; });
            // The href must keep the panel- form that the link handler in show recognises. The
            // title is plain text, so it is escaped before it goes into the HTML.
            for (const HelpPanel* p : sorted)
                html += QStringLiteral("<li><a href=\"#panel-%1\">%2</a></li>")
                            .arg(p->id)
                            .arg(QString::fromUtf8(p->title.c_str()).toHtmlEscaped());
            html += QStringLiteral("</ul>");
            show(hwnd, *d, kIndexPanel, html);
            return nullptr;
        }
        case HM_KEYS_HELP: {
            HWND f = activeFrame(*d);
            // The program answers with a panel id in the low 16 bits. An answer of 0 counts as no
            // keys help, just as having no frame to ask does.
            ULONG panel = f != 0 ? SHORT1FROMMR(WinSendMsg(clientOrSelf(f), HM_QUERY_KEYS_HELP,
                                                           nullptr, nullptr))
                                 : 0;
            if (panel == 0) {
                report(*d, HMERR_PANEL_NOT_FOUND);
                return MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            }
            return display(hwnd, *d, panel) ? nullptr : MRFROMLONG(HMERR_PANEL_NOT_FOUND);
        }
        case HM_DISMISS_WINDOW:
            if (d->view) d->view->hide();
            d->current = 0;
            return MRFROMLONG(TRUE);
        case HM_SET_HELP_WINDOW_TITLE:
            d->title = mp1 != nullptr ? toQt(static_cast<const char*>(mp1)).toStdString() : "";
            if (d->view) d->view->setWindowTitle(QString::fromUtf8(d->title.c_str()));
            return MRFROMLONG(TRUE);
        default:
            (void)mp2;
            return nullptr;
    }
}

// A name with a slash, after backslashes are converted, is used only as given. A bare name is
// looked up directory by directory, and the first match wins, so TESSARO_HELP_PATH overrides the
// other places.
QString findHelpFile(const char* name) {
    QString n = QString::fromLocal8Bit(name);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.contains(QLatin1Char('/'))) return QFile::exists(n) ? n : QString();
    QStringList dirs;
    if (const char* env = std::getenv("TESSARO_HELP_PATH"))
        dirs += QString::fromLocal8Bit(env).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QString app = QCoreApplication::applicationDirPath();
    dirs << app << app + QStringLiteral("/help") << QDir::currentPath()
         << app + QStringLiteral("/../share/tessaro");  // an installed program's data
    for (const QString& dir : dirs) {
        QDir d(dir);
        // Listing the directory and comparing without case finds guide.hlp for GUIDE.HLP on a
        // case-sensitive file system too.
        for (const QString& entry : d.entryList(QDir::Files))
            if (entry.compare(n, Qt::CaseInsensitive) == 0) return d.filePath(entry);
    }
    return {};
}

// Climbs from the window, preferring the owner to the parent, until a window names a live
// instance. The limit of 32 steps ends the walk if the links form a cycle.
HWND instanceFor(HWND hwnd) {
    for (int guard = 0; guard < 32 && hwnd != 0; ++guard) {
        Window* w = lookup(hwnd);
        if (w == nullptr) return 0;
        if (w->helpInstance != 0 && lookup(w->helpInstance) != nullptr) return w->helpInstance;
        HWND next = w->owner != 0 ? w->owner : w->parent;
        if (next == HWND_DESKTOP || next == HWND_OBJECT) return 0;
        hwnd = next;
    }
    return 0;
}

}  // namespace

// Tries the item's own panel first, then the program, then extended help. False means only that
// there is no instance or no such window; true does not promise that a panel was shown.
bool helpRequest(HWND hwndTop, USHORT idItem) {
    HWND inst = instanceFor(hwndTop);
    HelpData* d = dataOf(inst);
    Window* top = lookup(hwndTop);
    if (d == nullptr || top == nullptr) return false;
    const HELPTABLE* entry = tableEntry(*d, top->id);
    // A dialog without its own table entry borrows the entry of the frame that owns it.
    if (entry == nullptr && top->kind == Kind::Dialog) {
        HWND frame = topLevelOf(top->owner);
        if (Window* f = lookup(frame)) entry = tableEntry(*d, f->id);
    }
    if (entry != nullptr && idItem != 0)
        for (const HELPSUBTABLE_ENTRY* s = entry->phstHelpSubTable;
             s != nullptr && s->idControl != 0; ++s)
            if (s->idControl == idItem) {
                display(inst, *d, s->idPanel);
                return true;
            }
    HWND frame = top->kind == Kind::Frame ? hwndTop : topLevelOf(top->owner);
    // The program is asked before general help appears; a non-null reply means it has dealt with
    // the request.
    if (frame != 0 && WinSendMsg(clientOrSelf(frame), HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(1),
                                 MPFROM2SHORT(top->id, idItem)) != nullptr)
        return true;
    // The entry found above comes first, since extendedHelp looks only at the active frame's id.
    if (entry != nullptr && entry->idExtPanel != 0)
        display(inst, *d, entry->idExtPanel);
    else
        extendedHelp(inst, *d);
    return true;
}

}  // namespace winimpl

using namespace winimpl;

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinit) {
    if (phinit == nullptr) return 0;
    if (awayFromGui()) return onGui<HWND>(0, [&] { return WinCreateHelpInstance(hab, phinit); });
    // Cleared first, so that a nonzero code after the call belongs to this attempt. A null phinit
    // returns earlier, with nowhere to put a code.
    phinit->ulReturnCode = 0;
    if (!isGuiThread() || phinit->pszHelpLibraryName == nullptr) {
        phinit->ulReturnCode = HMERR_OPEN_LIB_FILE;
        return 0;
    }
    QString path = findHelpFile(phinit->pszHelpLibraryName);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        phinit->ulReturnCode = HMERR_OPEN_LIB_FILE;
        return 0;
    }
    QByteArray bytes = file.readAll();
    auto data = std::make_shared<HelpData>();
    // The view points into bytes, which goes away on return; the parser copies titles and content
    // into strings, so the panels stay valid.
    data->panels = HelpParsePanels(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    data->table = phinit->phtHelpTable;
    data->title = toQt(phinit->pszHelpWindowTitle != nullptr ? phinit->pszHelpWindowTitle : "Help")
                      .toStdString();
    auto rec = std::make_unique<Window>();
    rec->kind = Kind::Help;
    rec->cls = "#HelpInstance";
    rec->proc = guiProc<helpProc>;
    rec->words.assign(1, 0);
    rec->parent = HWND_OBJECT;
    rec->queue = currentQueue(true);
    rec->ext = data;
    return allocate(std::move(rec));
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
    if (awayFromGui())
        return onGui(FALSE, [&] { return WinDestroyHelpInstance(hwndHelpInstance); });
    HelpData* d = dataOf(hwndHelpInstance);
    if (d == nullptr) return FALSE;
    // Deletion is deferred to the event loop, which matters when the call comes from within one of
    // the browser's own signals.
    if (d->view) d->view->deleteLater();
    // Windows still naming this instance are cleared before the handle is released, so none keeps
    // a dead handle.
    for (HWND h : allWindows())
        if (Window* w = lookup(h); w != nullptr && w->helpInstance == hwndHelpInstance)
            w->helpInstance = 0;
    release(hwndHelpInstance);
    return TRUE;
}

BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    if (awayFromGui())
        return onGui(FALSE, [&] { return WinAssociateHelpInstance(hwndHelpInstance, hwndApp); });
    Window* w = lookup(hwndApp);
    if (w == nullptr) return FALSE;
    // Handle 0 detaches the window. An invalid nonzero handle fails and leaves the existing
    // association alone.
    if (hwndHelpInstance == 0) {
        w->helpInstance = 0;
        return TRUE;
    }
    HelpData* d = dataOf(hwndHelpInstance);
    if (d == nullptr) return FALSE;
    w->helpInstance = hwndHelpInstance;
    d->associated = hwndApp;
    return TRUE;
}

HWND WinQueryHelpInstance(HWND hwndApp) {
    if (awayFromGui()) return onGui<HWND>(0, [&] { return WinQueryHelpInstance(hwndApp); });
    return instanceFor(hwndApp);
}

ULONG WinTestQueryHelpPanel(HWND hwndHelp) {
    if (awayFromGui()) return onGui<ULONG>(0, [&] { return WinTestQueryHelpPanel(hwndHelp); });
    HelpData* d = dataOf(hwndHelp);
    // The current id survives when the user closes the browser, so visibility is checked too and a
    // hidden browser reads as 0.
    return d != nullptr && d->view && d->view->isVisible() ? d->current : 0;
}
