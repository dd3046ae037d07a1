// The main window in-process, offscreen, over a session of its own: a
// fixture that starts it with COM1 on a program of the test, and pumps its
// messages while the test waits.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"
#include "terminal/session/tests/session_support.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twytest {

using namespace twy;

inline const std::string kHost =
    (std::filesystem::path(__FILE__).parent_path() / "host.sh").string();

class Window : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        ::setenv("TESSARO_MSGBOX_ANSWER", "default", 1);
        log_ = dir_ + "/host.log";
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", port().c_str());
        t.hab = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(t.hab, 0);
        t.session = Session::Claim(0);
        ASSERT_TRUE(t.session);
        RegisterTerminalClass(t.hab);
        ASSERT_TRUE(CreateTerminalWindow(t));
        WinShowWindow(t.frame, TRUE);
        t.session->port().dtrOffMs = 20;
    }
    void TearDown() override {
        if (t.session) t.session->stop();
        if (t.frame) WinDestroyWindow(t.frame);
        WinDestroyMsgQueue(hmq_);
        Isolated::TearDown();
    }
    // Runs the message loop until done() holds or seconds pass.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        QMSG q;
        while (std::chrono::steady_clock::now() < end) {
            while (WinPeekMsg(t.hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(t.hab, &q);
            WinTestProcessEvents();
            if (done()) return true;
            DosSleep(5);
        }
        return done();
    }
    std::string hostLog() {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void useProfile(USHORT type, const std::vector<std::string>& script) {
        ProfileRecord r = ProfileRecord::Default();
        r.setName("HOST");
        r.setWord(PRO_TYPE, type);
        r.setWord(PRO_SPEED, 134);
        r.setScript(script);
        t.session->profile().set(r);
        WinPostMsg(t.client, UM_APPLYPROFILE, nullptr, nullptr);
    }
    /// The line's other end (the logon test's host by default).
    virtual std::string port() { return "exec:" + kHost + " " + log_; }
    Terminal t;
    HMQ hmq_ = 0;
    std::string log_;
};

}  // namespace twytest
