/*
 * Turns each Send string into steps, plays them through the ScriptHost, then polls the screen for
 * the Response. Strings are taken in pairs, Send at even and Response at odd positions. An empty
 * Send ends the script before it types anything for that pair; an empty or absent Response ends it
 * after the Send is typed. The running flag is tested before each pair, step and scan, so clearing
 * it takes effect at the next of these points.
 */
#include "terminal/session/logon_script.h"

namespace twy {

std::vector<ScriptStep> ParseSend(const std::string& send) {
    std::vector<ScriptStep> steps;
    for (std::size_t i = 0; i < send.size(); ++i) {
        char c = send[i];
        // Testing for the last position here also keeps the ++i below inside the string.
        if (c != '\\' || i + 1 == send.size()) {
            steps.push_back({ScriptStep::Char, c});
            continue;
        }
        // The escape's second character is consumed here, so the four characters a, backslash, t,
        // b give three steps: a, tab, b.
        c = send[++i];
        switch (c) {
            case '<':
                steps.push_back({ScriptStep::BackTab, 0});
                break;
            case '>':
            case 'T':
            case 't':
                steps.push_back({ScriptStep::Char, '\t'});
                break;
            case 'C':
            case 'c':
                steps.push_back({ScriptStep::Char, 3});
                break;
            case 'D':
            case 'd':
                steps.push_back({ScriptStep::Char, 14});
                break;
            case 'E':
            case 'e':
                steps.push_back({ScriptStep::Char, 27});
                break;
            case 'N':
            case 'n':
                steps.push_back({ScriptStep::Char, '\n'});
                break;
            case 'O':
            case 'o':
                steps.push_back({ScriptStep::Char, 5});
                break;
            case 'R':
            case 'r':
                steps.push_back({ScriptStep::Char, '\r'});
                break;
            case 'W':
            case 'w':
                steps.push_back({ScriptStep::Wait, 0});
                break;
            default:
                steps.push_back({ScriptStep::Char, c});
                break;
        }
    }
    return steps;
}

void RunLogonScript(const std::vector<std::string>& strings, ScriptHost& host,
                    const std::atomic<bool>& running) {
    for (std::size_t pair = 0; pair < strings.size() && running.load(); pair += 2) {
        const std::string& send = strings[pair];
        if (send.empty()) break;
        for (const ScriptStep& s : ParseSend(send)) {
            if (!running.load()) return;
            switch (s.kind) {
                case ScriptStep::Char:
                    host.typeChar(s.ch);
                    break;
                case ScriptStep::BackTab:
                    host.typeBackTab();
                    break;
                case ScriptStep::Wait:
                    host.showStatus("Waiting...");
                    host.sleep(1000);
                    break;
            }
        }
        // With an odd number of strings the last Send has no partner, and is treated as having an
        // empty Response.
        const std::string response = pair + 1 < strings.size() ? strings[pair + 1] : "";
        if (response.empty()) break;
        // The screen is read before the first sleep, so a Response already displayed lets the
        // script go on at once.
        host.showStatus("Waiting for '" + response + "'");
        // Every position where the whole Response fits on the screen is tried.
        while (running.load() && host.screenText().find(response) == std::string::npos)
            host.sleep(800);
    }
}

}  // namespace twy
