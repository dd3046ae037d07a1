// quillmon's main window: start-up of the threads, the frame, paint,
// commands, position, help and the ways the program ends.
#include "printmon/quillmon/monitor_window.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"
#include "printmon/host_path.h"
#include "printmon/quillmon/ids.h"

namespace quill {

namespace {

// Runs the main window and ties it to the monitor thread, the logo thread and the short-lived
// threads that write the exit line. PrepareMonitor fills the shared Quillmon, StartThreads passes
// its address to the threads, and CreateQuillmonWindow then publishes the client handle in
// gPostTo, through which the threads post back. ClientProc handles those messages on the window
// thread. WM_CLOSE and UM_MONITORENDED both lead to End, which acts once and calls endProcess
// either directly or after the exit line has been tried.
constexpr const char* kClientClass = "Quillmon";
constexpr ULONG kStack = 12 * 1024;

// An empty subtable with just its zero terminator, shared by the rows below: help is given per
// window or dialog, not per control.
const HELPSUBTABLE_ENTRY kNoItems[] = {{0, 0}};
const HELPTABLE kHelpTable[] = {
    {static_cast<USHORT>(ID_RESOURCES), kNoItems, PANEL_MAIN},
    {static_cast<USHORT>(IDD_FONT), kNoItems, PANEL_FONT},
    {static_cast<USHORT>(IDD_MARGINS), kNoItems, PANEL_MARGINS},
    {static_cast<USHORT>(IDD_PAGINATION), kNoItems, PANEL_PAGINATION},
    {static_cast<USHORT>(IDD_OPTIONS), kNoItems, PANEL_OPTIONS},
    {0, nullptr, 0},
};

// The client, to which the other threads post (0 while there is none).
std::atomic<HWND> gPostTo{0};

void MonitorThread(ULONG_PTR app) {
    Quillmon& q = *reinterpret_cast<Quillmon*>(app);
    RunMonitor(q.ctx, q.output, *q.job);
    // If the message cannot be posted, no window will call End, so the thread ends the process
    // itself.
    if (!WinPostMsg(gPostTo, UM_MONITORENDED, MPVOID, MPVOID)) q.endProcess(0);
}

// The fallback of 0, used when the profile has no such key, means that no logo is shown.
ULONG LogoTime() {
    return static_cast<ULONG>(
        PrfQueryProfileInt(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", 0));
}

void SavePosition(Quillmon& q) {
    SWP swp{};
    // A hidden or minimized frame leaves the saved position alone, so that the place of an icon
    // does not become the window's place at the next start.
    if (!WinQueryWindowPos(q.frame, &swp) || !WinIsWindowVisible(q.frame) ||
        (swp.fl & SWP_MINIMIZE))
        return;
    MonitorSettings s = q.settings.Get();
    s.winx = static_cast<SHORT>(swp.x);
    s.winy = static_cast<SHORT>(swp.y);
    s.wincx = static_cast<SHORT>(swp.cx);
    s.wincy = static_cast<SHORT>(swp.cy);
    q.settings.Set(s);
    SaveWindowPosition(s);
}

// Writes the exit line on a thread of its own, then posts msg to the client.
// The line passes this program's own monitor thread, which may show a box
// meanwhile: the window thread must go on running its loop, not wait.
struct ExitLine {
    std::string device;
    ULONG msg;
};
void ExitLineThread(ULONG_PTR arg) {
    // Takes over the object that WriteExitLineThenPost allocated, so it is freed when the thread
    // function returns.
    std::unique_ptr<ExitLine> job(reinterpret_cast<ExitLine*>(arg));
    WriteExitLine(job->device);
    WinPostMsg(gPostTo, job->msg, MPVOID, MPVOID);
}
void WriteExitLineThenPost(const std::string& device, ULONG msg) {
    TID tid = 0;
    // The job holds its own copy of the device name, because the thread can outlive the caller's
    // string.
    auto* job = new ExitLine{device, msg};
    if (DosCreateThread(&tid, ExitLineThread, reinterpret_cast<ULONG_PTR>(job), 0, kStack) !=
        NO_ERROR) {
        // No thread took the job, so it is freed here, and msg is posted without an exit line:
        // closing must go on either way.
        delete job;
        WinPostMsg(gPostTo, msg, MPVOID, MPVOID);
    }
}

// The end of the program: the exit line once more when flushjob asks for
// it, then the process ends with code 0.
void End(Quillmon& q, bool flush) {
    // A second call is normal. After WM_CLOSE the exit line can end the monitor thread, whose
    // UM_MONITORENDED then arrives here too; without the flag it would write another line or end
    // the process before the first one is out. A plain bool is enough because End runs on the
    // window thread alone.
    if (q.ending) return;
    q.ending = true;
    q.job->RequestExit();
    // Here the process does not end yet: the message loop goes on until the writing thread posts
    // UM_ENDNOW.
    if (flush && q.settings.Get().flushjob)
        WriteExitLineThenPost(q.ctx.device, UM_ENDNOW);
    else
        q.endProcess(0);
}

// A capture-file failure, told in a box of the monitor thread (which waits
// for it, as the record loop then does); before the window system is up,
// on the standard error stream.
void CaptureFailed(const char* call, APIRET status) {
    // A message box needs a queue on the thread that shows it, so each calling thread makes its
    // own at its first failure and keeps it. A nonzero gPostTo serves as the sign that the window
    // system is up.
    thread_local HMQ queue = 0;
    if (queue == 0 && gPostTo != 0) {
        queue = WinCreateMsgQueue(WinInitialize(0), 0);
        // This thread runs no message loop that could answer WM_QUIT, so its queue is taken out of
        // the system's shutdown sequence.
        if (queue != 0) WinCancelShutdown(queue, TRUE);
    }
    const std::string text = std::to_string(status);
    // The failed call is the box's title and the status number its text. Without a queue, or when
    // the box itself fails, the same two go to standard error.
    if (queue == 0 || WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), call, 0,
                                    MB_OK | MB_ERROR) == MBID_ERROR)
        std::fprintf(stderr, "\n %s%s\n", call, text.c_str());
}

void Paint(Quillmon& q, HWND hwnd) {
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, CLR_BACKGROUND);
    const std::vector<std::string> lines = WindowLines(q);
    // One place for each string that WindowLines returns; the loop relies on there being three.
    const ULONG places[3] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
    for (int i = 0; i < 3; ++i) {
        RECTL line = r;
        WinDrawText(hps, -1, lines[static_cast<size_t>(i)].c_str(), &line, CLR_NEUTRAL,
                    CLR_BACKGROUND, DT_CENTER | places[i]);
    }
    WinEndPaint(hps);
    if (!q.firstPaint) return;
    // Cleared before the steps below, since minimizing can bring on further paints and the
    // start-up work must happen once.
    q.firstPaint = false;
    if (q.settings.Get().start_minimized) WinSetWindowPos(q.frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    // Posted rather than run here, so that painting is finished before the About dialog starts its
    // own message loop.
    if (LogoTime() != 0) WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), MPVOID);
}

