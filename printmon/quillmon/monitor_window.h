// quillmon's main window and the program around it: the monitor and logo
// threads, the frame, its paint and commands, the help instance.
//
//   monitor thread --records--> the port chain        (printmon/monitor_thread.h)
//        |  its own message boxes (capture failures); UM_MONITORENDED (posted)
//        v
//   window thread: frame "Quillmon", dialogs, help     logo thread: closes the
//        ^  settings (SettingsStore)                   start-up About dialog
//        '-- Exit: a thread writes the exit line to the port, which passes the
//            monitor, then posts WM_CLOSE
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/win.h"
#include "printmon/command_line.h"
#include "printmon/monitor_thread.h"

namespace quill {

struct Quillmon {
    Quillmon();
    CommandLine cmd;
    SettingsStore settings;
    MonitorContext ctx;
    PortOutput output{ctx};
    std::unique_ptr<MonitorJob> job;

    HAB hab = 0;
    HWND frame = 0;
    HWND client = 0;
    HWND help = 0;
    HSEM logoSemaphore = 0;
    std::atomic<HWND> about{0};  ///< the About dialog while it shows
    bool firstPaint = true;
    bool ending = false;
    /// Ends the process; tests replace it.
    std::function<void(int code)> endProcess;
};

/// The program's state (one per process; tests put in their own).
Quillmon& App();
void UseApp(Quillmon* q);

/// Takes the command line (as parsed) and the settings from the profile,
/// builds the monitor's job. The capture files are host paths resolved from
/// the working directory.
void PrepareMonitor(Quillmon& q, const CommandLine& cmd);
/// Starts the monitor thread (and the start-up semaphore and logo thread).
APIRET StartThreads(Quillmon& q);

BOOL RegisterQuillmonClass(HAB hab);
/// The frame at the saved position and size, its help instance; false when
/// the frame or its client cannot be made (after the beep that says which).
bool CreateQuillmonWindow(Quillmon& q);
void DestroyQuillmonWindow(Quillmon& q);

/// The three lines the window shows: banner, what the monitor does, pages per sheet.
std::vector<std::string> WindowLines(const Quillmon& q);

/// Runs a dialog of the settings (IDD_FONT, IDD_MARGINS, IDD_PAGINATION,
/// IDD_OPTIONS) or the About box (dialogs.cc).
ULONG RunDialog(Quillmon& q, ULONG id);

/// The logo thread's work (logo.cc).
void LogoThread(ULONG_PTR app);

/// The exit line the window writes to the port on Exit (and at close with flushjob).
void WriteExitLine(const std::string& device);

}  // namespace quill
