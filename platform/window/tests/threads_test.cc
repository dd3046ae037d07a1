// Windows owned by a worker thread: its dialogs (with timers), message
// boxes, font dialog and frames run their procedures on that thread from its
// own loops while the main window goes on; sends cross both ways.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/window/tests/harness.h"

namespace {

// Most tests build a MainFrame, start a thread that creates windows or boxes, and run the main
// loop until that thread reports back. Worker() gives the thread a queue and posts UM_DONE at its
// end; MainClient turns that into WM_QUIT, which ends RunLoop(). Window procedures record the
// thread they run on and count events in globals, and the tests check these after joining. Hooks
// stand in for the user and run without captures, so what they share is static or global. Where
// the main thread must wait for a worker, it keeps processing events through PumpUntil().
constexpr ULONG UM_DONE = WM_USER + 1;
constexpr ULONG UM_ADD = WM_USER + 2;
constexpr ULONG UM_ASKBACK = WM_USER + 3;  // main: send UM_ADD to the window in mp1
constexpr ULONG ID_PROGRESS = 830;
constexpr ULONG ID_TEXT = 832;
constexpr ULONG ID_ENTRY = 834;
constexpr ULONG ID_CANCEL = 810;

std::thread::id gMainThread;
// Nothing clears this flag, so one stray call stays visible to a later check.
std::atomic<bool> gOffMain{false};  // a main window's procedure ran elsewhere
std::atomic<int> gPaints{0};
// Set by the dialog hook on the worker, then read and cleared by the main client's timer.
std::atomic<HWND> gDialog{0};
// Counted by both timed dialog procedures, so each test that uses them sets it to zero first.
std::atomic<int> gTicks{0};
std::atomic<int> gCommands{0};  // WM_COMMAND at the main client

// Serves as the main window for the tests: it counts paints and commands, answers sums for sends,
// and presses the dialog's Cancel from its timer.
MRESULT EXPENTRY MainClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (std::this_thread::get_id() != gMainThread) gOffMain = true;
    switch (msg) {
        case WM_PAINT: {
            ++gPaints;
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            WinFillRect(hps, &r, CLR_WHITE);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_TIMER:  // repaints while the worker's dialog runs; presses its Cancel at last
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // Clearing the handle afterwards keeps later ticks from clicking a dialog that is
            // already dismissed.
            if (gTicks >= 5 && gDialog != 0) {
                WinSendDlgItemMsg(gDialog, ID_CANCEL, BM_CLICK, nullptr, nullptr);
                gDialog = 0;
            }
            return nullptr;
        case UM_ADD:
            return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
        case WM_COMMAND:
            ++gCommands;
            return nullptr;
        case UM_ASKBACK:  // sends to the worker's window while the worker waits for us
            // The worker is itself inside a send to this window and must still answer: 400 plus
            // the 2 it passed makes the 402 the test expects.
            return WinSendMsg(HWNDFROMMP(mp1), UM_ADD, MPFROMLONG(400), mp2);
        case UM_DONE:
            // The quit message goes through the queue and ends the main loop the test is running.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

struct MainFrame {
    HWND frame = 0;
    HWND client = 0;
    MainFrame() {
        TestAnchor();
        // Recorded before the window is created, because creating it already calls MainClient,
        // which compares against this id.
        gMainThread = std::this_thread::get_id();
        WinRegisterClass(TestAnchor(), "MainClient", MainClient, CS_SIZEREDRAW, 4);
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "MainClient", "Main", 0, 0, 1, &client);
        WinSetWindowPos(frame, 0, 30, 30, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinTestProcessEvents();
    }
    ~MainFrame() { WinDestroyWindow(frame); }
};

/// Runs the main thread's window events until done() holds; false after 10 s.
template <class F>
bool PumpUntil(F done) {
    // The condition is checked again on return, so one that comes true in the last round still
    // counts.
    for (int i = 0; i < 10000 && !done(); ++i) {
        // A worker may need this thread to get on, so sleeping alone could keep the condition from
        // ever coming true.
        WinTestProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

/// A worker thread with its own queue; body runs there, then UM_DONE reaches the main client.
template <class F>
std::thread Worker(HWND mainClient, F body) {
    // The body is copied into the thread, but what it captures by reference is not; callers must
    // join before those locals go away.
    return std::thread([mainClient, body] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        body(hab);
        WinDestroyMsgQueue(hmq);
        // Posted after the queue is gone, so the main loop ends only once the worker's cleanup is
        // done.
        WinPostMsg(mainClient, UM_DONE, nullptr, nullptr);
    });
}

// --- A modal dialog with a timer ----------------------------------------------------------------

struct Progress {
    HWND mainClient = 0;
    // Filled in by the worker before it opens the dialog; ProgressProc compares each call against
    // it.
    std::thread::id worker;
    bool offWorker = false;  // a message reached the procedure on another thread
    bool initialised = false;
    // Stays 0 unless the exchange on the second tick completes.
    ULONG echo = 0;  // our send to the main window, which sent back to us
    char entry[32] = {};
    char text[32] = {};
    bool hookOnWorker = false;
};

// The Progress record comes in with WM_INITDLG and is then kept in the window words. Messages
// before that find a null pointer, so the thread check skips them. WM_INITDLG itself goes on to
// the default procedure after the setup.
MRESULT EXPENTRY ProgressProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = static_cast<Progress*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (msg == WM_INITDLG) {
        p = static_cast<Progress*>(mp2);
        WinSetWindowPtr(hwnd, QWL_USER, p);
        p->initialised = true;
        WinStartTimer(0, hwnd, 1, 5);
    }
    if (p != nullptr && std::this_thread::get_id() != p->worker) p->offWorker = true;
    switch (msg) {
        case WM_TIMER: {
            // Keeps this tick's number, so the text and the test below agree on it.
            int n = ++gTicks;
            char line[32];
            std::snprintf(line, sizeof line, "%d Seconds Elapsed", n);
            WinSetDlgItemText(hwnd, ID_TEXT, line);
            if (n == 2)  // both ways at once: the main window sends back while we wait
                p->echo = LONGFROMMR(
                    WinSendMsg(p->mainClient, UM_ASKBACK, MPFROMHWND(hwnd), MPFROMLONG(2)));
            return nullptr;
        }
        case UM_ADD:
            return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
        case WM_COMMAND:
            // The timer stops first, and both texts are read while the controls still exist,
            // before the dialog is dismissed.
            WinStopTimer(0, hwnd, 1);
            WinQueryDlgItemText(hwnd, ID_ENTRY, sizeof p->entry, p->entry);
            WinQueryDlgItemText(hwnd, ID_TEXT, sizeof p->text, p->text);
            // The low half of mp1 is the id of the button, 810 for Cancel, and becomes the result
            // of WinDlgBox.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

TEST(WorkerWindows, AModalDialogWithATimerRunsOnItsThreadWhileTheMainWindowRepaints) {
    MainFrame m;
    WinDefineDialog(0, ID_PROGRESS,
                    {"Transferring File",
                     {{WC_STATIC, ID_TEXT, "Initializing File Transfer", WS_VISIBLE | SS_TEXT},
                      {WC_ENTRYFIELD, ID_ENTRY, "", WS_VISIBLE | WS_TABSTOP},
                      {WC_BUTTON, ID_CANCEL, "Cancel", WS_VISIBLE | BS_PUSHBUTTON}}});
    // Static because the hook below can't capture it.
    static Progress p;
    p.mainClient = m.client;
    gTicks = 0;
    WinSetDialogHook(
        [](HWND dlg, ULONG id, void*) {
            // The hook is called with the id of the dialog, and other dialogs are left alone.
            if (id != ID_PROGRESS) return;
            p.hookOnWorker = std::this_thread::get_id() == p.worker && WinIsWindowVisible(dlg);
            HWND entry = WinWindowFromID(dlg, ID_ENTRY);
            WinSetFocus(HWND_DESKTOP, entry);
            WinTestKey(entry, 0, 'o', 0);
            WinTestKey(entry, 0, 'k', 0);
            // Published last: the main client presses Cancel only once it sees a handle, so "ok"
            // is typed by then.
            gDialog = dlg;
        },
        nullptr);
    ULONG result = 0;
    std::thread worker = Worker(m.client, [&](HAB) {
        // Must come before the dialog opens, or the first messages would be compared with an empty
        // id.
        p.worker = std::this_thread::get_id();
        result = WinDlgBox(HWND_DESKTOP, m.frame, ProgressProc, 0, ID_PROGRESS, &p);
    });
    // Every 5 ms this makes the main client repaint and look whether five ticks have passed.
    WinStartTimer(TestAnchor(), m.client, 9, 5);
    gPaints = 0;
    RunLoop();  // until the worker is done
    // The plain fields of p and the result are written by the worker; the join makes them safe to
    // read here.
    worker.join();
    WinStopTimer(TestAnchor(), m.client, 9);
    WinSetDialogHook(nullptr, nullptr);

    EXPECT_EQ(result, ID_CANCEL) << "pressed from the main thread";
    EXPECT_TRUE(p.initialised);
    EXPECT_TRUE(p.hookOnWorker) << "the hook runs on the dialog's thread, the dialog showing";
    EXPECT_FALSE(p.offWorker) << "the dialog procedure runs on its own thread only";
    EXPECT_FALSE(gOffMain.load());
    EXPECT_GE(gTicks.load(), 5);
    EXPECT_EQ(p.echo, 402u);
    EXPECT_STREQ(p.entry, "ok");
    // The Cancel may come while the last tick's text is on its way (a send is
    // served while the sender waits): the count shown is the last or the one before.
    int shown = std::atoi(p.text);
    // With gTicks at 6 the text may say 6 or 5.
    EXPECT_TRUE(shown == gTicks || shown == gTicks - 1) << p.text;
    // Rebuilding the line checks the whole text, since atoi stops at the first character after the
    // number.
    EXPECT_EQ(std::string(p.text), std::to_string(shown) + " Seconds Elapsed");
    EXPECT_GE(gPaints.load(), 3) << "the main window repainted meanwhile";
}

MRESULT EXPENTRY AutokeyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinStartTimer(0, hwnd, 1, 5);
            return nullptr;
        case WM_TIMER:
            // The third tick ends everything: no more ticks, the dialog is hidden, and the quit
            // message goes to the dialog's own thread, where it ends the loop of the test.
            if (++gTicks == 3) {
                WinStopTimer(0, hwnd, 1);
                WinDismissDlg(hwnd, 1001);
                WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            }
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

TEST(WorkerWindows, AModelessDialogsTimerTicksThroughItsThreadsMessageLoop) {
    MainFrame m;
    WinDefineDialog(0, 1000,
                    {"Autokey Processing",
                     {{WC_STATIC, 1003, "0 Seconds Elapsed", WS_VISIBLE | SS_TEXT},
                      {WC_BUTTON, 1001, "Cancel", WS_VISIBLE | BS_PUSHBUTTON}},
                     FS_DLGBORDER | WS_VISIBLE});
    gTicks = 0;
    bool shown = false, hidden = false;
    int dispatched = 0;
    std::thread worker = Worker(m.client, [&](HAB hab) {
        HWND dlg = WinLoadDlg(HWND_DESKTOP, m.frame, AutokeyProc, 0, 1000, nullptr);
        shown = WinIsWindowVisible(dlg) != FALSE;
        QMSG q;
        // The quit message makes WinGetMsg return false, so it is not counted among the dispatched
        // ones.
        while (WinGetMsg(hab, &q, 0, 0, 0)) {
            WinDispatchMsg(hab, &q);
            ++dispatched;
        }
        // Dismissing only hides a modeless dialog, so the handle is still good here and the window
        // is destroyed separately.
        hidden = WinIsWindowVisible(dlg) == FALSE;
        WinDestroyWindow(dlg);
    });
    RunLoop();
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(gTicks.load(), 3);
    EXPECT_EQ(dispatched, 3) << "each tick once through WinGetMsg";
}

// --- Message box and font dialog
// --------------------------------------------------------------------

TEST(WorkerWindows, MessageBoxesAndTheFontDialogAnswerOnTheirThread) {
    MainFrame m;
    // Static so that the hook, which has no captures, can write it.
    static std::thread::id boxThread;
    WinSetMessageBoxHook(
        [](PCSZ, PCSZ, ULONG, void*) -> ULONG {
            boxThread = std::this_thread::get_id();
            return MBID_NO;
        },
        nullptr);
    WinSetFontDlgHook(
        [](char* family, LONG* size, USHORT*, void*) -> ULONG {
            std::strcpy(family, "DejaVu Sans Mono");
            *size = 14;
            return DID_OK;
        },
        nullptr);
    std::thread::id workerId;
    ULONG withQueue = 0, withoutQueue = 0;
    FONTDLG fd{};
    std::thread worker = Worker(m.client, [&](HAB) {
        workerId = std::this_thread::get_id();
        // The owner belongs to the main thread, yet the hook must be called on the worker that
        // asked.
        withQueue = WinMessageBox(HWND_DESKTOP, m.frame,
                                  "File Transfer Already in Progress\rAbort Current File Transfer?",
                                  "Failed!", 0, MB_YESNO | MB_DEFBUTTON2 | MB_ERROR);
        WinFontDlg(HWND_DESKTOP, m.frame, &fd);
    });
    RunLoop();
    worker.join();
    EXPECT_EQ(withQueue, MBID_NO);
    EXPECT_EQ(boxThread, workerId);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.fAttrs.szFacename, "DejaVu Sans Mono");
    // The size 14 sits in the upper 16 bits.
    EXPECT_EQ(fd.fxPointSize >> 16, 14);

    // A thread that never made a queue (a monitor thread) may show a box too.
    WinSetMessageBoxHook([](PCSZ, PCSZ, ULONG, void*) -> ULONG { return MBID_OK; }, nullptr);
    // Worker() would create a queue, so this thread is started directly and posts UM_DONE itself
    // to end the loop below.
    std::thread plain([&] {
        withoutQueue = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "5", "DosWrite ", 0, MB_OK);
        WinPostMsg(m.client, UM_DONE, nullptr, nullptr);
    });
    RunLoop();
    plain.join();
    EXPECT_EQ(withoutQueue, MBID_OK);
    WinSetMessageBoxHook(nullptr, nullptr);
    WinSetFontDlgHook(nullptr, nullptr);
}

// --- A frame of a worker
// ----------------------------------------------------------------------------

struct WorkerClient {
    // Set before the window is created, as PaintedClient compares it from the first message on.
    std::thread::id worker;
    std::atomic<bool> offWorker{false};
    std::atomic<int> chars{0};
    std::atomic<int> paints{0};
    std::atomic<HWND> client{0};
    std::atomic<HWND> frame{0};
};
// Global because PaintedClient gets nothing but its window and message to find it by.
WorkerClient gW;

// Paints red with a blue corner so that the test can tell from two pixels that the drawing and its
// origin are right.
MRESULT EXPENTRY PaintedClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (std::this_thread::get_id() != gW.worker) gW.offWorker = true;
    switch (msg) {
        case WM_PAINT: {
            ++gW.paints;
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            WinFillRect(hps, &r, CLR_RED);
            RECTL corner{0, 0, 10, 10};
            WinFillRect(hps, &corner, CLR_BLUE);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_CHAR:
            // Releasing a key also arrives as WM_CHAR; counting only presses gives 2 for two typed
            // letters.
            if (!(SHORT1FROMMP(mp1) & KC_KEYUP) && SHORT1FROMMP(mp2) == 'z') ++gW.chars;
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

TEST(WorkerWindows, AWorkersFramePaintsAndTakesKeysOnItsThread) {
    MainFrame m;
    std::atomic<bool> ready{false};
    std::thread worker = Worker(m.client, [&](HAB hab) {
        gW.worker = std::this_thread::get_id();
        WinRegisterClass(hab, "WorkerClient", PaintedClient, CS_SIZEREDRAW, 4);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL;
        HWND client = 0;
        HWND frame =
            WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "WorkerClient", "Worker", 0, 0, 2, &client);
        WinSetWindowPos(frame, 0, 200, 100, 240, 160, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinSetFocus(HWND_DESKTOP, client);
        gW.client = client;
        gW.frame = frame;
        // Set after both handles are stored, so the main thread finds them filled in when it sees
        // the flag.
        ready = true;
        QMSG q;
        while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
        WinDestroyWindow(frame);
    });
    // The main thread may not touch the handles before this holds.
    ASSERT_TRUE(PumpUntil([&] { return ready.load(); }));
    HWND client = gW.client;
    WinInvalidateRect(client, nullptr, FALSE);  // from the main thread
    WinTestProcessEvents();
    EXPECT_GE(gW.paints.load(), 1);
    std::string png = std::string(TESSARO_BIN_DIR) + "/worker_frame.png";
    EXPECT_TRUE(WinTestRenderToFile(gW.frame, png.c_str()));
    // Point (50, 50) lies outside the 10 by 10 corner and is red; (2, 2) lies inside it and is
    // blue.
    EXPECT_EQ(WinTestQueryPel(client, 50, 50), 0xFF0000);
    EXPECT_EQ(WinTestQueryPel(client, 2, 2), 0x0000FF);
    EXPECT_NE(WinWindowFromID(gW.frame, FID_VERTSCROLL), 0u);
    WinTestKey(client, 0, 'z', 0);
    WinTestKey(client, 0, 'z', 0);
    EXPECT_EQ(gW.chars.load(), 2);
    char title[16];
    WinQueryWindowText(gW.frame, sizeof title, title);
    EXPECT_STREQ(title, "Worker");
    // The default procedure answers WM_CLOSE with a quit message. The worker then leaves its loop,
    // destroys the frame and posts UM_DONE, which ends the loop here.
    WinPostMsg(client, WM_CLOSE, nullptr, nullptr);  // ends the worker's loop
    RunLoop();
    worker.join();
    EXPECT_FALSE(WinIsWindow(TestAnchor(), client));
    EXPECT_FALSE(gW.offWorker.load());
}

/// Ends the process with a message if the test is not done in time (a deadlock).
struct Watchdog {
    std::atomic<bool> done{false};
    std::thread t;
    explicit Watchdog(int seconds) {
        t = std::thread([this, seconds] {
            // A hundred rounds of 10 ms make a second, so 10 seconds are 1000 rounds. Looking at
            // the flag each round lets a finished test go on almost at once.
            for (int i = 0; i < seconds * 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done) {
                std::fprintf(stderr, "deadlock: the test did not end in %d s\n", seconds);
                // Ends the process without destructors or exit handlers, which could themselves
                // wait for the stuck threads.
                std::_Exit(1);
            }
        });
    }
    ~Watchdog() {
        // Must be set before the join, or the destructor would wait until the time runs out and
        // the process ends.
        done = true;
        t.join();
    }
};

// Opens a message box in the middle of handling Cancel and ends the dialog with its answer. Other
// messages take the default path.
MRESULT EXPENTRY AskingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == ID_CANCEL) {
        // Comes as a send from the GUI thread, which waits for the answer.
        ULONG answer = WinMessageBox(HWND_DESKTOP, hwnd, "Abort Current File Transfer?", "Failed!",
                                     0, MB_YESNO | MB_ERROR);
        WinDismissDlg(hwnd, answer);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(WorkerWindows, ABoxAWorkerOpensWhileTheGuiThreadWaitsForItWorks) {
    // Declared first and so destroyed last, which means closing the main window is watched too.
    Watchdog watchdog(10);
    MainFrame m;
    WinDefineDialog(
        0, ID_PROGRESS,
        {"Transferring File", {{WC_BUTTON, ID_CANCEL, "Cancel", WS_VISIBLE | BS_PUSHBUTTON}}});
    WinSetMessageBoxHook([](PCSZ, PCSZ, ULONG, void*) -> ULONG { return MBID_YES; }, nullptr);
    std::atomic<HWND> dlg{0};
    std::atomic<ULONG> result{0};
    std::thread worker = Worker(m.client, [&](HAB) {
        HWND d = WinLoadDlg(HWND_DESKTOP, m.frame, AskingProc, 0, ID_PROGRESS, nullptr);
        dlg = d;
        // Returns what the dialog was dismissed with, here MBID_YES. The window still exists
        // afterwards and has to be destroyed.
        result = WinProcessDlg(d);
        WinDestroyWindow(d);
    });
    // The click below needs a valid handle, and the worker may need this thread while it loads the
    // dialog.
    ASSERT_TRUE(PumpUntil([&] { return dlg.load() != 0; }));
    // The click's WM_COMMAND reaches the worker as a send; its box needs the GUI thread.
    WinSendDlgItemMsg(dlg, ID_CANCEL, BM_CLICK, nullptr, nullptr);
    RunLoop();
    worker.join();
    WinSetMessageBoxHook(nullptr, nullptr);
    EXPECT_EQ(result.load(), MBID_YES);
}

TEST(WorkerWindows, AThreadThatEndsTakesItsWindowsAlong) {
    MainFrame m;
    std::atomic<HWND> left{0};
    std::atomic<bool> ended{false};
    // Started directly, because Worker() would destroy the queue at the end and this test needs it
    // left behind.
    std::thread worker([&] {
        {
            WinCreateMsgQueue(WinInitialize(0), 0);
            WinDefineDialog(0, 5, {"Left behind", {{WC_STATIC, 1, "x", WS_VISIBLE | SS_TEXT}}});
            left = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, 5, nullptr);
        }
        ended = true;
    });  // ends without destroying its dialog or its queue
    ASSERT_TRUE(PumpUntil([&] { return ended.load(); }));
    // The flag is set while the thread is still running; only the join guarantees that it has
    // ended and run its thread-exit cleanup.
    worker.join();
    ASSERT_NE(left, 0u);
    EXPECT_EQ(WinSendMsg(left, WM_USER, nullptr, nullptr), nullptr) << "no one answers: no wait";
    WinTestProcessEvents();
    EXPECT_FALSE(WinIsWindow(TestAnchor(), left));
}

TEST(WorkerWindows, AWorkerSetsTheAcceleratorsOfAFrameThatTakesKeys) {
    MainFrame m;
    // F9 is given as a virtual key and maps to command 41.
    WinDefineAccelTable(0, 900, {{AF_VIRTUALKEY, VK_F9, 41}});
    HACCEL table = WinLoadAccelTable(TestAnchor(), 0, 900);
    ASSERT_NE(table, 0u);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Even rounds set the table and odd ones remove it, while the main thread keeps pressing
        // F9 and looking it up.
        for (int i = 0; i < 200; ++i) WinSetAccelTable(0, i % 2 == 0 ? table : 0, m.frame);
        // The last round, 199, removed the table, so it is set once more for the checks below.
        WinSetAccelTable(0, table, m.frame);
        done = true;
    });
    while (!done) WinTestKey(m.client, VK_F9, 0, 0);
    worker.join();
    // How many presses became commands during the swapping is open, so what is left of them is
    // handled before the count restarts. After that a single press must give exactly one command.
    WinTestProcessEvents();
    gCommands = 0;
    WinTestKey(m.client, VK_F9, 0, 0);
    WinTestProcessEvents();
    EXPECT_EQ(gCommands.load(), 1);
    EXPECT_EQ(WinQueryAccelTable(0, m.frame), table);
}

}  // namespace
