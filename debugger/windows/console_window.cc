// The console window: the macro's say output, trace output, standard output
// and error and the lines it pulls, each stream captured and hidden apart.
#include <cstring>
#include <string>

#include "debugger/engine/engine.h"
#include "debugger/windows/window_common.h"
#include "platform/window/dialogs.h"
#include "platform/window/window.h"

namespace {

// Shows the macro's output one line per chunk and supplies the lines it pulls. Chunks and read
// requests arrive as messages at consoleProc(), which handles them and the stream toggles itself
// and passes the rest to the common client procedure. The table of streams links a mask bit, a
// view attribute and two menu items; a chunk's attribute tells which stream it belongs to.
// setUpConsoleStreams() must have created the attributes before chunks can be matched. Capture
// decides whether new text is added, while hiding changes the format of text already there.
struct Stream {
    ULONG bit;
    ViewAttribute DebugSession::*attribute;  ///< null: trace, the view's default format
    USHORT captureId, hideId;
};
const Stream kStreams[] = {
    {STREAM_SAY, &DebugSession::sayAttribute, IDM_CON_CAPTURE_SAY, IDM_CON_HIDE_SAY},
    {STREAM_STDOUT, &DebugSession::stdoutAttribute, IDM_CON_CAPTURE_STDOUT, IDM_CON_HIDE_STDOUT},
    {STREAM_STDERR, &DebugSession::stderrAttribute, IDM_CON_CAPTURE_STDERR, IDM_CON_HIDE_STDERR},
    {STREAM_TRACE, nullptr, IDM_CON_CAPTURE_TRACE, IDM_CON_HIDE_TRACE},
    {STREAM_PULLED, &DebugSession::pulledAttribute, IDM_CON_CAPTURE_PULLED, IDM_CON_HIDE_PULLED},
};

ViewAttribute attributeOf(const VellUi& ui, const Stream& s) {
    return s.attribute ? ui.session->*s.attribute : DebugSession::traceAttribute;
}

// Owns the chunk and deletes it on every path. An attribute that matches no stream leaves bit at
// 0, so the text is dropped.
void appendChunk(VellUi& ui, ConsoleChunk* chunk) {
    MleView* view = viewOf(ui.console.view);
    ULONG bit = 0;
    for (const Stream& s : kStreams)
        if (attributeOf(ui, s) == chunk->attribute) {
            bit = s.bit;
            break;
        }
    if (view && (ui.session->captureMask & bit)) {
        std::string text = chunk->text;
        // Line ends inside the text would split the chunk over several lines, so they become the
        // character 1, as do zeros and tabs.
        for (char& c : text)
            if (c == 0 || c == '\r' || c == '\n' || c == '\t') c = '\x01';
        view->setRefresh(false);
        LONG p = view->textLength();
        text += "\r\n";
        view->insert(p, text.data(), text.size());
        // The length is asked again and not computed: "ab" at 10 adds four bytes with its CR LF,
        // but ends at 13.
        LONG end = view->textLength();  // the line end counts as one character
        if (chunk->attribute) view->mark(p, end, chunk->attribute);
        view->setRefresh(true);
        view->showPosition(end);
    }
    delete chunk;
}

// The "Console Input" dialog over the view, owner-modal: the other windows stay
// usable, and Break or Restart cancels it.
void readLine(VellUi& ui, ReadLineRequest& request) {
    // Stays empty if the windows are closing or the dialog cannot be loaded, and the macro then
    // gets an empty line.
    char buffer[256] = {};
    if (!ui.closing) {
        bringUp(ui.console);
        if (HWND dlg = loadConsoleInput(ui.console.view, buffer)) {
            // Kept only while the dialog runs, so that cancelConsoleInput() can dismiss it but
            // never reaches a destroyed window.
            ui.consoleInput = dlg;
            WinProcessDlg(dlg);
            ui.consoleInput = 0;
            WinDestroyWindow(dlg);
        }
    }
    std::strncpy(request.buffer, buffer, request.size - 1);
    // strncpy() adds no terminator when it fills the space; the size must be at least 1.
    request.buffer[request.size - 1] = 0;
}

void toggleCapture(VellUi& ui, const Stream& s) {
    ULONG mask = ui.session->captureMask ^= s.bit;
    checkMenuItem(ui.console.frame, s.captureId, mask & s.bit);
}

// The format is read first and only its visibility changed, so colours and font survive. Trace has
// no attribute, so its toggle changes the view's default format.
void toggleHide(VellUi& ui, const Stream& s) {
    MleView* view = viewOf(ui.console.view);
    if (!view) return;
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
    checkMenuItem(ui.console.frame, s.hideId, hidden);
}

// --- commands ----------------------------------------------------------------------

void clear(VellUi&, VellFrame& w) {
    if (MleView* view = viewOf(w.view)) view->remove(0, view->textLength());
}

// The capture and hide commands are missing here because consoleProc() handles them from the
// stream table.
const Command kCommands[] = {
    {IDM_CON_CLEAR, clear},
    {IDM_CON_COLORS, colours},
    {IDM_CON_FONT, font},
    {IDM_CON_SAVEPOS, savePosition},
    {IDM_CON_WIN_SOURCE, showSource},
    {IDM_CON_WIN_WATCH, showWatch},
    {IDM_CON_HELP_INDEX, helpIndex},
    {IDM_CON_HELP_GENERAL, helpGeneral},
    {IDM_CON_HELP_USING, helpUsing},
    {IDM_CON_HELP_KEYS, helpKeys},
    {IDM_CON_PRODUCT, productInformation},
};

}  // namespace

