#include "console/murmur/console_window.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "console/client/murmur_client.h"
#include "console/murmur/log_dialog.h"
#include "console/murmur/log_file.h"
#include "console/murmur/reader.h"
#include "console/murmur/resources.h"
#include "console/murmur/settings.h"
#include "platform/kernel/files.h"

namespace murmur {

namespace {

constexpr const char* kClientClass = "Client Window";
constexpr std::size_t kMaxOldLine = 500;  // Write all old lines cuts longer lines
constexpr ULONG kUtf8 = 1208;             // valid UTF-8 shows as such, other bytes as 437
constexpr const char* kPaperFont = "10.DejaVu Sans Mono";  // fixed pitch: TAB stops line up
// While lines flow the list is repainted at this rate, not per line.
constexpr ULONG kRefreshTimer = 1;
constexpr auto kRefresh = std::chrono::milliseconds(50);
using Clock = std::chrono::steady_clock;

// Posts the reader's news to the window from the reader thread.
class WindowEvents : public ReaderEvents {
  public:
    void ThreadStarted() override;
    void ThreadEnding() override;
    void QueueReady() override;
    void QueueInUse() override;
    void QueueError(APIRET rc) override;
    void ReadError(APIRET rc) override;
    void LinesWaiting() override;
    void LogLines(const LineBatch& lines) override;

  private:
    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

struct Console {
    QueueChoice queue;
    HWND frame = 0;
    HWND client = 0;
    HWND paper = 0;
    HWND menu = 0;
    int lineCount = 0;
    int visibleCount = 1;
    std::deque<std::string> lines;    // the list's lines as their bytes came
    std::deque<std::string> pending;  // taken from the reader, for the next refresh
    LineBatch taken;                  // the last lines taken from the reader
    bool paused = false;
    bool beepOnArrival = false;
    bool selfTest = false;
    bool selfTestBell = false;
    bool snapping = false;                  // a whole-line resize of the frame is posted
    std::optional<FramePosition> restored;  // the stored position while the frame keeps it
    bool stale = false;                     // lines came since the last refresh
    bool refreshing = false;                // the refresh timer runs
    Clock::time_point lastRefresh{};
    int exitCode = 0;

    // Shared with the reader thread, which writes new lines to the log.
    std::mutex logMutex;
    LogFile log;
    std::atomic<bool> logging{false};
    std::atomic<bool> timestamps{false};
    bool logFailed = false;  // one write error report per logging run (under logMutex)
    std::string logFileName;

