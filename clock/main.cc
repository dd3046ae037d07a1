// horaview [options]: the desktop clock.
#include <cstdio>
#include <cstring>

#include "clock/clock_settings.h"
#include "clock/clock_window.h"
#include "clock/command_line.h"
#include "platform/kernel/files.h"
#include "platform/kernel/standard_options.h"

namespace {

// Printed by the standard option handling in main, which receives it before the clock parses its
// own options.
constexpr const char* kUsage =
    "Usage: horaview [/chime] [/hourbeep] [/date | /cdate] [/seconds] [/top]\n"
    "                [/xy X Y] [/sec_update N] [?]\n"
    "A small clock in the lower-right corner of the desktop (drag it elsewhere).\n"
    "  /chime          quarter-hour chimes\n"
    "  /hourbeep       a beep at every full hour\n"
    "  /date           time and date\n"
    "  /cdate          date and time as \"Tue Jan 01 00:00:00 1970\"\n"
    "  /seconds        show seconds\n"
    "  /top            bring the clock to the front at every refresh\n"
    "  /xy X Y         place the clock at X, Y (lower-left corner, from the bottom)\n"
    "  /sec_update N   refresh every N seconds (1 to 65)\n"
    "  ?               open the setup dialog once the clock runs\n"
    "Double-click mouse button 2 on the clock for the setup, button 1 to end it.\n";

// Asks for a single value by passing the same index as first and last, then divides by ten: a
// reported 20 gives 2. A failing query counts as 2.
unsigned PlatformMajor() {
    ULONG major = 0;
    if (DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MAJOR, &major, sizeof major) != 0) return 2;
    return major / 10;
}

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more means a standard option was answered and becomes the exit code; a
    // negative one lets the clock start.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "horaview", kUsage, "1.20");
        rc >= 0)
        return rc;
    std::printf("%s\n", horaview::kProgramTitle);
    std::printf("   This version was compiled at %s on %s.\n\n", horaview::kBuildTime,
                horaview::kBuildDate);
    std::fflush(stdout);

    unsigned major = PlatformMajor();
    // Later sources override earlier ones: the defaults for the platform version, then the stored
    // record, then the command line, which changes both structures in place. Parsing before
    // loading would lose the options.
    horaview::ClockSettings settings = horaview::LoadSettings(horaview::DefaultSettings(major));
    horaview::RunOptions run = horaview::DefaultRunOptions(major);
    auto result = horaview::ApplyCommandLine(argc, argv, settings, run);
    std::fputs(result.output.c_str(), stdout);
    // Bad options are reported but do not keep the clock from starting.
    for (const auto& e : result.errors) std::fprintf(stderr, "horaview: %s\n", e.c_str());
    std::fflush(stdout);

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Zero instead of a frame window means the clock did not start.
    if (horaview::ClockStart(hab, settings, run) == 0) return 1;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // The clock ends while its queue and anchor still exist; those are then released in reverse
    // order of creation.
    horaview::ClockEnd();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
