// The logon script: up to six Send/Response pairs typed into the session
// after connecting, each Send waiting for its Response to appear anywhere on
// the screen (rows joined). Keys go through the window, so the active
// emulation maps them.
//
// Send escapes: \< back-tab; \> \T \t tab; \C \c code 3; \D \d code 14;
// \E \e escape; \N \n line feed; \O \o code 5; \R \r carriage return;
// \W \w wait a second; \ and any other character types that character; a
// backslash at the end types itself.
#pragma once
#include <atomic>
#include <string>
#include <vector>

namespace twy {

struct ScriptStep {
    enum Kind { Char, BackTab, Wait } kind = Char;
    char ch = 0;
    bool operator==(const ScriptStep&) const = default;
};

std::vector<ScriptStep> ParseSend(const std::string& send);

/// What the script does to the session.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual void typeChar(char c) = 0;
    virtual void typeBackTab() = 0;
    /// The dialog's text line.
    virtual void showStatus(const std::string& text) = 0;
    /// The 2000 characters of the screen, rows joined.
    virtual std::string screenText() = 0;
    virtual void sleep(unsigned ms) = 0;
};

/// Runs the script (the strings of the profile's logon area) while running is
/// set; waits 800 ms between scans for a Response, without a time limit.
void RunLogonScript(const std::vector<std::string>& strings, ScriptHost& host,
                    const std::atomic<bool>& running);

}  // namespace twy