    WindowEvents events;
    std::unique_ptr<Reader> reader;
};

Console* gConsole = nullptr;

bool FromUser(MPARAM mp2) {
    USHORT source = SHORT1FROMMP(mp2);
    return source == CMDSRC_MENU || source == CMDSRC_ACCELERATOR;
}

// --- Reader thread side ------------------------------------------------------------

void WindowEvents::ThreadStarted() {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinCancelShutdown(hmq_, TRUE);
}

void WindowEvents::ThreadEnding() {
    if (hmq_) WinDestroyMsgQueue(hmq_);
    if (hab_) WinTerminate(hab_);
}

void WindowEvents::QueueReady() {
    WinPostMsg(gConsole->client, UM_QUEUEREADY, MPVOID, MPVOID);
}
void WindowEvents::QueueInUse() {
    WinPostMsg(gConsole->client, UM_QUEUEINUSE, MPVOID, MPVOID);
}
void WindowEvents::QueueError(APIRET rc) {
    WinPostMsg(gConsole->client, UM_QUEUEERROR, MPFROMLONG(rc), MPVOID);
}
void WindowEvents::ReadError(APIRET rc) {
    WinPostMsg(gConsole->client, UM_READERROR, MPFROMLONG(rc), MPVOID);
}

void WindowEvents::LinesWaiting() {
    WinPostMsg(gConsole->client, UM_NEWLINE, MPVOID, MPVOID);
}

void WindowEvents::LogLines(const LineBatch& lines) {
    Console& c = *gConsole;
    if (!c.logging) return;
    std::lock_guard hold(c.logMutex);
    if (!c.log.IsOpen() || c.logFailed) return;
    bool shortWrite = false;
    APIRET rc = c.log.WriteLines(lines, c.timestamps, shortWrite);
    if (rc != 0 || shortWrite) {
        c.logFailed = true;
        WinPostMsg(c.client, UM_LOGWRITEERROR, MPFROMLONG(shortWrite ? 0 : rc), MPVOID);
    }
}

// --- Window side -------------------------------------------------------------------

void Report(const char* text, const char* title) {
    WinMessageBox(HWND_DESKTOP, gConsole->frame, text, title, 0,
                  MB_CANCEL | MB_WARNING | MB_MOVEABLE);
}

void Fatal(const char* text, const char* title) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    Report(text, title);
    gConsole->exitCode = 1;
    WinPostMsg(gConsole->client, WM_QUIT, MPVOID, MPVOID);
}

void StartLogging() {
    Console& c = *gConsole;
    APIRET rc;
    {
        std::lock_guard hold(c.logMutex);
        rc = c.log.Open(c.logFileName);
        c.logFailed = false;
    }
    if (rc != 0) {
        WinPostMsg(c.client, UM_LOGOPENERROR, MPFROMLONG(rc), MPVOID);
        return;
    }
    c.logging = true;
    SaveLogging(true);
    WinCheckMenuItem(c.menu, IDM_LOGGING, TRUE);
}

void StopLogging() {
    Console& c = *gConsole;
    c.logging = false;
    {
        std::lock_guard hold(c.logMutex);
        c.log.Close();
    }
    SaveLogging(false);
    WinCheckMenuItem(c.menu, IDM_LOGGING, FALSE);
}

// The most lines the list keeps: 300, or one more than shows.
std::size_t ListCap() {
    return std::size_t(std::max(kMaxLines, gConsole->visibleCount + 1));
}

void DeleteOldest(int n) {
    Console& c = *gConsole;
    if (n >= c.lineCount) {
        WinSendMsg(c.paper, LM_DELETEALL, MPVOID, MPVOID);
        c.lines.clear();
    } else {
        for (int i = 0; i < n; ++i) WinSendMsg(c.paper, LM_DELETEITEM, MPFROMSHORT(0), MPVOID);
        c.lines.erase(c.lines.begin(), c.lines.begin() + n);
    }
    c.lineCount -= std::min(n, c.lineCount);
}

// Moves the pending lines into the list as one line at a time would: each new
// line removes the oldest once the list holds its cap. Lines that one at a
// time would be removed again are never inserted.
void ShowPending() {
    Console& c = *gConsole;
    int n = int(c.pending.size());
    if (n == 0) return;
    int cap = int(ListCap());
    int count = c.lineCount;
    int final = count >= cap ? count : std::min(cap, count + n);
    int fromPending = std::min(n, final);
    DeleteOldest(count - (final - fromPending));
    for (int i = n - fromPending; i < n; ++i) {
        std::string& line = c.pending[std::size_t(i)];
        WinSendMsg(c.paper, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
        c.lines.push_back(std::move(line));
    }
    c.pending.clear();
    c.lineCount = final;
}

// Shows the lines taken since the last refresh and scrolls to the newest. The
// list itself changes only here, so that whatever it paints is whole.
void Refresh() {
    Console& c = *gConsole;
    ShowPending();
    if (c.lineCount > c.visibleCount)
        WinSendMsg(c.paper, LM_SETTOPINDEX, MPFROMSHORT(c.lineCount - c.visibleCount), MPVOID);
    c.stale = false;
    c.lastRefresh = Clock::now();
}

void SetPaused(bool paused) {
    Console& c = *gConsole;
    c.paused = paused;
    c.reader->SetFlowing(!paused);
    if (paused) Refresh();  // what the list holds now is what a paused console shows
    WinSetMenuItemText(c.menu, IDM_PAUSE, paused ? "~Restart" : "~Pause");
    WinSendMsg(c.menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_PAUSE, TRUE),
               MPFROM2SHORT(MIA_FRAMED | MIA_HILITED, paused ? MIA_FRAMED | MIA_HILITED : 0));
}

int ClientPrintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int rc = MurmurVPrintf(format, args);
    va_end(args);
    return rc;
}

void SavePosition() {
    Console& c = *gConsole;
    SWP swp;
    if (!WinQueryWindowPos(c.frame, &swp)) return;
    WinState state = (swp.fl & SWP_MINIMIZE)   ? WinState::Min
                     : (swp.fl & SWP_MAXIMIZE) ? WinState::Max
                                               : WinState::Restore;
    SavePlacement(state, FramePosition{int(swp.x), int(swp.y), int(swp.cx), int(swp.cy)});
}

// Takes a batch from the reader: its lines wait for the next refresh (at
// once when nothing more waits and the last refresh is 50 ms old, else by
// the refresh timer), so that a burst costs a list update per refresh. A
// batch rings the bell once if any of its lines rings.
void AddLines(const LineBatch& batch) {
    Console& c = *gConsole;
    std::size_t n = batch.size();
    if (n == 0) return;
    // What one line at a time would leave of them in a list of that size.
    std::size_t cap = std::max(ListCap(), std::size_t(c.lineCount));
    bool bell = false;
    for (std::size_t i = 0; i < n; ++i) {
        bell = bell || batch.lines[i].bell;
        if (n - i <= cap) c.pending.emplace_back(batch.Text(i));
    }
    while (c.pending.size() > cap) c.pending.pop_front();

    if (!batch.more && Clock::now() - c.lastRefresh >= kRefresh) {
        Refresh();
    } else {
        c.stale = true;
        if (!c.refreshing) {
            c.refreshing = true;
            WinStartTimer(0, c.client, kRefreshTimer, ULONG(kRefresh.count()));
        }
    }

    const LineBatch::Line& last = batch.lines.back();
    if (bell) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    if (!last.bell && c.beepOnArrival && last.length > 0 && !batch.more)
        WinAlarm(HWND_DESKTOP, WA_NOTE);
}

void RefreshTick() {
    Console& c = *gConsole;
    if (c.stale) {
        Refresh();
    } else {
        WinStopTimer(0, c.client, kRefreshTimer);
        c.refreshing = false;
    }
}

// Sizes the list to the client; the list keeps whole lines, and the frame
// follows it (its top edge stays) so that no partial line shows.
void SizePaper(LONG cx, LONG cy) {
    Console& c = *gConsole;
    if (c.paper == 0) return;
    WinSetWindowPos(c.paper, 0, 0, 0, cx, cy, SWP_MOVE | SWP_SIZE);
    SWP list;
    WinQueryWindowPos(c.paper, &list);
    LONG line =
        std::max<LONG>(1, LONGFROMMR(WinSendMsg(c.paper, LM_QUERYITEMHEIGHT, MPVOID, MPVOID)));
    c.visibleCount = std::max<LONG>(1, list.cy / line - 1);
    if (cx != 0 && cy != 0 && cy != list.cy && !c.snapping) {
        c.snapping = true;
        WinPostMsg(c.client, UM_RESIZEFRAME, MPVOID, MPVOID);
    }
}

// The whole-line snap, from the sizes as they are when it runs: a move and
// size of the frame may have come since it was posted. A frame that keeps the
// stored position is left as it is: that was saved with whole lines, and a
// window manager may not have added its decoration yet, so that the lines
// seen now are not the ones that will show.
void SnapFrame() {
    Console& c = *gConsole;
    c.snapping = false;
    SWP frame, list;
    RECTL client;
    WinQueryWindowPos(c.frame, &frame);
    if (frame.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) return;
    if (c.restored) {
        const FramePosition& p = *c.restored;
        if (frame.x == p.x && frame.y == p.y && frame.cx == p.width && frame.cy == p.height) return;
        c.restored.reset();
    }
    WinQueryWindowRect(c.client, &client);
    WinQueryWindowPos(c.paper, &list);
    LONG difference = client.yTop - list.cy;
    if (client.xRight == 0 || client.yTop == 0 || difference == 0) return;
    WinSetWindowPos(c.frame, 0, frame.x, frame.y + difference, frame.cx, frame.cy - difference,
                    SWP_MOVE | SWP_SIZE);
}

void WriteOldLines() {
    Console& c = *gConsole;
    WinEnableMenuItem(c.menu, IDM_FILE, FALSE);
    WinEnableMenuItem(c.menu, IDM_OPTIONS, FALSE);
    WinEnableMenuItem(c.menu, IDM_PAUSE, FALSE);
    bool wasPaused = c.paused, wasLogging = c.logging;
    if (!wasPaused) SetPaused(true);
    if (!wasLogging) StartLogging();
    bool truncated = false;
    if (c.logging) {
        std::lock_guard hold(c.logMutex);
        for (const std::string& line : c.lines) {
            std::size_t n = std::min(line.size(), kMaxOldLine);
            if (n < line.size()) truncated = true;
            bool shortWrite = false;
            APIRET rc = c.log.WriteLine(line.data(), n, 0, false, shortWrite);
            if (rc != 0 || shortWrite) {
                c.logFailed = true;
                WinPostMsg(c.client, UM_LOGWRITEERROR, MPFROMLONG(shortWrite ? 0 : rc), MPVOID);
                break;
            }
        }
    }
    if (!wasLogging && c.logging) StopLogging();
    if (!wasPaused) SetPaused(false);
    WinEnableMenuItem(c.menu, IDM_FILE, TRUE);
    WinEnableMenuItem(c.menu, IDM_OPTIONS, TRUE);
    WinEnableMenuItem(c.menu, IDM_PAUSE, TRUE);
    if (truncated) WinPostMsg(c.client, UM_LOGTRUNCATED, MPFROMLONG(kMaxOldLine), MPVOID);
}

void LogFileDialog() {
    Console& c = *gConsole;
    LogDialogResult result;
    if (!RunLogDialog(c.frame, c.logFileName, c.logging, result)) return;
    // An empty entry keeps the current name: an empty name would be stored and never open.
    bool changed =
        !result.name.empty() && strcasecmp(result.name.c_str(), c.logFileName.c_str()) != 0;
    if (changed) {
        c.logFileName = result.name;
        SaveLogFileName(c.logFileName);
    }
    if (c.logging && (!result.logNewLines || changed)) StopLogging();
    if (result.logNewLines && !c.logging) StartLogging();
    WinInvalidateRect(c.paper, nullptr, TRUE);
}

void EraseLogFile() {
    Console& c = *gConsole;
    bool wasLogging = c.logging;
    if (wasLogging) StopLogging();
    DosDelete(c.logFileName.c_str());
    if (wasLogging) StartLogging();
}

void SelfTest() {
    Console& c = *gConsole;
    c.selfTest = !c.selfTest;
    WinCheckMenuItem(c.menu, IDM_SELFTEST, c.selfTest);
    int first = ClientPrintf("Murmur: Self Test ");
    int second = ClientPrintf(c.selfTest ? "on.  Double-click on a line?\n" : "off.\n");
    c.selfTestBell = c.selfTest;
    if (first < 0 || second < 0) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        char text[96];
        std::snprintf(text, sizeof text, "Error (%li, %li) from printf() on self-test", long(first),
                      long(second));
        WinMessageBox(HWND_DESKTOP, c.frame, text, "Self-test result...", 0,
                      MB_CANCEL | MB_WARNING | MB_MOVEABLE);
    }
}

