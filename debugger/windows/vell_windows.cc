// The source, watch and console windows. Each client procedure keeps the
// session's VellUi in its window word; the engine's messages arrive posted.
#include "debugger/windows/vell_windows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/settings/settings_dialogs.h"
#include "debugger/settings/settings_rules.h"
#include "debugger/settings/window_settings.h"
#include "debugger/source/word_break.h"
#include "platform/editctl/mlec_class.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/help.h"
#include "platform/window/menus.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"

namespace {

constexpr LONG kStripHeight = 20;
constexpr ULONG DLG_ADDWATCH = 24576, DLG_CONSOLEINPUT = 16384;
constexpr USHORT ID_ADDWATCH_ENTRY = 24577, ID_CONSOLEINPUT_ENTRY = 16385;

VellUi* uiOf(HWND hwnd) {
    return static_cast<VellUi*>(WinQueryWindowPtr(hwnd, QWL_USER));
}
MleView* viewOf(HWND hwnd) {
    return MleFromWindow(hwnd);
}

void wordBreak(const char* text, size_t length, size_t p, size_t* start, size_t* end) {
    WordRange w = findWord(text, length, p);
    *start = w.start;
    *end = w.end;
}

void bringUp(HWND frame) {
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0,
                    SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    WinShowWindow(frame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, frame);
}

void checkItem(HWND frame, USHORT id, bool checked) {
    WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

void productInformation(HWND owner) {
    WinMessageBox(HWND_DESKTOP, owner, "Vell\nVersion 1.4", "Product Information", 0,
                  MB_OK | MB_INFORMATION);
}

std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The four help items of a window's Help menu, first to fourth.
bool helpRequest(HWND help, USHORT item) {
    switch (item) {
        case 0:
            WinSendMsg(help, HM_HELP_INDEX, nullptr, nullptr);
            return true;
        case 1:
            WinSendMsg(help, HM_EXT_HELP, nullptr, nullptr);
            return true;
        case 2:
            WinSendMsg(help, HM_DISPLAY_HELP, nullptr, nullptr);
            return true;
        case 3:
            WinSendMsg(help, HM_KEYS_HELP, nullptr, nullptr);
            return true;
    }
    return false;
}

// --- dialogs ---------------------------------------------------------------------

// Entry dialogs: the create parameter is the reply buffer (255 characters and a NUL).
MRESULT entryDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    USHORT entry =
        WinWindowFromID(hwnd, ID_ADDWATCH_ENTRY) ? ID_ADDWATCH_ENTRY : ID_CONSOLEINPUT_ENTRY;
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
            WinSendDlgItemMsg(hwnd, entry, EM_SETTEXTLIMIT, MPFROMSHORT(255), nullptr);
            return MRESULT(0);
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                auto* buffer = static_cast<char*>(WinQueryWindowPtr(hwnd, QWL_USER));
                if (buffer)
                    WinQueryDlgItemText(hwnd, entry, 255,
                                        buffer);  // at most 254 characters and a NUL
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

/// Asks for a watch name; empty when cancelled.
std::string askWatchName(HWND owner) {
    char buffer[256] = {};
    if (WinDlgBox(HWND_DESKTOP, owner, entryDlgProc, 0, DLG_ADDWATCH, buffer) != DID_OK) return "";
    return trimmed(buffer);
}

void addWatch(VellUi& ui, const std::string& name) {
    if (!name.empty()) commandAddWatch(*ui.session, name);
}

// --- source window ---------------------------------------------------------------

void toggleBreakpoint(VellUi& ui, LONG line) {
    MleView* view = viewOf(ui.sourceView);
    if (!view || line <= 0) return;
    BreakpointEntry key{line, 0};
    if (BreakpointEntry* found = ui.session->breakpoints->find(key)) {
        view->unmark(found->mark);
        ui.session->breakpoints->remove(key);
        return;
    }
    LONG pos = view->positionOfLine(line);
    if (pos < 0) return;
    MleRange r = view->lineRange(pos);
    key.mark = view->mark(r.begin, r.end, ui.session->breakpointAttribute);
    ui.session->breakpoints->insert(key);
}

void loadSourceText(VellUi& ui) {
    MleView* view = viewOf(ui.sourceView);
    if (!view) return;
    view->setRefresh(false);
    view->remove(0, view->textLength());
    view->insert(0, ui.session->macroText.data(), ui.session->macroText.size());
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

void showLine(VellUi& ui, LONG line) {
    MleView* view = viewOf(ui.sourceView);
    if (!view || line <= 0) return;
    LONG pos = view->positionOfLine(line);
    if (pos < 0) return;
    MleRange r = view->lineRange(pos);
    view->setCurrentRange(r.begin, r.end);
    LONG x = 0, y = 0;
    view->pointOfPosition(pos, &x, &y);
    if (y < 10) view->scrollStep();
    view->showPosition(pos);
}

MRESULT sourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    switch (msg) {
        case WM_SIZE:
            if (ui && ui->sourceView)
                WinSetWindowPos(ui->sourceView, 0, 0, kStripHeight, SHORT1FROMMP(mp2),
                                std::max<LONG>(0, SHORT2FROMMP(mp2) - kStripHeight),
                                SWP_MOVE | SWP_SIZE);
            return MRESULT(0);
        case WM_PAINT: {
            RECTL paint;
            HPS hps = WinBeginPaint(hwnd, 0, &paint);
            RECTL all;
            WinQueryWindowRect(hwnd, &all);
            RECTL strip = {0, 0, all.xRight, kStripHeight};
            if (ui) {
                WinFillRect(hps, &strip, ui->session->statusBackground);
                WinDrawText(hps, -1, statusText(ui->session->status), &strip,
                            ui->session->statusForeground, ui->session->statusBackground,
                            DT_CENTER | DT_VCENTER);
            }
            WinEndPaint(hps);
            return MRESULT(0);
        }
        case UM_PAUSED:
        case UM_RUNNING:
        case UM_ENDED:
            if (!ui) break;
            if (msg == UM_ENDED) showLine(*ui, LONG(LONGFROMMP(mp1)));
            ui->session->status = msg == UM_PAUSED    ? SessionStatus::Paused
                                  : msg == UM_RUNNING ? SessionStatus::Running
                                                      : SessionStatus::Ended;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT(0);
        case UM_SHOWLINE:
            if (ui) showLine(*ui, LONG(LONGFROMMP(mp1)));
            return MRESULT(0);
        case UM_ERRORBOX: {
            auto* text = static_cast<std::string*>(PVOIDFROMMP(mp1));
            if (ui) showErrorBox(ui->sourceView, text->c_str());
            delete text;
            return MRESULT(0);
        }
        case WM_CONTROL:
            if (ui && SHORT1FROMMP(mp1) == 4098 && SHORT2FROMMP(mp1) == MLN_BREAKPOINT) {
                auto* n = static_cast<MLENOTIFY*>(PVOIDFROMMP(mp2));
                if (n && n->kind == 1)
                    toggleBreakpoint(*ui, viewOf(ui->sourceView)->lineOfPosition(n->position));
            }
            return MRESULT(0);
        case HM_QUERY_KEYS_HELP:
            return MRESULT(std::uintptr_t(5380));
        case WM_ACTIVATE:
            if (ui && ui->sourceHelp)
                WinSendMsg(ui->sourceHelp, HM_SET_ACTIVE_WINDOW,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr);
            break;
        case WM_COMMAND: {
            if (ui && SHORT1FROMMP(mp1) >= 5377 && SHORT1FROMMP(mp1) <= 5380 &&
                helpRequest(ui->sourceHelp, USHORT(SHORT1FROMMP(mp1) - 5377)))
                return MRESULT(0);
            if (!ui) break;
            MleView* view = viewOf(ui->sourceView);
            switch (SHORT1FROMMP(mp1)) {
                case IDM_SRC_BREAKPOINT:
                    if (view)
                        toggleBreakpoint(*ui, view->lineOfPosition(view->querySelection().begin));
                    break;
                case IDM_SRC_ADDWATCH: {
                    if (!view) break;
                    MleRange sel = view->querySelection();
                    LONG a = std::min(sel.begin, sel.end), b = std::max(sel.begin, sel.end);
                    if (a == b) {
                        addWatch(*ui, askWatchName(ui->sourceView));
                    } else {
                        std::string text = view->exportRange(a, b).substr(0, 255);
                        addWatch(*ui, trimmed(text));
                    }
                    break;
                }
                case IDM_SRC_JUMP:
                    showLine(*ui, ui->session->currentLine);
                    break;
                case IDM_RUN_STEP:
                    commandStep(*ui->session);
                    break;
                case IDM_RUN_GO:
                    commandGo(*ui->session);
                    break;
                case IDM_RUN_RESTART:
                    commandRestart(*ui->session);
                    break;
                case IDM_RUN_RELOAD:
                    if (reloadMacroText(*ui->session)) loadSourceText(*ui);
                    commandRestart(*ui->session);
                    break;
                case IDM_SRC_WIN_WATCH:
                    bringUp(ui->watchFrame);
                    break;
                case IDM_SRC_WIN_CONSOLE:
                    bringUp(ui->consoleFrame);
                    break;
                case IDM_SRC_PRODUCT:
                    productInformation(hwnd);
                    break;
                case 4609:
                    colourDialog(ui->sourceView, SettingsWindow::Source, *view, *ui->session, hwnd);
                    break;
                case 4610:
                    fontDialog(ui->sourceView, SettingsWindow::Source, *view);
                    break;
                case IDM_SRC_SAVEPOS:
                    saveFramePlacement(ui->sourceFrame, SettingsWindow::Source);
                    break;
            }
            return MRESULT(0);
        }
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return MRESULT(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// --- watch window ----------------------------------------------------------------

void refreshWatches(VellUi& ui) {
    MleView* view = viewOf(ui.watchView);
    if (!view) return;
    view->setRefresh(false);
    LONG caretLine = view->lineOfPosition(-1);
    view->remove(0, view->textLength());
    ui.session->watches->walk([&](WatchEntry& w) {
        if (w.invalidName) return;
        LONG p = view->textLength();
        view->insert(p, w.name.data(), w.name.size());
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
    if (pos < 0) pos = view->textLength();
    view->setSelection(pos, pos);
    view->showPosition(pos);
    view->setRefresh(true);
}

void deleteWatchOnSelection(VellUi& ui) {
    MleView* view = viewOf(ui.watchView);
    if (!view) return;
    MleRange sel = view->querySelection();
    std::string line = view->lineText(std::min(sel.begin, sel.end));
    std::string name = line.substr(0, line.find_first_of(" \t\n"));
    ULONG id = 0;
    bool found = false;
    ui.session->watches->walk([&](WatchEntry& w) {
        if (!found && w.name == name) {
            id = w.id;
            found = true;
        }
    });
    if (!found) return;
    WatchEntry key;
    key.id = id;
    ui.session->watches->remove(key);
    WinPostMsg(ui.watchClient, UM_REFRESHWATCH, nullptr, nullptr);
}

MRESULT watchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    switch (msg) {
        case WM_SIZE:
            if (ui && ui->watchView)
                WinSetWindowPos(ui->watchView, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                                SWP_MOVE | SWP_SIZE);
            return MRESULT(0);
        case UM_REFRESHWATCH:
            if (ui) refreshWatches(*ui);
            return MRESULT(0);
        case HM_QUERY_KEYS_HELP:
            return MRESULT(std::uintptr_t(9476));
        case WM_ACTIVATE:
            if (ui && ui->watchHelp)
                WinSendMsg(ui->watchHelp, HM_SET_ACTIVE_WINDOW,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr);
            break;
        case WM_COMMAND:
            if (ui && SHORT1FROMMP(mp1) >= 9473 && SHORT1FROMMP(mp1) <= 9476 &&
                helpRequest(ui->watchHelp, USHORT(SHORT1FROMMP(mp1) - 9473)))
                return MRESULT(0);
            if (!ui) break;
            switch (SHORT1FROMMP(mp1)) {
                case IDM_WAT_ADD:
                    addWatch(*ui, askWatchName(ui->watchView));
                    break;
                case IDM_WAT_DELETE:
                    deleteWatchOnSelection(*ui);
                    break;
                case IDM_WAT_DELETEALL:
                    ui->session->watches->clear();
                    WinPostMsg(hwnd, UM_REFRESHWATCH, nullptr, nullptr);
                    break;
                case IDM_WAT_WIN_SOURCE:
                    bringUp(ui->sourceFrame);
                    break;
                case IDM_WAT_WIN_CONSOLE:
                    bringUp(ui->consoleFrame);
                    break;
                case IDM_WAT_PRODUCT:
                    productInformation(hwnd);
                    break;
                case 8705:
                    if (MleView* v = viewOf(ui->watchView))
                        colourDialog(ui->watchView, SettingsWindow::Watch, *v, *ui->session, 0);
                    break;
                case 8706:
                    if (MleView* v = viewOf(ui->watchView))
                        fontDialog(ui->watchView, SettingsWindow::Watch, *v);
                    break;
                case IDM_WAT_SAVEPOS:
                    saveFramePlacement(ui->watchFrame, SettingsWindow::Watch);
                    break;
            }
            return MRESULT(0);
        case WM_CLOSE:
            return MRESULT(0);  // cannot be closed on its own
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// --- console window --------------------------------------------------------------

struct Stream {
    ULONG bit;
    ViewAttribute DebugSession::*attribute;  // null: trace, the view's default format
};
const Stream kStreams[] = {
    {STREAM_SAY, &DebugSession::sayAttribute},
    {STREAM_STDOUT, &DebugSession::stdoutAttribute},
    {STREAM_STDERR, &DebugSession::stderrAttribute},
    {STREAM_TRACE, nullptr},
    {STREAM_PULLED, &DebugSession::pulledAttribute},
};

void appendChunk(VellUi& ui, ConsoleChunk* chunk) {
    MleView* view = viewOf(ui.consoleView);
    ULONG bit = 0;
    for (const Stream& s : kStreams)
        if ((s.attribute ? ui.session->*s.attribute : 0) == chunk->attribute) {
            bit = s.bit;
            break;
        }
    if (view && (ui.session->captureMask & bit)) {
        std::string text = chunk->text;
        for (char& c : text)
            if (c == 0 || c == '\r' || c == '\n' || c == '\t') c = '\x01';
        view->setRefresh(false);
        LONG p = view->textLength();
        text += "\r\n";
        view->insert(p, text.data(), text.size());
        LONG end = view->textLength();  // the line end counts as one character
        if (chunk->attribute) view->mark(p, end, chunk->attribute);
        view->setRefresh(true);
        view->showPosition(end);
    }
    delete chunk;
}

void toggleHide(VellUi& ui, size_t stream) {
    MleView* view = viewOf(ui.consoleView);
    if (!view) return;
    const Stream& s = kStreams[stream];
    MleFormat f;
    if (s.attribute)
        view->queryAttribute(ui.session->*s.attribute, &f);
    else
        f = view->queryFormat();
    ULONG mask = ui.session->hideMask ^= s.bit;
    bool hidden = mask & s.bit;
    f.valid |= MleFormat::VISIBILITY;
    f.visibility = hidden ? 2 : 0;
    if (s.attribute)
        view->setAttribute(ui.session->*s.attribute, f);
    else
        view->setFormat(f);
    checkItem(ui.consoleFrame, USHORT(IDM_CON_HIDE + stream), hidden);
}

MRESULT consoleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    switch (msg) {
        case WM_SIZE:
            if (ui && ui->consoleView)
                WinSetWindowPos(ui->consoleView, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                                SWP_MOVE | SWP_SIZE);
            return MRESULT(0);
        case UM_APPENDTEXT:
            if (ui)
                appendChunk(*ui, static_cast<ConsoleChunk*>(PVOIDFROMMP(mp1)));
            else
                delete static_cast<ConsoleChunk*>(PVOIDFROMMP(mp1));
            return MRESULT(0);
        case UM_READLINE: {
            auto* request = static_cast<ReadLineRequest*>(PVOIDFROMMP(mp1));
            if (!ui || !request) return MRESULT(0);
            bringUp(ui->consoleFrame);
            char buffer[256] = {};
            WinDlgBox(HWND_DESKTOP, ui->consoleView, entryDlgProc, 0, DLG_CONSOLEINPUT, buffer);
            std::strncpy(request->buffer, buffer, request->size - 1);
            request->buffer[request->size - 1] = 0;
            return MRESULT(0);
        }
        case HM_QUERY_KEYS_HELP:
            return MRESULT(std::uintptr_t(13572));
        case WM_ACTIVATE:
            if (ui && ui->consoleHelp)
                WinSendMsg(ui->consoleHelp, HM_SET_ACTIVE_WINDOW,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr,
                           SHORT1FROMMP(mp1) ? PVOIDFROMMP(mp2) : nullptr);
            break;
        case WM_COMMAND: {
            if (ui && SHORT1FROMMP(mp1) >= 13569 && SHORT1FROMMP(mp1) <= 13572 &&
                helpRequest(ui->consoleHelp, USHORT(SHORT1FROMMP(mp1) - 13569)))
                return MRESULT(0);
            if (!ui) break;
            USHORT id = SHORT1FROMMP(mp1);
            if (id >= IDM_CON_CAPTURE && id < IDM_CON_CAPTURE + 5) {
                ULONG bit = kStreams[id - IDM_CON_CAPTURE].bit;
                ULONG mask = ui->session->captureMask ^= bit;
                checkItem(ui->consoleFrame, id, mask & bit);
            } else if (id >= IDM_CON_HIDE && id < IDM_CON_HIDE + 5) {
                toggleHide(*ui, id - IDM_CON_HIDE);
            } else if (id == IDM_CON_CLEAR) {
                if (MleView* view = viewOf(ui->consoleView)) view->remove(0, view->textLength());
            } else if (id == IDM_CON_WIN_SOURCE) {
                bringUp(ui->sourceFrame);
            } else if (id == IDM_CON_WIN_WATCH) {
                bringUp(ui->watchFrame);
            } else if (id == 12801 || id == 12802) {
                if (MleView* v = viewOf(ui->consoleView)) {
                    if (id == 12801)
                        colourDialog(ui->consoleView, SettingsWindow::Console, *v, *ui->session, 0);
                    else
                        fontDialog(ui->consoleView, SettingsWindow::Console, *v);
                }
            } else if (id == IDM_CON_SAVEPOS) {
                saveFramePlacement(ui->consoleFrame, SettingsWindow::Console);
            } else if (id == IDM_CON_PRODUCT) {
                productInformation(hwnd);
            }
            return MRESULT(0);
        }
        case WM_CLOSE:
            return MRESULT(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// --- resources -------------------------------------------------------------------

std::vector<MENUITEMDEF> windowsMenu(USHORT a, const char* ta, USHORT b, const char* tb) {
    return {{a, ta}, {b, tb}};
}

std::vector<MENUITEMDEF> helpMenu(USHORT first) {
    return {{first, "Help ~index..."},
            {USHORT(first + 1), "~General help..."},
            {USHORT(first + 2), "~Using help..."},
            {USHORT(first + 3), "~Keys help..."},
            {USHORT(first + 4), "~Product information"}};
}

void defineResources() {
    defineColourDialog();
    WinDefineMenu(
        0, 4096,
        {{5120,
          "~Actions",
          MIS_SUBMENU,
          0,
          {{IDM_SRC_BREAKPOINT, "~Set / unset breakpoint\tF9"},
           {IDM_SRC_ADDWATCH, "~Add watch variable\tCtrl+A"},
           {IDM_SRC_JUMP, "~Jump to current\tF6"}}},
         {4352,
          "~Run",
          MIS_SUBMENU,
          0,
          {{IDM_RUN_STEP, "~Step\tF8"},
           {IDM_RUN_GO, "~Go\tF5"},
           {IDM_RUN_RESTART, "~Restart"},
           {IDM_RUN_RELOAD, "Re~load source"}}},
         {4608,
          "~Settings",
          MIS_SUBMENU,
          0,
          {{4609, "~Colors..."}, {4610, "~Font..."}, {4611, "Save ~Window Size & Position"}}},
         {4864, "~Windows", MIS_SUBMENU, 0,
          windowsMenu(IDM_SRC_WIN_WATCH, "~Watch\tCtrl+W", IDM_SRC_WIN_CONSOLE,
                      "~Console\tCtrl+C")},
         {IDM_RUN_STEP, "Step!"},
         {IDM_SRC_ADDWATCH, "Add Watch!"},
         {5376, "~Help", MIS_SUBMENU, 0, helpMenu(5377)}});
    WinDefineAccelTable(0, 4096,
                        {{AF_VIRTUALKEY, VK_F9, IDM_SRC_BREAKPOINT},
                         {AF_CHAR | AF_CONTROL, 'a', IDM_SRC_ADDWATCH},
                         {AF_VIRTUALKEY, VK_F6, IDM_SRC_JUMP},
                         {AF_VIRTUALKEY, VK_F8, IDM_RUN_STEP},
                         {AF_VIRTUALKEY, VK_F5, IDM_RUN_GO},
                         {AF_CHAR | AF_CONTROL, 'w', IDM_SRC_WIN_WATCH},
                         {AF_CHAR | AF_CONTROL, 'c', IDM_SRC_WIN_CONSOLE}});
    WinDefineMenu(
        0, 8192,
        {{8448,
          "~Actions",
          MIS_SUBMENU,
          0,
          {{IDM_WAT_ADD, "~Add variable\tCtrl+A"},
           {IDM_WAT_DELETE, "~Delete variable\tCtrl+D"},
           {IDM_WAT_DELETEALL, "Delete a~ll variables"}}},
         {8704,
          "~Settings",
          MIS_SUBMENU,
          0,
          {{8705, "~Colors..."}, {8706, "~Font..."}, {8707, "Save ~Window Size & Position"}}},
         {8960, "~Windows", MIS_SUBMENU, 0,
          windowsMenu(IDM_WAT_WIN_SOURCE, "~Source\tCtrl+S", IDM_WAT_WIN_CONSOLE,
                      "~Console\tCtrl+C")},
         {9472, "~Help", MIS_SUBMENU, 0, helpMenu(9473)}});
    WinDefineAccelTable(0, 8192,
                        {{AF_CHAR | AF_CONTROL, 'a', IDM_WAT_ADD},
                         {AF_CHAR | AF_CONTROL, 'd', IDM_WAT_DELETE},
                         {AF_CHAR | AF_CONTROL, 's', IDM_WAT_WIN_SOURCE},
                         {AF_CHAR | AF_CONTROL, 'c', IDM_WAT_WIN_CONSOLE}});
    const char* streams[] = {"~Say output", "Standard ~output", "Standard ~error", "~Trace output",
                             "~Pulled input"};
    std::vector<MENUITEMDEF> capture, hide;
    for (USHORT i = 0; i < 5; ++i) {
        capture.push_back(
            {USHORT(IDM_CON_CAPTURE + i), streams[i], MIS_TEXT, USHORT(i == 3 ? 0 : MIA_CHECKED)});
        hide.push_back({USHORT(IDM_CON_HIDE + i), streams[i]});
    }
    WinDefineMenu(
        0, 12288,
        {{12544, "~Actions", MIS_SUBMENU, 0, {{IDM_CON_CLEAR, "~Clear"}}},
         {13824, "~Capture", MIS_SUBMENU, 0, capture},
         {13312, "~Hide", MIS_SUBMENU, 0, hide},
         {12800,
          "~Settings",
          MIS_SUBMENU,
          0,
          {{12801, "~Colors..."}, {12802, "~Font..."}, {12803, "Save ~Window Size & Position"}}},
         {13056, "~Windows", MIS_SUBMENU, 0,
          windowsMenu(IDM_CON_WIN_SOURCE, "~Source\tCtrl+S", IDM_CON_WIN_WATCH, "~Watch\tCtrl+W")},
         {13568, "~Help", MIS_SUBMENU, 0, helpMenu(13569)}});
    WinDefineAccelTable(0, 12288,
                        {{AF_CHAR | AF_CONTROL, 's', IDM_CON_WIN_SOURCE},
                         {AF_CHAR | AF_CONTROL, 'w', IDM_CON_WIN_WATCH}});
    WinDefineDialog(0, DLG_ADDWATCH,
                    {"Add Variable to Watch",
                     {{WC_ENTRYFIELD, ID_ADDWATCH_ENTRY, "", WS_VISIBLE},
                      {WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT},
                      {WC_BUTTON, USHORT(DID_CANCEL), "Cancel", WS_VISIBLE}}});
    WinDefineDialog(0, DLG_CONSOLEINPUT,
                    {"Console Input",
                     {{WC_ENTRYFIELD, ID_CONSOLEINPUT_ENTRY, "", WS_VISIBLE},
                      {WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT}}});
}

HWND createFrame(VellUi& ui, PCSZ cls, const char* titlePrefix, ULONG flags, ULONG id, HWND* client,
                 SettingsWindow window) {
    std::string title = titlePrefix + ui.session->macroPath;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, cls, title.c_str(), 0, 0, id, client);
    if (!frame || !*client) return 0;
    WinSetWindowPtr(*client, QWL_USER, &ui);
    placeFrame(frame, window);
    return frame;
}

HWND createView(HWND client, USHORT id) {
    RECTL r;
    WinQueryWindowRect(client, &r);
    return WinCreateWindow(client, WC_MRQ_MLEC, "", WS_VISIBLE, 0, 0, r.xRight, r.yTop, client,
                           HWND_TOP, id, nullptr, nullptr);
}

}  // namespace

const char* statusText(SessionStatus status) {
    switch (status) {
        case SessionStatus::Starting:
            return "Status: Starting macro";
        case SessionStatus::Running:
            return "Status: Running macro";
        case SessionStatus::Paused:
            return "Status: Paused at breakpoint";
        case SessionStatus::Ended:
            break;
    }
    return "Status: Macro ended";
}

void showErrorBox(HWND owner, const char* text) {
    ULONG style = MB_OK | MB_ERROR | MB_MOVEABLE | (owner == HWND_DESKTOP ? MB_SYSTEMMODAL : 0);
    WinMessageBox(HWND_DESKTOP, owner, text, kErrorBoxTitle, 0, style);
}

bool createVellWindows(HAB hab, VellUi& ui) {
    DebugSession& s = *ui.session;
    if (!MrqRegisterClass(hab)) return false;
    WinRegisterClass(hab, "VellSrcClientClass", sourceProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, "VellWatchClientClass", watchProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, "VellConsoleClientClass", consoleProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    defineResources();

    ui.sourceFrame = createFrame(ui, "VellSrcClientClass", "Vell Source - ",
                                 FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                     FCF_MINBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE,
                                 4096, &ui.sourceClient, SettingsWindow::Source);
    ui.watchFrame = createFrame(ui, "VellWatchClientClass", "Vell Watch - ",
                                FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_ICON |
                                    FCF_ACCELTABLE | FCF_HIDEBUTTON,
                                8192, &ui.watchClient, SettingsWindow::Watch);
    ui.consoleFrame = createFrame(ui, "VellConsoleClientClass", "Vell Console - ",
                                  FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                      FCF_ICON | FCF_ACCELTABLE | FCF_HIDEBUTTON,
                                  12288, &ui.consoleClient, SettingsWindow::Console);
    if (!ui.sourceFrame || !ui.watchFrame || !ui.consoleFrame) return false;

    ui.sourceView = createView(ui.sourceClient, 4098);
    ui.watchView = createView(ui.watchClient, 8194);
    ui.consoleView = createView(ui.consoleClient, 12290);
    MleView* source = viewOf(ui.sourceView);
    MleView* watch = viewOf(ui.watchView);
    MleView* console = viewOf(ui.consoleView);
    if (!source || !watch || !console) return false;

    // Source: breakpoint colour, text, word breaks.
    MleFormat red;
    red.valid = MleFormat::FOREGROUND;
    red.foreground = 2;
    s.breakpointAttribute = source->createAttribute(red);
    loadStoredFont(SettingsWindow::Source, *source);
    applyStoredColours(SettingsWindow::Source, *source, s);
    source->setWordBreak(wordBreak);
    loadSourceText(ui);
    s.status = SessionStatus::Starting;
    RECTL r;
    WinQueryWindowRect(ui.sourceClient, &r);
    WinSetWindowPos(ui.sourceView, 0, 0, kStripHeight, r.xRight,
                    std::max<LONG>(0, r.yTop - kStripHeight), SWP_MOVE | SWP_SIZE);

    // Watch: two attributes with the view's colours.
    s.variableAttribute = watch->createAttribute(MleFormat{});
    s.valueAttribute = watch->createAttribute(MleFormat{});
    loadStoredFont(SettingsWindow::Watch, *watch);
    applyStoredColours(SettingsWindow::Watch, *watch, s);

    // Console: visible default format and four stream attributes.
    loadStoredFont(SettingsWindow::Console, *console);
    MleFormat shown = console->queryFormat();
    shown.valid |= MleFormat::VISIBILITY;
    shown.visibility = 0;
    console->setFormat(shown);
    MleFormat stream;
    stream.valid = MleFormat::VISIBILITY;
    s.sayAttribute = console->createAttribute(stream);
    s.stdoutAttribute = console->createAttribute(stream);
    s.stderrAttribute = console->createAttribute(stream);
    s.pulledAttribute = console->createAttribute(stream);
    applyStoredColours(SettingsWindow::Console, *console, s);
    s.captureMask = STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_PULLED;
    s.hideMask = 0;

    // One help instance per frame, on "vell.hlp".
    static const HELPSUBTABLE_ENTRY noItems[] = {{0, 0}};
    static const HELPTABLE tables[3][2] = {{{4096, noItems, 4096}, {0, nullptr, 0}},
                                           {{8192, noItems, 8192}, {0, nullptr, 0}},
                                           {{12288, noItems, 12288}, {0, nullptr, 0}}};
    HWND* helps[] = {&ui.sourceHelp, &ui.watchHelp, &ui.consoleHelp};
    HWND frames[] = {ui.sourceFrame, ui.watchFrame, ui.consoleFrame};
    for (int i = 0; i < 3; ++i) {
        HELPINIT init;
        init.phtHelpTable = tables[i];
        init.pszHelpWindowTitle = "Vell 1.4 Help";
        init.pszHelpLibraryName = "vell.hlp";
        *helps[i] = WinCreateHelpInstance(hab, &init);
        if (*helps[i]) WinAssociateHelpInstance(*helps[i], frames[i]);
    }

    WinShowWindow(ui.sourceFrame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, ui.sourceFrame);
    WinSetFocus(HWND_DESKTOP, ui.sourceView);
    return true;
}

void destroyVellWindows(VellUi& ui) {
    for (HWND* h : {&ui.sourceHelp, &ui.watchHelp, &ui.consoleHelp})
        if (*h) {
            WinDestroyHelpInstance(*h);
            *h = 0;
        }
    for (HWND* f : {&ui.consoleFrame, &ui.watchFrame, &ui.sourceFrame})
        if (*f) {
            WinDestroyWindow(*f);
            *f = 0;
        }
}

HWND WindowLink::client(SessionWindow to) const {
    switch (to) {
        case SessionWindow::Source:
            return ui_.sourceClient;
        case SessionWindow::Watch:
            return ui_.watchClient;
        case SessionWindow::Console:
            break;
    }
    return ui_.consoleClient;
}

void WindowLink::post(SessionWindow to, ULONG msg, std::uintptr_t param) {
    if (!WinPostMsg(client(to), msg, reinterpret_cast<MPARAM>(param), nullptr)) {
        if (msg == UM_APPENDTEXT) delete reinterpret_cast<ConsoleChunk*>(param);
        if (msg == UM_ERRORBOX) delete reinterpret_cast<std::string*>(param);
    }
}

void WindowLink::send(SessionWindow to, ULONG msg, std::uintptr_t param) {
    WinSendMsg(client(to), msg, reinterpret_cast<MPARAM>(param), nullptr);
}
