// The source window: the macro's text, breakpoint marks, the current line, the
// status strip and the commands that run the macro.
#include <algorithm>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/windows/window_common.h"
#include "platform/editctl/mlec_class.h"
#include "platform/window/constants.h"
#include "platform/window/window.h"

namespace {

// Toggles by line number, which is the key in the breakpoint table. An existing entry gives up its
// mark and is removed; otherwise the line is marked and the mark handle is kept in the new entry
// so that the next toggle can undo it.
void toggleBreakpoint(VellUi& ui, LONG line) {
    MleView* view = viewOf(ui.source.view);
    if (!view || line <= 0) return;
    BreakpointEntry key{line, 0};
    if (BreakpointEntry* found = ui.session->breakpoints->find(key)) {
        // The mark is read through found, so this has to come before the entry is removed.
        view->unmark(found->mark);
        ui.session->breakpoints->remove(key);
        return;
    }
    // A line the view cannot place ends here, before anything is marked or stored.
    LONG pos = view->positionOfLine(line);
    if (pos < 0) return;
    MleRange r = view->lineRange(pos);
    key.mark = view->mark(r.begin, r.end, ui.session->breakpointAttribute);
    ui.session->breakpoints->insert(key);
}

void showLine(VellUi& ui, LONG line) {
    MleView* view = viewOf(ui.source.view);
    if (!view || line <= 0) return;
    LONG pos = view->positionOfLine(line);
    if (pos < 0) return;
    MleRange r = view->lineRange(pos);
    view->setCurrentRange(r.begin, r.end);
    LONG x = 0, y = 0;
    view->pointOfPosition(pos, &x, &y);
    // The point was measured before any scrolling, so it tells where the line stands now: at y 9
    // the view scrolls a step first, at y 10 it does not.
    if (y < 10) view->scrollStep();
    view->showPosition(pos);
}

void setStatus(VellUi& ui, HWND client, SessionStatus status) {
    // Stored before the invalidation because the client class has CS_SYNCPAINT: the repaint, which
    // reads this status, can run inside WinInvalidateRect.
    ui.session->status = status;
    WinInvalidateRect(client, nullptr, FALSE);
}

void paintStatusStrip(VellUi& ui, HWND client) {
    RECTL paint, all;
    HPS hps = WinBeginPaint(client, 0, &paint);
    WinQueryWindowRect(client, &all);
    // Window coordinates start at the bottom left, so the strip lies along the lower edge: a
    // client 600 wide gives 0, 0, 600, 20. It is redrawn whole, whatever part was invalid.
    RECTL strip = {0, 0, all.xRight, kStripHeight};
    WinFillRect(hps, &strip, ui.session->statusBackground);
    WinDrawText(hps, -1, statusText(ui.session->status), &strip, ui.session->statusForeground,
                ui.session->statusBackground, DT_CENTER | DT_VCENTER);
    WinEndPaint(hps);
}

void addWatch(VellUi& ui, const std::string& name) {
    // An empty name comes from a cancelled dialog or from a selection of blanks only; neither adds
    // a watch.
    if (!name.empty()) commandAddWatch(*ui.session, name);
}

// --- commands ----------------------------------------------------------------------

void toggleBreakpointAtSelection(VellUi& ui, VellFrame& w) {
    if (MleView* view = viewOf(w.view))
        toggleBreakpoint(ui, view->lineOfPosition(view->querySelection().begin));
}

void addWatchFromSelection(VellUi& ui, VellFrame& w) {
    MleView* view = viewOf(w.view);
    if (!view) return;
    MleRange sel = view->querySelection();
    // A selection made backwards has its end before its begin: 40 to 34 becomes a = 34, b = 40.
    LONG a = std::min(sel.begin, sel.end), b = std::max(sel.begin, sel.end);
    // Without a selection the user is asked for the name. Otherwise the text is cut to 255
    // characters first and trimmed afterwards, so leading blanks count towards the 255.
    if (a == b)
        addWatch(ui, askWatchName(w.view));
    else
        addWatch(ui, trimmed(view->exportRange(a, b).substr(0, 255)));
}

void jumpToCurrent(VellUi& ui, VellFrame&) {
    showLine(ui, ui.session->currentLine);
}
void step(VellUi& ui, VellFrame&) {
    commandStep(*ui.session);
}
void go(VellUi& ui, VellFrame&) {
    commandGo(*ui.session);
}
void breakMacro(VellUi& ui, VellFrame&) {
    // The break is requested before the read is released, so the macro cannot run on from the read
    // with no request made.
    commandBreak(*ui.session);
    cancelConsoleInput(ui);  // a pending pull returns, so the pause can come
}
void restart(VellUi& ui, VellFrame&) {
    cancelConsoleInput(ui);
    commandRestart(*ui.session);
}
void reload(VellUi& ui, VellFrame&) {
    // If the text cannot be reloaded the view keeps what it shows, but the macro is restarted all
    // the same.
    if (reloadMacroText(*ui.session)) loadSourceText(ui);
    restart(ui, ui.source);
}

// commonClientProc searches this table by id. A menu or accelerator id without an entry here does
// nothing.
const Command kCommands[] = {
    {IDM_SRC_BREAKPOINT, toggleBreakpointAtSelection},
    {IDM_SRC_ADDWATCH, addWatchFromSelection},
    {IDM_SRC_JUMP, jumpToCurrent},
    {IDM_RUN_STEP, step},
    {IDM_RUN_GO, go},
    {IDM_RUN_BREAK, breakMacro},
    {IDM_RUN_RESTART, restart},
    {IDM_RUN_RELOAD, reload},
    {IDM_SRC_COLORS, colours},
    {IDM_SRC_FONT, font},
    {IDM_SRC_SAVEPOS, savePosition},
    {IDM_SRC_WIN_WATCH, showWatch},
    {IDM_SRC_WIN_CONSOLE, showConsole},
    {IDM_SRC_HELP_INDEX, helpIndex},
    {IDM_SRC_HELP_GENERAL, helpGeneral},
    {IDM_SRC_HELP_USING, helpUsing},
    {IDM_SRC_HELP_KEYS, helpKeys},
    {IDM_SRC_PRODUCT, productInformation},
};

}  // namespace

