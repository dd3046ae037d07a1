/*
 * Runs RunArguments with fake install and report functions and compares, for a table of argument
 * lists, the exit code and the exact sequence of calls. Both fakes append to the same log string,
 * so a case pins how handler calls and messages interleave.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "imaging/installer/command_line.h"
#include "imaging/installer/messages.h"
#include "imaging/shared/pxl.h"

namespace {

// Runs arguments against a fake registry holding "A"; returns the exit code
// and, in *log, the calls and reports.
int RunWith(const std::vector<std::string>& args, std::string* log) {
    // The fake never changes this list, so a run judges each call against the same state:
    // installing B does not make B count as installed.
    std::vector<std::string> installed = {"A"};
    auto install = [&](const std::string& name, USHORT on) -> ULONG {
        *log += (on ? "+" : "-") + name + " ";
        bool there = std::find(installed.begin(), installed.end(), name) != installed.end();
        // Tested before the list, so BROKEN fails both ways with an error that is neither
        // "already" nor "not installed"; the table expects 4 for it instead of 3.
        if (name == "BROKEN") return PxlOwnError(PXLINST_NOFORMATS);
        if (on && there) return PxlOwnError(PXLINST_ALREADY);
        if (!on && !there) return PxlOwnError(PXLINST_NOTINSTALLED);
        return PxlOwnError(PXLERR_NONE);
    };
    auto report = [&](USHORT message, const std::string&) {
        *log += std::to_string(message) + " ";
    };
    return RunArguments(args, install, report);
}

TEST(InstallerCommandLine, ExitCodeOfTheLastArgument) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string log;
    };
    // In the row -i A -i B the first pair logs 3842 and fails, the second logs 3844, and the code
    // is 0: a later success replaces an earlier 3.
    const Case cases[] = {
        {{"-i", "B"}, 0, "+B 3844 "},
        {{"/I", "B"}, 0, "+B 3844 "},
        {{"-i", "A"}, 3, "+A 3842 "},
        {{"/u", "A"}, 0, "-A 3846 "},
        {{"-U", "B"}, 3, "-B 3843 "},
        {{"-i", "BROKEN"}, 4, "+BROKEN 3845 "},
        {{"-u", "BROKEN"}, 4, "-BROKEN 3847 "},
        {{"x"}, 2, ""},
        {{"-x", "A"}, 2, ""},
        {{"-ia"}, 2, ""},
        {{"-i"}, 4, "3840 "},
        {{"-u", "/i", "B"}, 0, "3841 +B 3844 "},
        {{"-i", "A", "-i", "B"}, 0, "+A 3842 +B 3844 "},
        {{"-i", "B", "junk"}, 2, "+B 3844 "},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string log;
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(RunWith(c.args, &log), c.code) << joined;
        EXPECT_EQ(log, c.log) << joined;
    }
}

}  // namespace