void LineChosen() {
    Console& c = *gConsole;
    if (!c.selfTest) return;
    SHORT selected =
        SHORT(SHORT1FROMMR(WinSendMsg(c.paper, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    if (selected < 0) return;
    ClientPrintf("%sMurmur: line %i selected\n", c.selfTestBell ? "\a" : "", int(selected) + 1);
    c.selfTestBell = false;
    WinSendMsg(c.paper, LM_SELECTITEM, MPFROMSHORT(selected), MPFROMSHORT(FALSE));
}

void Help() {
    char title[64];
    std::snprintf(title, sizeof title, "Help about Murmur %s", kVersion);
    WinMessageBox(HWND_DESKTOP, gConsole->frame,
                  "This application displays lines from consenting printf() calls.  "
                  "Please see MURMUR.DOC for more information. ",
                  title, 0, MB_OK | MB_NOICON | MB_MOVEABLE);
}

void Command(USHORT id) {
    Console& c = *gConsole;
    switch (id) {
        case IDM_WRITEOLD:
            WriteOldLines();
            break;
        case IDM_LOGGING:
            c.logging ? StopLogging() : StartLogging();
            break;
        case IDM_TIMESTAMP:
            c.timestamps = !c.timestamps;
            SaveTimestamp(c.timestamps);
            WinCheckMenuItem(c.menu, IDM_TIMESTAMP, c.timestamps.load());
            break;
        case IDM_LOGNAME:
            LogFileDialog();
            break;
        case IDM_ERASELOG:
            EraseLogFile();
            break;
        case IDM_CLOSE:
            WinPostMsg(c.frame, WM_CLOSE, MPVOID, MPVOID);
            break;
        case IDM_ERASELINES:
            WinSendMsg(c.paper, LM_DELETEALL, MPVOID, MPVOID);
            c.lines.clear();
            c.pending.clear();
            c.lineCount = 0;
            break;
        case IDM_BEEP:
            c.beepOnArrival = !c.beepOnArrival;
            WinCheckMenuItem(c.menu, IDM_BEEP, c.beepOnArrival);
            break;
        case IDM_SAVEPOS:
            SavePosition();
            break;
        case IDM_SELFTEST:
            SelfTest();
            break;
        case IDM_PAUSE:
            SetPaused(!c.paused);
            break;
        case IDM_HELP:
            Help();
            break;
        default:
            break;
    }
}

void Initialise() {
    Console& c = *gConsole;
    char title[64];
    std::snprintf(title, sizeof title, "Murmur - %s",
                  c.queue.isDefault ? kVersion : c.queue.shown.c_str());
    WinSetWindowText(c.frame, title);
    c.menu = WinWindowFromID(c.frame, FID_MENU);
    // The self-test's client call always writes to the default queue.
    if (!c.queue.isDefault) WinEnableMenuItem(c.menu, IDM_SELFTEST, FALSE);
    SWCNTRL entry{};
    entry.hwnd = c.frame;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", title);
    WinAddSwitchEntry(&entry);

    ConsoleSettings settings = LoadSettings();
    c.logFileName = settings.logFileName;
    c.timestamps = settings.timestamp;
    WinCheckMenuItem(c.menu, IDM_TIMESTAMP, settings.timestamp);

    RECTL client;
    WinQueryWindowRect(c.client, &client);
    c.paper =
        WinCreateWindow(c.client, WC_LISTBOX, "Paper", WS_VISIBLE | LS_HORZSCROLL, 0, 0,
                        client.xRight, client.yTop, c.client, HWND_TOP, ID_PAPER, nullptr, nullptr);
    WinSetPresParam(c.paper, PP_FONTNAMESIZE, ULONG(std::strlen(kPaperFont) + 1),
                    const_cast<char*>(kPaperFont));
    ULONG state = settings.state == WinState::Min   ? SWP_MINIMIZE
                  : settings.state == WinState::Max ? SWP_MAXIMIZE
                                                    : 0;
    if (settings.position) {
        // Placed before it is shown, so that a window manager maps it there; the
        // frame keeps the outer size once the manager has added its decoration.
        const FramePosition& p = *settings.position;
        WinSetWindowPos(c.frame, HWND_TOP, p.x, p.y, p.width, p.height, SWP_MOVE | SWP_SIZE);
        c.restored = p;
    }
    WinSetWindowPos(c.frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | state);
    WinQueryWindowRect(c.client, &client);
    SizePaper(client.xRight, client.yTop);
    WinSetFocus(HWND_DESKTOP, c.paper);

    if (settings.logging) StartLogging();
    if (APIRET rc = c.reader->Start(); rc != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Sorry, error %i in creating the input queue", int(rc));
        Fatal(text, "Cannot start Murmur...");
    }
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Console* console = gConsole;
    if (console == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Console& c = *console;
    char text[256];
    switch (msg) {
        case WM_CREATE:
            WinPostMsg(hwnd, UM_INIT, MPVOID, MPVOID);
            return nullptr;
        case UM_INIT:
            Initialise();
            return nullptr;
        case WM_SIZE:
            SizePaper(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            return nullptr;
        case UM_RESIZEFRAME:
            SnapFrame();
            return nullptr;
        case WM_PAINT: {
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            if (hps) WinEndPaint(hps);
            return nullptr;
        }
        case WM_COMMAND:
            if (FromUser(mp2)) Command(SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == ID_PAPER && SHORT2FROMMP(mp1) == LN_ENTER) LineChosen();
            return nullptr;
        case UM_QUEUEREADY:
            WinSetWindowPos(c.frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
            WinInvalidateRect(c.paper, nullptr, TRUE);
            return nullptr;
        case UM_QUEUEINUSE:
            std::snprintf(text, sizeof text, "Sorry - MURMUR queue '%s' already in use",
                          c.queue.name.c_str());
            Fatal(text, "Cannot start Murmur...");
            return nullptr;
        case UM_QUEUEERROR:
            std::snprintf(text, sizeof text, "Sorry, error %i in creating the input queue",
                          int(LONGFROMMP(mp1)));
            Fatal(text, "Cannot start Murmur...");
            return nullptr;
        case UM_READERROR:
            std::snprintf(text, sizeof text,
                          "Sorry, error %i (from DosReadQueue) in processing the input queue",
                          int(LONGFROMMP(mp1)));
            Fatal(text, "Ending Murmur...");
            return nullptr;
        case UM_NEWLINE:
            if (c.reader->TakeLines(c.taken)) AddLines(c.taken);
            return nullptr;
        case WM_TIMER:
            if (LONGFROMMP(mp1) == LONG(kRefreshTimer)) RefreshTick();
            return nullptr;
        case UM_LOGOPENERROR:
            std::snprintf(text, sizeof text,
                          "Sorry, error %i (from DosOpen) in opening the log file '%s'",
                          int(LONGFROMMP(mp1)), c.logFileName.c_str());
            Report(text, "Logging not started...");
            return nullptr;
        case UM_LOGWRITEERROR:
            if (c.logging) StopLogging();
            std::snprintf(text, sizeof text,
                          "Sorry, error %i (from DosWrite) while writing the log file '%s'",
                          int(LONGFROMMP(mp1)), c.logFileName.c_str());
            Report(text, "Logging ended...");
            return nullptr;
        case UM_LOGTRUNCATED:
            std::snprintf(
                text, sizeof text,
                "One or more lines were truncated at length %i while writing the log file '%s'",
                int(LONGFROMMP(mp1)), c.logFileName.c_str());
            Report(text, "Truncation warning...");
            return nullptr;
        case WM_SAVEAPPLICATION:
            SavePosition();
            return nullptr;
        case WM_CLOSE:
            SavePosition();
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

HWND ConsoleCreate(const QueueChoice& queue) {
    if (gConsole != nullptr) return 0;
    gConsole = new Console;
    gConsole->queue = queue;
    gConsole->reader = std::make_unique<Reader>(queue.name, gConsole->events);
    HAB hab = WinInitialize(0);
    WinSetCp(0, kUtf8);
    WinRegisterClass(hab, kClientClass, ClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                FCF_MAXBUTTON | FCF_SHELLPOSITION | FCF_ICON | FCF_ACCELTABLE;
    HWND client = 0;
    // The client's WM_CREATE posts UM_INIT, which finds the handles here.
    gConsole->frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kClientClass, " - Console", 0, 0,
                                         ID_RESOURCES, &client);
    gConsole->client = client;
    if (gConsole->frame == 0 || client == 0) {
        ConsoleDestroy();
        return 0;
    }
    return gConsole->frame;
}

int ConsoleDestroy() {
    if (gConsole == nullptr) return 0;
    Console* c = gConsole;
    if (c->reader) c->reader->Stop();
    {
        std::lock_guard hold(c->logMutex);
        c->log.Close();
    }
    if (c->frame) WinDestroyWindow(c->frame);
    int code = c->exitCode;
    gConsole = nullptr;
    delete c;
    return code;
}

}  // namespace murmur
