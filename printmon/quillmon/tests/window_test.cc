// quillmon's window in-process, offscreen, with its monitor thread on a real
// port: paint lines, the four dialogs through their controls, the defaults,
// the logo, help, capture failures and Exit; then the program as a process
// with lptcopy, killed in the middle of a job.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"
#include "printmon/quillmon/ids.h"
#include "printmon/quillmon/monitor_window.h"
#include "printmon/tests/isolated.h"

// Tests build a Quillmon object in this process, drive it with window messages and check the
// painted lines, the settings, the profile and what arrives at the device. The fixture's SetUp
// makes the message queue, Start builds the program and its window, with or without the monitor's
// threads, and TearDown takes them down again. Messages move while a test calls Pump, so a test
// that waits for another thread has to pump instead of blocking. Commands are sent synchronously,
// so a dialog is worked from a hook that is set before the command goes out.
extern char** environ;

namespace quill {
namespace {

using namespace std::chrono_literals;

class Window : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here. TearDown still runs afterwards, which is why it tests q_ before using
        // it.
        if (::testing::Test::HasFatalFailure()) return;
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        RegisterQuillmonClass(hab_);
    }
    // The program up to its message loop, with the command line's words.
    void Start(std::vector<const char*> args = {}, bool threads = true, std::string dump = "") {
        q_ = std::make_unique<Quillmon>();
        // The program's end is recorded instead of carried out, since a real exit would take the
        // test process with it. ended_ stays at -1 until then, so any code from 0 up means that
        // the program has ended.
        q_->endProcess = [this](int code) { ended_ = code; };
        UseApp(q_.get());
        // ParseCommandLine gets the words as main would, with the program name first:
        // Start({"LPT1", "out.ps"}) gives argc 3.
        args.insert(args.begin(), "quillmon");
        CommandLine cmd = ParseCommandLine(static_cast<int>(args.size()), args.data());
        PrepareMonitor(*q_, cmd);
        // Must be set before the job is made, because the job gets the dump path in its
        // constructor. By default the path lies in the test's own directory.
        q_->ctx.dumpFile = dump.empty() ? dir_ + "/QUILLMON.DMP" : dump;
        q_->job = std::make_unique<MonitorJob>(q_->output, q_->ctx.fileMode, q_->ctx.outputFile,
                                               q_->ctx.dumpFile);
        threads_ = threads;
        if (threads) {
            ASSERT_EQ(StartThreads(*q_), NO_ERROR);
            // The window comes after this wait, so tests with threads start with a monitor that
            // already converts.
            WaitRegistered();
        }
        q_->hab = hab_;
        ASSERT_TRUE(CreateQuillmonWindow(*q_));
        Pump([&] { return !q_->firstPaint; });
    }
    void TearDown() override {
        // The hooks go first: they can point to locals of the test body, which are gone by now,
        // and the pumping below can still open a box.
        WinSetDialogHook(nullptr, nullptr);
        WinSetMessageBoxHook(nullptr, nullptr);
        if (q_) {
            // A monitor thread needs ending only if it was started, the program has not ended by
            // itself, and neither a stop status nor a failed open has been recorded.
            if (threads_ && ended_ < 0 && q_->ctx.lastStatus == 0 && !q_->ctx.openFailed) {
                q_->job->RequestExit();  // the monitor thread ends after this job
                // The exit line is the job that lets the requested exit take effect. It is written
                // from a second thread because this one has to keep pumping; joining before Pump
                // could leave both waiting when a box opens.
                std::thread line([] { WriteExitLine("LPT1"); });  // it may show a box
                Pump([&] { return ended_ >= 0; });
                line.join();
            }
            DestroyQuillmonWindow(*q_);
        }
        WinDestroyMsgQueue(hmq_);
        if (q_) {
            DosSemClear(q_->logoSemaphore);  // the logo thread goes
            // Its threads may still be on their way out: kept to the process's end.
            static std::vector<std::unique_ptr<Quillmon>> done;
            done.push_back(std::move(q_));
        }
        UseApp(nullptr);
        Isolated::TearDown();
    }
    // Empties the queue, lets the offscreen window work, then tests the condition, every 5 ms
    // until the time is up. The condition runs on the calling thread, so data written by other
    // threads needs its own lock or atomic. The last call to done() catches a condition that came
    // true during the final sleep.
    bool Pump(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        QMSG m;
        while (std::chrono::steady_clock::now() < end) {
            while (WinPeekMsg(hab_, &m, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &m);
            WinTestProcessEvents();
            if (done()) return true;
            DosSleep(5);
        }
        return done();
    }
    // Waits until a text job comes out of the port converted.
    void WaitRegistered() {
        // Until the monitor is registered, a probe passes through as plain text; the PostScript
        // header shows that the conversion has taken over. The search covers the whole file, so
        // unconverted probes before it do no harm. After 400 tries, at least 2 seconds, the loop
        // ends anyway.
        for (int i = 0; i < 400; ++i) {
            WriteJob("probe\r\n");
            if (Read(device()).find("%!PS-Adobe") != std::string::npos) break;
            DosSleep(5);
        }
        // Removes the probes' output, so that a test can expect its own job at the very start of
        // the device file.
        std::filesystem::remove(device());
    }
    // One open, write and close make up one job. The handle is closed even when the write fails,
    // and the write's error then takes precedence over that of the close. It uses no fixture
    // state, so tests may call it from another thread.
    static APIRET WriteJob(const std::string& data) {
        HFILE h = 0;
        ULONG action = 0, n = 0;
        APIRET rc = DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
        if (rc != NO_ERROR) return rc;
        rc = DosWrite(h, data.data(), static_cast<ULONG>(data.size()), &n);
        const APIRET closed = DosClose(h);
        return rc != NO_ERROR ? rc : closed;
    }
    void Command(USHORT id) { WinSendMsg(q_->client, WM_COMMAND, MPFROMSHORT(id), MPVOID); }
    // Runs a command whose dialog the hook drives.
    void WithDialog(USHORT command, std::function<void(HWND dlg, ULONG id)> drive) {
        hook_ = std::move(drive);
        WinSetDialogHook(
            [](HWND dlg, ULONG id, void* self) { static_cast<Window*>(self)->hook_(dlg, id); },
            this);
        Command(command);
        WinSetDialogHook(nullptr, nullptr);
    }
    static void Click(HWND dlg, USHORT id) { WinSendDlgItemMsg(dlg, id, BM_CLICK, MPVOID, MPVOID); }
    static void Pick(HWND dlg, USHORT id, int index) {
        WinSendDlgItemMsg(dlg, id, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
    }
    static void Ok(HWND dlg) { WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID); }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::unique_ptr<Quillmon> q_;
    int ended_ = -1;
    // Tells TearDown whether there is a monitor thread to stop.
    bool threads_ = false;
    std::function<void(HWND, ULONG)> hook_;
};

TEST_F(Window, ItShowsWhatTheMonitorDoes) {
    Start();
    EXPECT_EQ(WindowLines(*q_),
              (std::vector<std::string>{"QuillMon PostScript Text Handler",
                                        "10 pt Helvetica will be used for text on LPT1.",
                                        "1 page will be printed on each sheet."}));
    EXPECT_NE(q_->help, 0u);
    EXPECT_TRUE(WinTestRenderToFile(q_->frame, (dir_ + "/window.png").c_str()));
    SWP swp{};
    WinQueryWindowPos(q_->frame, &swp);
    EXPECT_EQ(swp.cx, 400);
    // A text job through the running monitor comes out as PostScript.
    ASSERT_EQ(WriteJob("through the window's monitor\r\n"), NO_ERROR);
    // rfind with position 0 matches at the start of the file only, so nothing may precede the
    // header.
    EXPECT_EQ(Read(device()).rfind("%!PS-Adobe-1.0\r\n", 0), 0u);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(q_->client, HM_QUERY_KEYS_HELP, MPVOID, MPVOID)), PANEL_KEYS);
    Command(IDM_EXTHELP);
    EXPECT_EQ(WinTestQueryHelpPanel(q_->help), PANEL_MAIN);
}

