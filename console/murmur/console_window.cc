#include "console/murmur/console_window.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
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
constexpr std::size_t kMaxOldLine = 500;       // Write all old lines cuts longer lines
constexpr std::size_t kMaxElementText = 4095;  // bound on what an element's text is read for
constexpr auto kLineSpin = std::chrono::microseconds(200);  // see ConsoleAwaitLine

// Posts the reader's news to the window from the reader thread.
class WindowEvents : public ReaderEvents {
  public:
    void ThreadStarted() override;
    void ThreadEnding() override;
    void QueueReady() override;
    void QueueInUse() override;
    void QueueError(APIRET rc) override;
    void ReadError(APIRET rc) override;
    void NewLine(const char* text, int length, bool bell, ULONG pending) override;
    void LogLine(const char* text, int length, ULONG stamp) override;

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
    std::atomic<ULONG> pending{0};
    // Lines posted (counted once in the window's queue, so a line may be
    // taken before it is counted) and taken: the next line is in the queue
    // once postedLines runs ahead of takenLines.
    std::atomic<unsigned> postedLines{0};
    unsigned takenLines = 0;
    bool burst = false;  // the last line taken had more waiting
    bool paused = false;
    bool beepOnArrival = false;
    bool selfTest = false;
    bool selfTestBell = false;
    bool snapping = false;  // a whole-line resize of the frame is under way
    bool holding = false;   // the list's repainting waits for the end of a burst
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

void WindowEvents::NewLine(const char* text, int length, bool bell, ULONG pending) {
    gConsole->pending = pending;
    // The text is NUL-terminated by the client; a malformed element is read no further than its
    // NUL.
    length = int(strnlen(text, std::min<std::size_t>(std::size_t(length), kMaxElementText)));
    if (!WinPostMsg(gConsole->client, UM_NEWLINE, MPFROMP(text),
                    MPFROM2SHORT(length, bell ? 1 : 0)))
        gConsole->reader->LineTaken();  // no window to take it: do not hold the reader
    else
        gConsole->postedLines.fetch_add(1, std::memory_order_release);
}

void WindowEvents::LogLine(const char* text, int length, ULONG stamp) {
    Console& c = *gConsole;
    if (!c.logging) return;
    std::lock_guard hold(c.logMutex);
    if (!c.log.IsOpen() || c.logFailed) return;
    std::size_t n = strnlen(text, std::min<std::size_t>(std::size_t(length), kMaxElementText));
    bool shortWrite = false;
    APIRET rc = c.log.WriteLine(text, n, LONG(stamp), c.timestamps, shortWrite);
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

void SetPaused(bool paused) {
    Console& c = *gConsole;
    c.paused = paused;
    c.reader->SetFlowing(!paused);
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

void AddLine(const char* text, int length, bool bell) {
    Console& c = *gConsole;
    if (c.lineCount >= kMaxLines && c.lineCount > c.visibleCount) {
        WinSendMsg(c.paper, LM_DELETEITEM, MPFROMSHORT(0), MPVOID);
        --c.lineCount;
    }
    std::string line(text, std::size_t(length));
    WinSendMsg(c.paper, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
    ULONG pending = c.pending;
    ++c.takenLines;
    c.burst = pending != 0;
    c.reader->LineTaken();
    ++c.lineCount;
    // A burst costs one repaint, as it costs one scroll.
    if (pending != 0 && !c.holding) {
        c.holding = true;
        WinEnableWindowUpdate(c.paper, FALSE);
    }
    if (c.lineCount > c.visibleCount && pending == 0)
        WinSendMsg(c.paper, LM_SETTOPINDEX, MPFROMSHORT(c.lineCount - c.visibleCount), MPVOID);
    if (pending == 0 && c.holding) {
        c.holding = false;
        WinEnableWindowUpdate(c.paper, TRUE);
    }
    if (bell) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    } else if (c.beepOnArrival && length > 0 && pending == 0) {
        WinAlarm(HWND_DESKTOP, WA_NOTE);
    }
}

// Sizes the list to the client; the list keeps whole lines, and the frame
// follows it once (its top edge stays) so that no partial line shows.
void SizePaper(LONG cx, LONG cy) {
    Console& c = *gConsole;
    if (c.paper == 0) return;
    WinSetWindowPos(c.paper, 0, 0, 0, cx, cy, SWP_MOVE | SWP_SIZE);
    SWP list;
    WinQueryWindowPos(c.paper, &list);
    LONG line =
        std::max<LONG>(1, LONGFROMMR(WinSendMsg(c.paper, LM_QUERYITEMHEIGHT, MPVOID, MPVOID)));
    c.visibleCount = std::max<LONG>(1, list.cy / line - 1);
    LONG difference = cy - list.cy;
    SWP frame;
    WinQueryWindowPos(c.frame, &frame);
    bool restored = !(frame.fl & (SWP_MINIMIZE | SWP_MAXIMIZE));
    if (c.snapping) {
        c.snapping = false;
        return;
    }
    if (restored && cx != 0 && cy != 0 && difference != 0) {
        c.snapping = true;
        WinPostMsg(c.client, UM_RESIZEFRAME, MPFROM2SHORT(frame.x, frame.y + difference),
                   MPFROM2SHORT(frame.cx, frame.cy - difference));
    }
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
        int count = SHORT1FROMMR(WinSendMsg(c.paper, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        for (int i = 0; i < count; ++i) {
            char text[kMaxOldLine + 1] = {};
            WinSendMsg(c.paper, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
            LONG full =
                SHORT1FROMMR(WinSendMsg(c.paper, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i), MPVOID));
            if (full > LONG(kMaxOldLine)) truncated = true;
            bool shortWrite = false;
            APIRET rc = c.log.WriteLine(text, std::strlen(text), 0, false, shortWrite);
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
    ULONG state = settings.state == WinState::Min   ? SWP_MINIMIZE
                  : settings.state == WinState::Max ? SWP_MAXIMIZE
                                                    : 0;
    if (settings.position) {
        // Shown first, so that the stored size includes the frame's decoration.
        const FramePosition& p = *settings.position;
        WinSetWindowPos(c.frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
        WinSetWindowPos(c.frame, HWND_TOP, p.x, p.y, p.width, p.height, SWP_MOVE | SWP_SIZE);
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
        case UM_RESIZEFRAME: {
            SWP frame;
            WinQueryWindowPos(c.frame, &frame);
            if (frame.fl & (SWP_MINIMIZE | SWP_MAXIMIZE))
                return nullptr;  // minimised or maximised since
            WinSetWindowPos(c.frame, 0, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)),
                            SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
            return nullptr;
        }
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
            AddLine(static_cast<const char*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2),
                    SHORT2FROMMP(mp2) != 0);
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
    if (!gConsole->reader->Init()) {
        ConsoleDestroy();
        return 0;
    }
    HAB hab = WinInitialize(0);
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

void ConsoleAwaitLine() {
    Console* c = gConsole;
    if (c == nullptr || !c->burst) return;
    c->burst = false;
    auto until = std::chrono::steady_clock::now() + kLineSpin;
    do {
        for (int i = 0; i < 64; ++i)
            if (int(c->postedLines.load(std::memory_order_acquire) - c->takenLines) > 0) return;
    } while (std::chrono::steady_clock::now() < until);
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
