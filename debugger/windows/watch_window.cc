// The watch window: the watched variables with the values of the last stop.
#include <algorithm>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/windows/window_common.h"
#include "platform/window/window.h"

namespace {

// Rebuilds the list from the table, one line per watch: name, TAB, value if there is one, CR LF.
// Refresh is off meanwhile, so the half-built list is not drawn.
void refreshWatches(VellUi& ui) {
    MleView* view = viewOf(ui.watch.view);
    if (!view) return;
    view->setRefresh(false);
    // Taken before the text is removed. The line is kept rather than the position because new
    // values can differ in length.
    LONG caretLine = view->lineOfPosition(-1);
    view->remove(0, view->textLength());
    ui.session->watches->walk([&](WatchEntry& w) {
        // Such an entry stays in the table but gets no line.
        if (w.invalidName) return;
        LONG p = view->textLength();
        view->insert(p, w.name.data(), w.name.size());
        // The name "total" inserted at 0 is marked 0 to 5; the TAB takes position 5, and a value
        // "42" is marked 6 to 8.
        view->mark(p, p + LONG(w.name.size()), ui.session->variableAttribute);
        view->insert(view->textLength(), "\t", 1);
        if (w.value) {
            p = view->textLength();
            view->insert(p, w.value->data(), w.value->size());
            view->mark(p, p + LONG(w.value->size()), ui.session->valueAttribute);
        }
        view->insert(view->textLength(), "\r\n", 2);
    });
    LONG pos = view->positionOfLine(caretLine);
    // The list may have become shorter than the remembered line; the caret then goes to the end.
    if (pos < 0) pos = view->textLength();
    view->setSelection(pos, pos);
    view->showPosition(pos);
    view->setRefresh(true);
}

// --- commands ----------------------------------------------------------------------

void addVariable(VellUi& ui, VellFrame& w) {
    std::string name = askWatchName(w.view);
    if (!name.empty()) commandAddWatch(*ui.session, name);
}

// The entry named exactly as the selection's line up to its first blank, TAB or LF.
void deleteVariable(VellUi& ui, VellFrame& w) {
    MleView* view = viewOf(w.view);
    if (!view) return;
    MleRange sel = view->querySelection();
    std::string line = view->lineText(std::min(sel.begin, sel.end));
    // With no blank, TAB or LF found, the whole line is the name.
    std::string name = line.substr(0, line.find_first_of(" \t\n"));
    std::optional<ULONG> id;
    // Only the id is noted here, and the removal waits until the walk is over, so the table does
    // not change under it. Of several equal names the first one walked is taken.
    ui.session->watches->walk([&](WatchEntry& e) {
        if (!id && e.name == name) id = e.id;
    });
    if (!id) return;
    WatchEntry key;
    key.id = *id;
    ui.session->watches->remove(key);
    // Posted, so the list is rebuilt by watchProc after this command has returned.
    WinPostMsg(w.client, UM_REFRESHWATCH, nullptr, nullptr);
}

void deleteAllVariables(VellUi& ui, VellFrame& w) {
    ui.session->watches->clear();
    WinPostMsg(w.client, UM_REFRESHWATCH, nullptr, nullptr);
}

const Command kCommands[] = {
    {IDM_WAT_ADD, addVariable},
    {IDM_WAT_DELETE, deleteVariable},
    {IDM_WAT_DELETEALL, deleteAllVariables},
    {IDM_WAT_COLORS, colours},
    {IDM_WAT_FONT, font},
    {IDM_WAT_SAVEPOS, savePosition},
    {IDM_WAT_WIN_SOURCE, showSource},
    {IDM_WAT_WIN_CONSOLE, showConsole},
    {IDM_WAT_HELP_INDEX, helpIndex},
    {IDM_WAT_HELP_GENERAL, helpGeneral},
    {IDM_WAT_HELP_USING, helpUsing},
    {IDM_WAT_HELP_KEYS, helpKeys},
    {IDM_WAT_PRODUCT, productInformation},
};

}  // namespace

// No strip is kept below the view, and Close on this window is refused instead of ending the
// program.
const WindowTraits kWatchTraits = {
    &VellUi::watch, SettingsWindow::Watch, IDM_WAT_HELP_KEYS, 0, false,
    kCommands,      std::size(kCommands)};

MRESULT watchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (VellUi* ui = uiOf(hwnd); ui && msg == UM_REFRESHWATCH) {
        refreshWatches(*ui);
        return MRESULT(0);
    }
    return commonClientProc(kWatchTraits, hwnd, msg, mp1, mp2);
}
