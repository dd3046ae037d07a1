// Connect: the line gets the profile's settings, the line-in thread the
// emulation's receive handler, the window its keyboard handler; then the
// logon script starts.
#include <cstdio>

#include "platform/kernel/threads.h"
#include "terminal/serial/port_settings.h"
#include "terminal/session/line_out.h"
#include "terminal/session/logon_script.h"
#include "terminal/session/threads.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

// The script types through the window, so the emulation maps its keys.
class WindowScriptHost : public ScriptHost {
  public:
    // The script thread builds one of these on its stack, so the Terminal it refers to must
    // outlive the script.
    explicit WindowScriptHost(Terminal& t) : t_(t) {}
    void typeChar(char c) override { TypeChar(t_, c); }
    void typeBackTab() override { TypeVirtualKey(t_, VK_BACKTAB); }
    void showStatus(const std::string& text) override {
        if (!t_.scriptRunning) return;
        // The new string passes to the dialog with the message; ScriptProc's IDC_SCRIPTSETTEXT
        // branch takes ownership and frees it.
        if (HWND dlg = t_.scriptDialog.load())
            PostRetry(dlg, WM_COMMAND, MPFROMSHORT(IDC_SCRIPTSETTEXT),
                      MPFROMP(new std::string(text)));
    }
    std::string screenText() override { return ScreenText(t_); }
    void sleep(unsigned ms) override { DosSleep(ms); }

  private:
    Terminal& t_;
};

void runScript(Terminal& t, std::vector<std::string> strings) {
    t.scriptRunning = true;
    t.scriptCancelled = false;
    PostRetry(t.client, UM_SCRIPTSTART, nullptr, nullptr);
    // Waits for the window thread to store the dialog handle, at most 300 x 100 ms = 30 seconds,
    // then runs the script with or without a dialog.
    for (int i = 0; i < 300 && !t.scriptDialog.load(); ++i) DosSleep(100);
    WindowScriptHost host(t);
    RunLogonScript(strings, host, t.scriptRunning);
    t.scriptRunning = false;
    // A cancelled script's dialog has already destroyed itself. Otherwise the dialog is still up,
    // and its own cancel branch is used to close it.
    if (!t.scriptCancelled)
        if (HWND dlg = t.scriptDialog.load())
            PostRetry(dlg, WM_COMMAND, MPFROMSHORT(IDC_SCRIPTCANCEL), nullptr);
}

}  // namespace

void Connect(Terminal& t) {
    const ProfileRecord r = t.session->profile().get();
    Pool& pool = t.session->pool();
    const BYTE cell[2] = {0, 7};
    // Fills the whole screen with character 0 in attribute 7. VioShowBuf counts bytes, two per
    // cell, hence kCells * 2.
    VioWrtNCell(cell, emu::kCells, 0, 0, t.hvps);
    VioSetCurPos(0, 0, t.hvps);
    VioShowBuf(0, emu::kCells * 2, t.hvps);
    t.shared.converter = r.word(PRO_CONVERTER);
    // Order matters: the old port closes before the new one opens, and the old receive handler is
    // popped before its successor is pushed.
    WriteElement(pool, t.session->lineOut(), ControlElement(LINE_CLOSE_PORT), 20);
    WriteElement(pool, t.session->lineOut(), OpenPortElement(PortSettingsOf(r)), 20);
    WriteElement(pool, t.session->lineIn(), PopHandlerElement(), 20);
    WriteElement(pool, t.session->lineIn(), PushHandlerElement(r.word(PRO_TYPE)), 20);
    t.keyboard = &t.emulation(r.word(PRO_TYPE));
    DosSleep(500);
    char title[64];
    std::snprintf(title, sizeof title, "TALKWYN Using %c:%s", t.session->letter(),
                  r.name().c_str());
    WinSetWindowText(t.frame, title);
    const std::vector<std::string> script = r.script();
    // exchange returns the previous value, so a second Connect during a running script starts no
    // second thread. The lambda copies the strings because it outlives this call.
    if (!script.empty() && !t.scriptThread.exchange(true))
        StartThread(8192, [&t, script] {
            runScript(t, script);
            t.scriptThread = false;
        });
}

}  // namespace twy