TEST_F(Window, ItStartsAtTheSavedPlaceMinimisedWhenAskedAndSavesItsPlace) {
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "winx", "30");
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "wincx", "500");
    Start({}, false);
    SWP swp{};
    WinQueryWindowPos(q_->frame, &swp);
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.cx, 500);
    WinSetWindowPos(q_->frame, 0, 60, 70, 450, 120, SWP_MOVE | SWP_SIZE);
    WinSendMsg(q_->client, WM_SAVEAPPLICATION, MPVOID, MPVOID);
    // The default of -1 would show up if the key had not been written.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "winx", -1), 60);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "wincy", -1), 120);
    // The next Start replaces q_, so the first window has to be destroyed while its object still
    // exists.
    DestroyQuillmonWindow(*q_);

    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "start_minimized", "1");
    Start({}, false);
    // The minimised state may arrive with later messages, hence the pumping instead of a single
    // query.
    EXPECT_TRUE(Pump([&] {
        SWP now{};
        WinQueryWindowPos(q_->frame, &now);
        return (now.fl & SWP_MINIMIZE) != 0;
    }));
    WinSendMsg(q_->client, WM_SAVEAPPLICATION, MPVOID, MPVOID);  // not while minimised
    // Still 60 from the first save: the minimised window's position has not replaced it.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "winx", -1), 60);
}