const WindowTraits kConsoleTraits = {
    &VellUi::console, SettingsWindow::Console, IDM_CON_HELP_KEYS, 0, false,
    kCommands,        std::size(kCommands)};

// Does nothing without an open dialog. Otherwise the dialog's loop in readLine() returns, and
// readLine() destroys the window.
void cancelConsoleInput(VellUi& ui) {
    if (ui.consoleInput) WinDismissDlg(ui.consoleInput, DID_CANCEL);
}

void setUpConsoleStreams(VellUi& ui, MleView& view) {
    MleFormat shown = view.queryFormat();
    shown.valid |= MleFormat::VISIBILITY;
    shown.visibility = 0;
    view.setFormat(shown);
    MleFormat visible;
    visible.valid = MleFormat::VISIBILITY;
    for (const Stream& s : kStreams)
        if (s.attribute) ui.session->*s.attribute = view.createAttribute(visible);
    // Trace is the one stream left out. The check marks are set from this mask, so they agree with
    // it after each set-up.
    ui.session->captureMask = STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | STREAM_PULLED;
    ui.session->hideMask = 0;
    for (const Stream& s : kStreams) {
        checkMenuItem(ui.console.frame, s.captureId, ui.session->captureMask & s.bit);
        checkMenuItem(ui.console.frame, s.hideId, false);
    }
}

MRESULT consoleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellUi* ui = uiOf(hwnd);
    if (!ui) {
        // Without its VellUi the window cannot show the chunk, but it still has to free it.
        if (msg == UM_APPENDTEXT) delete static_cast<ConsoleChunk*>(PVOIDFROMMP(mp1));
        return commonClientProc(kConsoleTraits, hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case UM_APPENDTEXT:
            appendChunk(*ui, static_cast<ConsoleChunk*>(PVOIDFROMMP(mp1)));
            return MRESULT(0);
        case UM_READLINE:
            // The request, unlike a chunk, is not deleted here; the sender reads the answer from
            // it.
            if (auto* request = static_cast<ReadLineRequest*>(PVOIDFROMMP(mp1)))
                readLine(*ui, *request);
            return MRESULT(0);
        case WM_COMMAND:
            for (const Stream& s : kStreams) {
                if (SHORT1FROMMP(mp1) == s.captureId) toggleCapture(*ui, s);
                if (SHORT1FROMMP(mp1) == s.hideId) toggleHide(*ui, s);
            }
            break;
    }
    return commonClientProc(kConsoleTraits, hwnd, msg, mp1, mp2);
}
