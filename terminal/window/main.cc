// talkwyn [letter:][profile]: the terminal. Claims the session, opens the
// window, loads the profile, connects, and runs until Exit.
#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/standard_options.h"
#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "terminal/profile/profiles.h"
#include "terminal/session/line_out.h"
#include "terminal/window/colour_dialog.h"
#include "terminal/window/dialogs.h"
#include "terminal/window/ids.h"
#include "terminal/window/paste.h"
#include "terminal/window/terminal_window.h"

namespace {

constexpr char kUsage[] =
    "Usage: talkwyn [LETTER:][PROFILE]\n"
    "A terminal for serial lines (ANSI, VT100, TTY and KORDANC emulations).\n"
    "LETTER is the session letter to claim (else the first free of I to R);\n"
    "PROFILE the stored terminal profile to start with (default DEFAULT).\n"
    "Serial ports map to host devices through the system profile's \"Ports\"\n"
    "application (COM1 = /dev/ttyUSB0, or exec:COMMAND for a program).\n";

}  // namespace

// The order of the steps matters. The session is claimed first because the window's creation
// starts the session's threads, and the profile is loaded once the window is there to receive
// UM_APPLYPROFILE.
int main(int argc, char** argv) {
    if (argc > 1) {
        // The option check gets a two-entry argument list in which -h is turned into --help. A
        // result below zero means the argument was no standard option, and the start goes on.
        const char* first[] = {argv[0], std::strcmp(argv[1], "-h") == 0 ? "--help" : argv[1]};
        int rc = tessaro::kernel::answerStandardOptions(2, first, "talkwyn", kUsage, "1.5");
        if (rc >= 0) return rc;
    }
    twy::Terminal t;
    t.args = twy::ParseStartArgument(argc > 1 ? argv[1] : nullptr);
    t.session = twy::Session::Claim(t.args.letter);

    t.hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(t.hab, 0);
    // A failed claim is reported here and not where it happens, because WinMessageBox needs the
    // message queue created just above.
    if (!t.session) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                      "All TALKWYN sessions are in use.\rClose a TALKWYN copy and try again.",
                      "TALKWYN", 0, MB_OK | MB_ERROR);
        WinDestroyMsgQueue(hmq);
        WinTerminate(t.hab);
        return 1;
    }
    twy::RegisterTerminalClass(t.hab);
    HWND help = twy::CreateHelp(t.hab);
    if (!twy::CreateTerminalWindow(t)) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "The TALKWYN window could not be created.",
                      "TALKWYN", 0, MB_OK | MB_ERROR);
        return 1;
    }
    if (help) WinAssociateHelpInstance(help, t.frame);
    const LONG logo = PrfQueryProfileInt(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", 0);
    if (logo) twy::RunProductDialog(t, static_cast<USHORT>(logo));

    // create() left a default record carrying the requested name, and the name is read back from
    // it here. The loaded record must be stored before the loop below dispatches UM_APPLYPROFILE,
    // because applyProfile reads the session's copy.
    twy::ProfileRecord current = t.session->profile().get();
    twy::LoadProfile(current.name(), current);
    t.session->profile().set(current);
    WinPostMsg(t.client, twy::UM_APPLYPROFILE, nullptr, nullptr);
    twy::LoadWindowSettings(t);

    QMSG q;
    // WinGetMsg returns FALSE on WM_QUIT, which leads to the exit dialog. If the user declines,
    // the outer loop goes back to dispatching and the terminal carries on.
    for (;;) {
        while (WinGetMsg(t.hab, &q, 0, 0, 0)) WinDispatchMsg(t.hab, &q);
        bool savePosition = false;
        if (twy::RunExitDialog(t, &savePosition)) {
            if (savePosition) {
                twy::SaveFramePosition(t);
                twy::SaveColours(t);
            }
            break;
        }
    }
    twy::StopPasting(t);
    t.scriptRunning = false;
    // The wait is bounded at 50 x 100 ms, 5 s, so a stuck script cannot hold up the exit for good.
    for (int i = 0; i < 50 && t.scriptThread.load(); ++i)
        DosSleep(100);  // it sees the flag within 0.8 s
    t.hostPrinter.close();
    // Queued before stop(), while the session's threads still run to take it.
    twy::WriteElement(t.session->pool(), t.session->lineOut(),
                      twy::ControlElement(twy::LINE_CLOSE_PORT), 20);
    if (help) WinDestroyHelpInstance(help);
    t.session->stop();  // a running transfer ends while the window it uses still exists
    WinDestroyWindow(t.frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(t.hab);
    return 0;
}