TEST_F(Window, FileModeFramesAndAFailedOpenChangeTheLines) {
    Start({"LPT1", "out.ps"}, false);
    // The lines are worked out afresh from the settings and the context at each call, so changing
    // these is enough and no monitor thread is needed.
    MonitorSettings s = q_->settings.Get();
    s.nframes = 4;
    q_->settings.Set(s);
    std::vector<std::string> lines = WindowLines(*q_);
    EXPECT_EQ(lines[1], "10 pt Helvetica will be used for text on LPT1 to out.ps.");
    EXPECT_EQ(lines[2], "4 pages will be printed on each sheet.");
    q_->ctx.openFailed = true;
    EXPECT_EQ(WindowLines(*q_)[1], "Monitor Open Failed for LPT1");
}

TEST_F(Window, TheFontDialogSetsTheFontFromItsControls) {
    Start({}, false);
    WithDialog(IDM_FONT, [](HWND dlg, ULONG id) {
        ASSERT_EQ(id, IDD_FONT);
        // Family 1 is checked at first because the default fontnum is 4, and 4 / 4 = 1, Helvetica.
        EXPECT_EQ(
            SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_FAMILY + 1, BM_QUERYCHECK, MPVOID, MPVOID)), 1);
        Click(dlg, IDC_FAMILY + 3);  // Times Roman
        Click(dlg, IDC_BOLD);
        Pick(dlg, IDC_SIZE, 60);  // 12 points
        Ok(dlg);
    });
    const MonitorSettings s = q_->settings.Get();
    // Family 3 with bold gives 3 * 4 + 2 = 14. Entry 14 of the main table is Times-Bold, and its
    // companion in the bold table is Times-Roman, so emphasised text still differs from the rest.
    EXPECT_STREQ(s.FONTNAME, "Times-Bold");
    EXPECT_STREQ(s.BOLDNAME, "Times-Roman");
    EXPECT_EQ(s.fontnum, 14);
    EXPECT_EQ(s.point_size, 12);
    EXPECT_EQ(WindowLines(*q_)[1], "12 pt Times-Bold will be used for text on LPT1.");
    // Cancel changes nothing.
    WithDialog(IDM_FONT, [](HWND dlg, ULONG) {
        Click(dlg, IDC_FAMILY + 0);
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
    });
    EXPECT_STREQ(q_->settings.Get().FONTNAME, "Times-Bold");
}

TEST_F(Window, TheMarginsDialogSetsA4AndSaveDefaultsKeepsIt) {
    Start({}, false);
    WithDialog(IDM_MARGINS, [](HWND dlg, ULONG) {
        Pick(dlg, IDC_PAPER, 6);  // "   A4    "
        Click(dlg, IDC_FRAMES2);
        Ok(dlg);
    });
    MonitorSettings s = q_->settings.Get();
    EXPECT_EQ(s.paper_height, 2970);
    EXPECT_EQ(s.paper_width, 2100);
    // 297 mm is about 841.9 points; less the default top margin of 12.7 mm, or 36 points, that
    // leaves 805.9, kept as 805.
    EXPECT_EQ(s.TM, 805);
    EXPECT_EQ(s.nframes, 2);
    Command(IDM_SAVEDEFAULTS);
    // A fresh object stands for a restarted program. The paper height is not stored itself: it
    // comes back through height_index.
    MonitorSettings restarted;
    LoadSettings(restarted);
    EXPECT_EQ(restarted.paper_height, 2970);
    EXPECT_EQ(restarted.nframes, 2);
    // Restore Defaults brings the stored values back over unsaved changes.
    s.nframes = 4;
    q_->settings.Set(s);
    Command(IDM_RESTOREDEFAULTS);
    EXPECT_EQ(q_->settings.Get().nframes, 2);
}