void Command(Quillmon& q, USHORT id) {
    switch (id) {
        case IDM_MARGINS:
            RunDialog(q, IDD_MARGINS);
            break;
        case IDM_FONT:
            RunDialog(q, IDD_FONT);
            break;
        case IDM_PAGINATION:
            RunDialog(q, IDD_PAGINATION);
            break;
        case IDM_OPTIONS:
            RunDialog(q, IDD_OPTIONS);
            break;
        case IDM_SAVEDEFAULTS:
            SaveDefaults(q.settings.Get());
            break;
        case IDM_RESTOREDEFAULTS: {
            MonitorSettings s = q.settings.Get();
            RestoreDefaults(s);
            q.settings.Set(s);
            // The client shows the point size, the font and the pages per sheet, all of which may
            // just have changed.
            WinInvalidateRect(q.client, nullptr, FALSE);
            break;
        }
        case IDM_EXIT:
            // The position is saved first: the exit line's close record ends the
            // monitor thread, which may end the process before the line is out.
            q.job->RequestExit();
            SavePosition(q);
            WriteExitLineThenPost(q.ctx.device, WM_CLOSE);
            break;
        case IDM_ABOUT:
            // Comes before RunDialog, which returns only when the dialog is dismissed. LogoThread
            // waits on this semaphore and counts the display time from its clearing; cleared
            // afterwards, it could not close the box in time.
            DosSemClear(q.logoSemaphore);
            RunDialog(q, IDD_ABOUT);
            break;
        case IDM_EXTHELP:
        case IDM_EXTHELP_KEY:
            if (q.help) WinSendMsg(q.help, HM_EXT_HELP, MPVOID, MPVOID);
            break;
        case IDM_KEYSHELP:
            if (q.help) WinSendMsg(q.help, HM_KEYS_HELP, MPVOID, MPVOID);
            break;
        case IDM_HELPINDEX:
            if (q.help) WinSendMsg(q.help, HM_HELP_INDEX, MPVOID, MPVOID);
            break;
        default:
            break;
    }
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Quillmon& q = App();
    switch (msg) {
        case WM_PAINT:
            Paint(q, hwnd);
            return MRFROMLONG(0);
        case WM_COMMAND:
            Command(q, SHORT1FROMMP(mp1));
            return MRFROMLONG(0);
        case WM_SAVEAPPLICATION:
            SavePosition(q);
            return MRFROMLONG(0);
        case HM_QUERY_KEYS_HELP:
            return MRFROMSHORT(PANEL_KEYS);
        case HM_ERROR:
            WinMessageBox(HWND_DESKTOP, q.frame, "Help Terminated Due to Error",
                          "Help Creation Error", 0, MB_OK | MB_ERROR);
            if (q.help) WinDestroyHelpInstance(q.help);
            // With the handle at 0, the help commands and DestroyQuillmonWindow skip the destroyed
            // instance.
            q.help = 0;
            return MRFROMLONG(0);
        case UM_ENDNOW:
            q.endProcess(0);
            return MRFROMLONG(0);
        case UM_MONITORENDED:
            // Flushing is considered only when the monitor stopped with kStopAfterRecord; with
            // another status the process ends without an exit line.
            End(q, q.ctx.lastStatus == kStopAfterRecord);
            return MRFROMLONG(0);
        case WM_CLOSE:
            End(q, true);
            return MRFROMLONG(0);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

Quillmon::Quillmon() {
    endProcess = [](int code) {
        // _exit does not flush the stdio buffers as exit does, so they are written out here.
        std::fflush(nullptr);
        _exit(code);  // the window system's state is not torn down from a handler
    };
}

namespace {
Quillmon* gApp = nullptr;
}

Quillmon& App() {
    if (gApp == nullptr) gApp = new Quillmon;  // lives until the process ends
    return *gApp;
}

// The pointer is not owned: the caller keeps the object alive while App can return it. After a
// null pointer the next App call makes a new object.
void UseApp(Quillmon* q) {
    gApp = q;
}

void PrepareMonitor(Quillmon& q, const CommandLine& cmd) {
    q.cmd = cmd;
    MonitorSettings s;  // point size 10, "Helvetica", font number 4
    LoadSettings(s);
    q.settings.Set(s);
    q.ctx.device = cmd.device;
    q.ctx.fileMode = cmd.fileMode;
    q.ctx.outputFile = CommandLinePath(cmd.outputFile);
    q.ctx.dumpFile = CommandLinePath("QUILLMON.DMP");
    q.ctx.settings = &q.settings;
    q.ctx.captureFailed = CaptureFailed;
    // Built after ctx is filled, because the file mode and both paths are taken from there.
    q.job =
        std::make_unique<MonitorJob>(q.output, q.ctx.fileMode, q.ctx.outputFile, q.ctx.dumpFile);
    if (cmd.dump) q.job->SwitchDumpOn();
}

APIRET StartThreads(Quillmon& q) {
    TID tid = 0;
    if (APIRET rc =
            DosCreateThread(&tid, MonitorThread, reinterpret_cast<ULONG_PTR>(&q), 0, kStack);
        rc != NO_ERROR)
        return rc;
    // The process id and this counter keep the semaphore's name unique, also when one process
    // calls StartThreads again: the first call in process 1234 uses a name ending in LOGO1234.1,
    // the second LOGO1234.2.
    static std::atomic<int> count{0};
    const std::string name = "\\SEM\\QUILLMON\\LOGO" + std::to_string(DosQueryProcessId()) + "." +
                             std::to_string(++count);
    // Set before LogoThread starts, so that its wait lasts until the About command clears the
    // semaphore or the wait times out.
    if (DosCreateSem(CSEM_NOEXCLUSIVE, &q.logoSemaphore, name.c_str()) == NO_ERROR)
        DosSemSet(q.logoSemaphore);
    return DosCreateThread(&tid, LogoThread, reinterpret_cast<ULONG_PTR>(&q), 0, kStack);
}

BOOL RegisterQuillmonClass(HAB hab) {
    return WinRegisterClass(hab, kClientClass, ClientProc, CS_SIZEREDRAW, 4);
}

bool CreateQuillmonWindow(Quillmon& q) {
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    q.frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kClientClass, "QuillMon", 0, 0,
                                 ID_RESOURCES, &q.client);
    if (q.frame == 0) {
        DosBeep(220, 1000);
        return false;
    }
    if (q.client == 0) {
        DosBeep(880, 100);
        return false;
    }
    // From here on the other threads can reach the window, and CaptureFailed uses boxes instead of
    // standard error.
    gPostTo = q.client;
    const MonitorSettings s = q.settings.Get();
    // Shown first: the size then counts the desktop's decoration as a query does.
    WinShowWindow(q.frame, TRUE);
    WinSetWindowPos(q.frame, 0, s.winx, s.winy, s.wincx, s.wincy,
                    SWP_MOVE | SWP_SIZE | SWP_ACTIVATE);

    HELPINIT hi;
    hi.phtHelpTable = kHelpTable;
    hi.pszHelpWindowTitle = "Help for QuillMon";
    hi.pszHelpLibraryName = "quillmon.hlp";
    q.help = WinCreateHelpInstance(q.hab, &hi);
    // Missing help is not a failure: the user is told, and the function still returns true.
    if (q.help == 0) {
        WinMessageBox(HWND_DESKTOP, q.frame,
                      "In CONFIG.SYS, set HELP= path to program.HLP file. Program can be used "
                      "anyway.",
                      "Help Not Available", 0, MB_OK | MB_WARNING);
    } else {
        WinAssociateHelpInstance(q.help, q.frame);
    }
    return true;
}

void DestroyQuillmonWindow(Quillmon& q) {
    // Cleared first, so that other threads stop picking up a handle that is about to become
    // invalid.
    gPostTo = 0;
    if (q.help) WinDestroyHelpInstance(q.help);
    q.help = 0;
    if (q.frame) WinDestroyWindow(q.frame);
    // Destroying the frame destroys its client as well, so both handles are dropped together.
    q.frame = q.client = 0;
}

// With the built-in settings and LPT1 the middle line reads "10 pt Helvetica will be used for text
// on LPT1."; in file mode " to " and the file name as typed, not the resolved path, come before
// the full stop. An nframes of 1 gives "1 page will be", 2 gives "2 pages will be".
std::vector<std::string> WindowLines(const Quillmon& q) {
    const MonitorSettings s = q.settings.Get();
    std::string middle;
    if (q.ctx.openFailed) {
        middle = "Monitor Open Failed for " + q.ctx.device;
    } else {
        middle = std::to_string(s.point_size) + " pt " + s.FONTNAME + " will be used for text on " +
                 q.ctx.device + (q.ctx.fileMode ? " to " + q.cmd.outputFile : "") + ".";
    }
    const std::string frames =
        std::to_string(s.nframes) + (s.nframes > 1 ? " pages will be printed on each sheet."
                                                   : " page will be printed on each sheet.");
    return {"QuillMon PostScript Text Handler", middle, frames};
}

void WriteExitLine(const std::string& device) {
    HFILE h = 0;
    ULONG action = 0, written = 0;
    // An existing device is opened, none is created. If that fails the function returns silently,
    // and ExitLineThread still posts its message.
    if (DosOpen(device.c_str(), &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return;
    DosWrite(h, "%", 1, &written);
    // Together with the byte written before, the port receives "%!QuillMon Exit selected. " and a
    // line end; sizeof less 1 leaves out the terminating zero.
    const char line[] = "!QuillMon Exit selected. \r\n";
    DosWrite(h, line, sizeof line - 1, &written);
    DosClose(h);
}

}  // namespace quill
