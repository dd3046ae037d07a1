// The main window in-process, offscreen, with its own profiles and runtime
// directory; COM1 is a small host script on an exec: line.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "terminal/session/tests/session_support.h"
#include "terminal/window/ids.h"
#include "terminal/window/paste.h"
#include "terminal/window/terminal_window.h"

namespace twytest {

// __FILE__ expands to this header's path, so name is looked up beside the header whichever test
// calls the function.
inline std::string TestFile(const char* name) {
    return (std::filesystem::path(__FILE__).parent_path() / name).string();
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so a
// test can poll a log before the host has created it.
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A message posted to the window takes effect once the test pumps the queue, so wait with
// pumpUntil before checking its result.
class Window : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        ::setenv("TESSARO_MSGBOX_ANSWER", "default", 1);
        log_ = dir_ + "/host.log";
        // The Ports entry is written before the session is claimed and settings are loaded, so a
        // later open of COM1 finds the script, with the log path as its argument.
        usePort("exec:" + TestFile("host.sh") + " " + log_);
        t.args = twy::ParseStartArgument(nullptr);
        t.hab = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(t.hab, 0);
        t.session = twy::Session::Claim(0);
        ASSERT_TRUE(t.session);
        twy::RegisterTerminalClass(t.hab);
        ASSERT_TRUE(twy::CreateTerminalWindow(t));
        t.session->port().dtrOffMs = 20;
        twy::LoadWindowSettings(t);
        ASSERT_TRUE(pumpUntil([&] { return WinIsWindowVisible(t.frame) != FALSE; }));
    }
    // googletest calls this even when an ASSERT in SetUp stopped it early, which is why session
    // and frame are tested before use.
    void TearDown() override {
        WinSetDialogHook(nullptr, nullptr);
        WinSetMessageBoxHook(nullptr, nullptr);
        twy::StopPasting(t);
        if (t.session) t.session->stop();  // a running transfer ends while its window exists
        if (t.frame) WinDestroyWindow(t.frame);
        WinDestroyMsgQueue(hmq_);
        Isolated::TearDown();
    }
    void usePort(const std::string& device) {
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", device.c_str());
    }
    // Runs the message loop until done() holds or seconds pass.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        QMSG q;
        // Each pass drains the queue before asking done(), so the condition sees the effects of
        // messages already posted. The 5 ms sleep keeps the wait from spinning.
        while (std::chrono::steady_clock::now() < end) {
            while (WinPeekMsg(t.hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(t.hab, &q);
            WinTestProcessEvents();
            if (done()) return true;
            DosSleep(5);
        }
        // Asked once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        return done();
    }
    void pumpFor(double seconds) {
        pumpUntil([] { return false; }, seconds);
    }
    std::string hostLog() { return Slurp(log_); }
    // The message carries no parameters, so the record has to be in the session's profile before
    // it is posted. The call returns before the profile is applied.
    void useProfile(USHORT type, const std::vector<std::string>& script = {}) {
        twy::ProfileRecord r = twy::ProfileRecord::Default();
        r.setName("HOST");
        r.setWord(twy::PRO_TYPE, type);
        r.setWord(twy::PRO_SPEED, 134);
        r.setScript(script);
        t.session->profile().set(r);
        WinPostMsg(t.client, twy::UM_APPLYPROFILE, nullptr, nullptr);
    }
    // Sent, not posted: the handler has finished on return. For a command that opens a modal
    // dialog, set the hook first.
    void command(USHORT id) {
        WinSendMsg(t.client, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    HWND menu() const { return WinWindowFromID(t.frame, FID_MENU); }
    /// The client's position and size.
    SWP pos() const {
        SWP swp{};
        WinQueryWindowPos(t.client, &swp);
        return swp;
    }
    twy::Terminal t;
    HMQ hmq_ = 0;
    std::string log_;
};

/// Runs a function for each modal dialog by its id while it is up.
class DialogScript {
  public:
    using Step = std::function<void(HWND dlg)>;
    // The hook keeps this object's address, so the object must stay in place and outlive the
    // dialogs it scripts.
    DialogScript() { WinSetDialogHook(&DialogScript::hook, this); }
    ~DialogScript() { WinSetDialogHook(nullptr, nullptr); }
    // A second step for the same id replaces the first.
    void on(ULONG id, Step step) { steps_[id] = std::move(step); }
    int ran(ULONG id) const {
        auto it = runs_.find(id);
        return it == runs_.end() ? 0 : it->second;
    }

  private:
    static void hook(HWND dlg, ULONG id, void* user) {
        auto* self = static_cast<DialogScript*>(user);
        // Counted before the step runs, and also for dialogs without a step; inside its first run
        // a step reads ran(id) as 1.
        ++self->runs_[id];
        auto it = self->steps_.find(id);
        if (it != self->steps_.end()) it->second(dlg);
    }
    std::map<ULONG, Step> steps_;
    std::map<ULONG, int> runs_;
};

/// Records the message boxes shown ("title|text") and presses answer (0: the
/// box's default button).
class BoxLog {
  public:
    explicit BoxLog(ULONG answer = 0) : answer_(answer) {
        WinSetMessageBoxHook(&BoxLog::hook, this);
    }
    ~BoxLog() { WinSetMessageBoxHook(nullptr, nullptr); }
    std::vector<std::string> shown;

  private:
    static ULONG hook(PCSZ text, PCSZ title, ULONG, void* user) {
        auto* self = static_cast<BoxLog*>(user);
        // Both texts are copied, one entry per box in the order shown.
        self->shown.push_back(std::string(title) + "|" + text);
        return self->answer_;
    }
    ULONG answer_;
};

}  // namespace twytest