TEST_F(Window, PaginationAndOptionsTakeTheirControls) {
    Start({}, false);
    WithDialog(IDM_PAGINATION, [](HWND dlg, ULONG) {
        WinSetDlgItemText(dlg, IDC_S1, "Draft");
        // The code buttons are numbered by row, six to a row: row 1 is the top centre text and
        // button 2 its code, so tccode becomes 2 while tlcode keeps its default of 3.
        Click(dlg, IDC_CODE + 1 * 6 + 2);  // T.C.: the page number
        Click(dlg, IDC_NUMBERING);
        Ok(dlg);
    });
    MonitorSettings s = q_->settings.Get();
    EXPECT_STREQ(s.STRING1, "Draft");
    EXPECT_EQ(s.tccode, 2);
    EXPECT_EQ(s.tlcode, 3);
    EXPECT_EQ(s.numbering, 1);
    EXPECT_FALSE(q_->job->DumpOn());
    WithDialog(IDM_OPTIONS, [](HWND dlg, ULONG) {
        Click(dlg, IDC_DUMP);
        Click(dlg, IDC_NOHEADER);
        Click(dlg, IDC_BARS);  // on at start-up: now off
        Ok(dlg);
    });
    EXPECT_TRUE(q_->job->DumpOn());
    s = q_->settings.Get();
    EXPECT_EQ(s.noheader, 1);
    EXPECT_EQ(s.bars, 0);
    // The options dialog stores its keys at OK, while the pagination dialog changes the settings
    // in memory alone. The -1 for tccode is the query's default for a missing key.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "noheader", -1), 1);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "tccode", -1), -1);  // not saved
}

TEST_F(Window, TheStartUpLogoClosesItself) {
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", "150");
    bool shown = false;
    // Set before Start because the box belongs to the start-up. The hook just notes the About box
    // and leaves it open, so its closing has to come from the logo thread.
    WinSetDialogHook(
        [](HWND, ULONG id, void* seen) { *static_cast<bool*>(seen) |= id == IDD_ABOUT; }, &shown);
    Start();
    ASSERT_TRUE(Pump([&] { return shown; }));
    EXPECT_TRUE(Pump([&] { return q_->about == 0; })) << "the logo thread closes the About box";
}

TEST_F(Window, ExitSendsTheExitLineThroughThePortAndEndsTheProgram) {
    Start();
    MonitorSettings s = q_->settings.Get();
    s.flushjob = 1;
    q_->settings.Set(s);
    Command(IDM_EXIT);
    ASSERT_TRUE(Pump([&] { return ended_ >= 0; }));
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(q_->ctx.lastStatus.load(), kStopAfterRecord);
    const std::string line = "%!QuillMon Exit selected. \r\n";
    EXPECT_EQ(Read(device()), line + line);  // passed as PostScript, then flushed once more
    // Exit has also saved the window's place: 400 is the default width, and -1 would mean that no
    // key was written.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "QUILLMON", "wincx", -1), 400);
}

TEST_F(Window, ACaptureFileThatCannotOpenIsReportedInABoxOfTheMonitorThread) {
    Start({}, true, dir_ + "/no/such/folder/QUILLMON.DMP");
    // Filled by the hook on the monitor thread and read by the test thread, hence the lock.
    struct Seen {
        std::mutex lock;
        std::vector<std::string> boxes;
        TID thread = 0;
    } seen;
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ title, ULONG, void* user) -> ULONG {
            auto* s = static_cast<Seen*>(user);
            std::lock_guard g(s->lock);
            s->boxes.push_back(std::string(title) + "|" + text);
            s->thread = DosQueryThreadId();
            return MBID_OK;
        },
        &seen);
    q_->job->SwitchDumpOn();
    // Written as another program would: the box needs this (the GUI) thread running.
    std::atomic<APIRET> written{0xFFFF};
    std::thread writer([&] { written = WriteJob("%!captured\r\n" + std::string(10000, 'x')); });
    auto boxes = [&] {
        std::lock_guard g(seen.lock);
        return seen.boxes;
    };
    const bool boxed = Pump([&] { return !boxes().empty(); });
    Pump([&] { return written != 0xFFFF; });
    // Joined before the assertions: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable would terminate the process.
    writer.join();
    ASSERT_TRUE(boxed);
    EXPECT_EQ(written.load(), NO_ERROR);
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);  // once for the job, not once per record
    // The title "DosOpen " and the bar make nine characters; what follows is the error number as
    // text.
    EXPECT_EQ(shown[0].substr(0, 9), "DosOpen |");
    EXPECT_GT(std::stoi(shown[0].substr(9)), 0);
    {
        std::lock_guard g(seen.lock);
        EXPECT_NE(seen.thread, DosQueryThreadId());  // the monitor thread's own box
    }
    EXPECT_EQ(Read(device()).substr(0, 12), "%!captured\r\n");  // the records went on
    // seen is about to go out of scope, and TearDown still sends the exit line through the
    // monitor.
    WinSetMessageBoxHook(nullptr, nullptr);
}

}  // namespace
}  // namespace quill