const WindowTraits kSourceTraits = {
    &VellUi::source, SettingsWindow::Source, IDM_SRC_HELP_KEYS, kStripHeight, true,
    kCommands,       std::size(kCommands)};

// Replaces the whole text and gives each breakpoint a new mark, since the old marks belonged to
// the removed text. Needs breakpointAttribute to be set already.
void loadSourceText(VellUi& ui) {
    MleView* view = viewOf(ui.source.view);
    if (!view) return;
    view->setRefresh(false);
    view->remove(0, view->textLength());
    std::string text;
    {
        // The lock is held just for the copy, so the slower work on the view does not hold up
        // other users of runLock.
        std::lock_guard<std::mutex> g(ui.session->runLock);
        text = ui.session->macroText;
    }
    view->insert(0, text.data(), text.size());
    view->setSelection(0, 0);
    view->showPosition(0);
    ui.session->breakpoints->walk([&](BreakpointEntry& b) {
        LONG pos = view->positionOfLine(b.line);
        b.mark = 0;
        if (pos < 0) return;
        MleRange r = view->lineRange(pos);
        b.mark = view->mark(r.begin, r.end, ui.session->breakpointAttribute);
    });
    view->setRefresh(true);
}

MRESULT sourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    // The window word is empty until createFrame has set it, so messages sent during creation go
    // on to the shared procedure.
    if (ui) switch (msg) {
            case WM_PAINT:
                paintStatusStrip(*ui, hwnd);
                return MRESULT(0);
            // Only the status changes here; the current line is moved by UM_SHOWLINE and UM_ENDED.
            case UM_PAUSED:
                setStatus(*ui, hwnd, SessionStatus::Paused);
                return MRESULT(0);
            case UM_RUNNING:
                setStatus(*ui, hwnd, SessionStatus::Running);
                return MRESULT(0);
            case UM_ENDED:
                showLine(*ui, LONG(LONGFROMMP(mp1)));
                setStatus(*ui, hwnd, SessionStatus::Ended);
                return MRESULT(0);
            case UM_SHOWLINE:
                showLine(*ui, LONG(LONGFROMMP(mp1)));
                return MRESULT(0);
            case UM_ERRORBOX: {
                auto* text = static_cast<std::string*>(PVOIDFROMMP(mp1));
                // The string belongs to this message, so it is deleted even when closing
                // suppresses the box, and only after the box has returned.
                if (!ui->closing) showErrorBox(ui->source.view, text->c_str());
                delete text;
                return MRESULT(0);
            }
            case UM_CLOSE:
                closeVellWindows(*ui, int(LONGFROMMP(mp1)));
                return MRESULT(0);
            case WM_CONTROL:
                // The notification carries a text position, which is turned into a line, so any
                // position within a line toggles the same breakpoint.
                if (SHORT1FROMMP(mp1) == ID_SOURCE_VIEW && SHORT2FROMMP(mp1) == MLN_BREAKPOINT) {
                    auto* n = static_cast<MLENOTIFY*>(PVOIDFROMMP(mp2));
                    MleView* view = viewOf(ui->source.view);
                    if (n && n->kind == 1 && view)
                        toggleBreakpoint(*ui, view->lineOfPosition(n->position));
                }
                return MRESULT(0);
        }
    return commonClientProc(kSourceTraits, hwnd, msg, mp1, mp2);
}
