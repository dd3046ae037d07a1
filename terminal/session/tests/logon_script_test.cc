/*
 * Runs logon scripts against a fake host that records typing, status lines and pauses in one log,
 * so a test can compare their exact order. Sleeps are only added up, which lets the timing be
 * checked without waiting. A script is a list that alternates text to send with the response to
 * look for on the screen.
 */
#include <gtest/gtest.h>

#include "terminal/session/logon_script.h"

using namespace twy;

namespace {

// A host whose screen shows text as the script types it, through a fake that
// answers each line it receives.
struct FakeHost : ScriptHost {
    std::string typed, screen = std::string(2000, ' '), log;
    int slept = 0;
    std::function<void(FakeHost&)> onType;
    void typeChar(char c) override {
        typed.push_back(c);
        log += c == '\r' ? std::string("<CR>") : std::string(1, c);
        if (onType) onType(*this);
    }
    void typeBackTab() override { log += "<BT>"; }
    void showStatus(const std::string& t) override { log += "[" + t + "]"; }
    std::string screenText() override { return screen; }
    void sleep(unsigned ms) override {
        slept += static_cast<int>(ms);
        log += "{" + std::to_string(ms) + "}";
        if (slept > 100000) screen.replace(0, 5, "never");  // bounded: the test never waits
    }
    void show(int pos, const std::string& s) {
        // Overwrites in place, so the screen keeps its 2000 characters as long as the text fits.
        screen.replace(static_cast<std::size_t>(pos), s.size(), s);
    }
};

TEST(LogonScript, Escapes) {
    // The letter's case does not matter: \t and \T both give a tab. An unknown escape such as \x
    // gives the bare letter, and a backslash at the very end stands for itself.
    const std::vector<ScriptStep> steps = ParseSend("a\\<\\t\\>\\T\\c\\D\\e\\N\\o\\R\\w\\\\\\x\\");
    const std::vector<ScriptStep> want = {
        {ScriptStep::Char, 'a'},  {ScriptStep::BackTab, 0}, {ScriptStep::Char, '\t'},
        {ScriptStep::Char, '\t'}, {ScriptStep::Char, '\t'}, {ScriptStep::Char, 3},
        {ScriptStep::Char, 14},   {ScriptStep::Char, 27},   {ScriptStep::Char, '\n'},
        {ScriptStep::Char, 5},    {ScriptStep::Char, '\r'}, {ScriptStep::Wait, 0},
        {ScriptStep::Char, '\\'}, {ScriptStep::Char, 'x'},  {ScriptStep::Char, '\\'}};
    EXPECT_EQ(steps, want);
}

TEST(LogonScript, WaitsForEachResponseAndStopsAtAnEmptyOne) {
    FakeHost h;
    h.onType = [](FakeHost& host) {
        // The text starts at 76, so with 80 columns "Pass" fills 76 to 79 and "word:" begins row
        // 1; the search must run across the row end.
        if (host.typed == "user\r") host.show(79 - 3, "Password:");  // spans rows 0 and 1
    };
    std::atomic<bool> running{true};
    RunLogonScript({"user\\r", "Password:", "secret\\r", "", "never typed", "x"}, h, running);
    EXPECT_EQ(h.typed, "user\rsecret\r");
    // No pause is logged because the prompt is already there at the first scan.
    EXPECT_EQ(h.log, "user<CR>[Waiting for 'Password:']secret<CR>");
}

TEST(LogonScript, WaitEscapesPauseBetweenParts) {
    FakeHost h;
    std::atomic<bool> running{true};
    RunLogonScript({"ab\\w\\wcd\\r"}, h, running);
    EXPECT_EQ(h.log, "ab[Waiting...]{1000}[Waiting...]{1000}cd<CR>");
}

TEST(LogonScript, KeepsScanningUntilStopped) {
    FakeHost h;
    std::atomic<bool> running{true};
    int scans = 0;
    struct Stopping : FakeHost {
        std::atomic<bool>* running;
        int* scans;
        std::string screenText() override {
            // Clearing the flag inside the third scan still lets that scan's pause run, hence 3 x
            // 800 = 2400, and "after" is never typed.
            if (++*scans == 3) *running = false;
            return screen;
        }
    } s;
    s.running = &running;
    s.scans = &scans;
    RunLogonScript({"go", "missing", "after"}, s, running);
    EXPECT_EQ(s.typed, "go");
    EXPECT_EQ(scans, 3);
    EXPECT_EQ(s.slept, 2400);  // 800 ms after each scan that found nothing
}

}  // namespace
