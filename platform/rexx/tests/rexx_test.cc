// The interpreter interface against the real Regina: exits, RexxSetTrace,
// external functions, the variable pool and the message texts.
#include "platform/rexx/rexx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"

namespace {

// Links a test to its callbacks: the exit handler and the external function are plain functions
// without a context argument, so they log here through rec and take their scripted replies from
// here.
struct Recorder {
    std::vector<std::string> events;
    std::vector<std::string> replies;  // debug-read replies, in order
    // Clearing events does not reset this index, so a second run in the same test goes on after
    // the replies already used.
    size_t nextReply = 0;
    bool setTrace = true;
    std::vector<std::string> fetched;  // what the external function saw
};
// Points at the fixture's recorder from SetUp to TearDown. The callbacks use it unchecked, so a
// macro may run just between those two.
Recorder* rec = nullptr;

// A null string becomes "<null>", which keeps it apart from an empty string of length 0.
std::string text(const RXSTRING& s) {
    return s.strptr ? std::string(s.strptr, s.strlength) : "<null>";
}

// One handler serves all three exits of run. The function code must be settled before the
// subfunction: RXINIEXT and RXTEREXT are 1, the same as RXSIOSAY, so without the early returns an
// initialisation call would be read as a say.
LONG exitHandler(LONG function, LONG subfunction, PEXIT parameter) {
    UCHAR area[8];
    USHORT flag = 0;
    EXPECT_EQ(RexxQueryExit("TestExit", nullptr, &flag, area), 0u);
    // The area is eight bytes without a terminating NUL, hence memcmp rather than a string
    // comparison.
    EXPECT_EQ(std::memcmp(area, "USERAREA", 8), 0);
    if (function == RXINI) {
        rec->events.push_back("ini");
        if (rec->setTrace) {
            EXPECT_EQ(RexxSetTrace(PID(getpid()), RexxThreadId()), RXARI_OK);
        }
        return RXEXIT_HANDLED;
    }
    if (function == RXTER) {
        rec->events.push_back("ter");
        return RXEXIT_HANDLED;
    }
    switch (subfunction) {
        case RXSIOSAY:
            rec->events.push_back("say " +
                                  text(reinterpret_cast<RXSIOSAY_PARM*>(parameter)->rxsio_string));
            return RXEXIT_HANDLED;
        case RXSIOTRC:
            rec->events.push_back("trc " +
                                  text(reinterpret_cast<RXSIOTRC_PARM*>(parameter)->rxsio_string));
            return RXEXIT_HANDLED;
        case RXSIOTRD: {
            RXSTRING& r = reinterpret_cast<RXSIOTRD_PARM*>(parameter)->rxsiotrd_retc;
            rec->events.push_back("trd");
            // The reply goes into the buffer passed in, without a NUL; strlength alone tells the
            // interpreter where it ends.
            std::memcpy(r.strptr, "typed", 5);
            r.strlength = 5;
            return RXEXIT_HANDLED;
        }
        case RXSIODTR: {
            RXSTRING& r = reinterpret_cast<RXSIODTR_PARM*>(parameter)->rxsiodtr_retc;
            // Once the scripted replies are used up, each further pause gets an empty one, which
            // lets the macro go on to its next clause. Tests therefore need to list just the
            // replies that matter.
            std::string reply =
                rec->nextReply < rec->replies.size() ? rec->replies[rec->nextReply++] : "";
            rec->events.push_back("dtr " + reply);
            std::memcpy(r.strptr, reply.data(), reply.size());
            r.strlength = ULONG(reply.size());
            return RXEXIT_HANDLED;
        }
    }
    return RXEXIT_NOT_HANDLED;
}

// Takes each argument as a variable name, fetches it symbolically from the calling macro and logs
// "name: value". It runs on the macro's thread during the call, which RexxVariablePool requires.
ULONG fetchFunction(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    for (ULONG i = 0; i < argc; ++i) {
        std::string name = text(argv[i]);
        // Zeroing leaves shvnext null, so the chain has one block, and shvvalue.strptr null, so
        // the interpreter allocates the value.
        SHVBLOCK b = {};
        b.shvname = {ULONG(name.size()), name.data()};
        b.shvnamelen = ULONG(name.size());
        b.shvcode = RXSHV_SYFET;
        APIRET rc = RexxVariablePool(&b);
        // The result is an OR of flags, so the bit is tested rather than the whole value. An unset
        // name is not an error here: it yields its own name in upper case.
        if (rc & RXSHV_BADN) {
            rec->fetched.push_back(name + ": invalid");
        } else {
            rec->fetched.push_back(name + ": " + text(b.shvvalue));
            RexxFreeMemory(b.shvvalue.strptr);
        }
    }
    // One byte fits the buffer supplied on entry, so no block has to be allocated for the result.
    result->strptr[0] = '0';
    result->strlength = 1;
    return 0;
}

class RexxTest : public ::testing::Test {
  protected:
    // rec is set before anything is registered, so the handlers find a recorder from their first
    // call. Registrations belong to the thread that makes them, here the one running the test.
    void SetUp() override {
        rec = &r;
        const UCHAR area[8] = {'U', 'S', 'E', 'R', 'A', 'R', 'E', 'A'};
        ASSERT_EQ(RexxRegisterExitExe("TestExit", exitHandler, area), 0u);
        ASSERT_EQ(RexxRegisterFunctionExe("TestFetch", fetchFunction), 0u);
    }
    void TearDown() override {
        EXPECT_EQ(RexxDeregisterFunction("TestFetch"), 0u);
        EXPECT_EQ(RexxDeregisterExit("TestExit", nullptr), 0u);
        rec = nullptr;
    }
    // Runs source from memory with the three exits installed and returns RexxStart's status: 0, or
    // a negated REXX error number. The empty second entry of store makes the interpreter tokenise
    // the source. A null arg is passed as the null string.
    LONG run(const std::string& source, const char* arg = nullptr) {
        RXSTRING store[2] = {{ULONG(source.size()), const_cast<char*>(source.data())},
                             {0, nullptr}};
        RXSTRING argument = {arg ? ULONG(std::strlen(arg)) : 0, const_cast<char*>(arg)};
        RXSYSEXIT exits[] = {
            {"TestExit", RXSIO}, {"TestExit", RXINI}, {"TestExit", RXTER}, {nullptr, RXENDLST}};
        SHORT rc = 0;
        RXSTRING result = {0, nullptr};
        LONG status =
            RexxStart(1, &argument, "/tmp/test.cmd", store, "CMD", RXCOMMAND, exits, &rc, &result);
        // Both blocks come from the interpreter and belong to the caller; either may stay null, as
        // when tokenising fails.
        if (store[1].strptr) RexxFreeMemory(store[1].strptr);  // the tokenised image
        if (result.strptr) RexxFreeMemory(result.strptr);
        return status;
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // recorder.
    Recorder r;
};

TEST_F(RexxTest, SetTraceFromInitialisationStartsInteractiveTraceAtFirstClause) {
    r.replies = {"say 'typed'", ""};
    ASSERT_EQ(run("/* first */\nsay 'a'; say 'b'\nexit\n"), 0);
    std::vector<std::string> want = {
        "ini",
        "trc      2 *-* say 'a'",
        "say a",
        "trc        +++ Interactive trace.  \"Trace Off\" to end debug. ENTER to continue.",
        "dtr say 'typed'",  // the reply runs, then the same pause comes again
        "say typed",
        "dtr ",
        "trc        *-* say 'b'",  // a further clause of the same line: blank number
        "say b",
        "dtr ",
        "trc      3 *-* exit",
        "ter",
    };
    EXPECT_EQ(r.events, want);
}

// pull converts its input to upper case, so the handler's "typed" is said as TYPED.
TEST_F(RexxTest, WithoutSetTraceNothingIsTraced) {
    r.setTrace = false;
    ASSERT_EQ(run("say 'x'\npull v\nsay v\n"), 0);
    std::vector<std::string> want = {"ini", "say x", "trd", "say TYPED", "ter"};
    EXPECT_EQ(r.events, want);
}

TEST_F(RexxTest, GateFollowsAHashBangLineAndLineOneCode) {
    ASSERT_EQ(run("#!/usr/bin/env rexx\nsay 1\n"), 0);
    EXPECT_EQ(r.events.at(1), "trc      2 *-* say 1");
    r.events.clear();
    ASSERT_EQ(run("say 1; say 2\n"), 0);
    EXPECT_EQ(r.events.at(1), "trc      1 *-* say 1");
}

// With i = 2, 'b.i' resolves to b.2 and fetches 'tail', while the log keeps the name as passed. 'a
// b' and '+' are no valid symbols; 'a..b' is a valid compound name that was not set, so its value
// is A..B.
TEST_F(RexxTest, VariablePoolFromExternalFunctionSeesMacroScope) {
    r.setTrace = false;
    ASSERT_EQ(run("a = 'one'\nb.2 = 'tail'\ni = 2\nx = TestFetch('a', 'b.i', 'unset', 'a b', '+', "
                  "'a..b')\n"),
              0);
    std::vector<std::string> want = {"a: one",       "b.i: tail",  "unset: UNSET",
                                     "a b: invalid", "+: invalid", "a..b: A..B"};
    EXPECT_EQ(r.fetched, want);
}

// The first pause follows the assignment, so v already has its value when the reply runs.
// Assigning the call's result matters: as a clause of its own, the returned 0 would be issued as a
// command.
TEST_F(RexxTest, FetchStatementRepliedAtAPauseRunsInMacroScope) {
    r.replies = {"!!__vell__!! = TestFetch('v')", ""};
    ASSERT_EQ(run("v = 'seen'\nsay v\n"), 0);
    ASSERT_EQ(r.fetched.size(), 1u);
    EXPECT_EQ(r.fetched[0], "v: seen");
}

TEST_F(RexxTest, SyntaxErrorReturnsNegatedNumberAndMessagesByNumber) {
    r.setTrace = false;
    EXPECT_EQ(run("say 'a'\nx = (1\n"), -36);        // found while tokenising
    EXPECT_EQ(run("say 'a'\nx = substr()\n"), -40);  // found while running
    char buf[2000];
    ULONG len = 0;
    ASSERT_EQ(RexxGetMessage("REX.MSG", 36, buf, sizeof buf, &len), NO_ERROR);
    EXPECT_EQ(std::string(buf, len), "Error 36: Unmatched \"(\" in expression");
    ASSERT_EQ(RexxGetMessage("REXH.MSG", 40, buf, sizeof buf, &len), NO_ERROR);
    EXPECT_EQ(std::string(buf, len),
              "Not enough arguments in invocation of \"SUBSTR\"; minimum expected is 2");
    // A known number without an explanation still succeeds, with length 0.
    ASSERT_EQ(RexxGetMessage("REXH.MSG", 36, buf, sizeof buf, &len), NO_ERROR);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(RexxGetMessage("REX.MSG", 0, buf, sizeof buf, &len), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(RexxGetMessage("OTHER.MSG", 36, buf, sizeof buf, &len), ERROR_MR_UN_ACC_MSGF);
    // A short buffer is no error: with cb 5 the text is cut to "Error" and the reported length is
    // the cut one.
    ASSERT_EQ(RexxGetMessage("REX.MSG", 36, buf, 5, &len), NO_ERROR);
    EXPECT_EQ(len, 5u);
}

TEST_F(RexxTest, ErrorsFoundWhileTokenisingReachTheTraceExitWithTheirLine) {
    r.setTrace = false;
    // A fresh thread (registrations belong to their thread): Regina's line of
    // such errors depends on the earlier runs of a thread.
    LONG status = 0;
    // The exit is registered again inside the thread, since the fixture's registration does not
    // reach it. The immediate join makes status and the events ready to read.
    std::thread([&] {
        const UCHAR area[8] = {'U', 'S', 'E', 'R', 'A', 'R', 'E', 'A'};
        RexxRegisterExitExe("TestExit", exitHandler, area);
        status = run("say 1\ndo i = 1 to 3\n  say i\n\nsay 2\nif x then\n");
    }).join();
    EXPECT_EQ(status, -14);
    std::vector<std::string> want = {
        "trc Error 14 running \"/tmp/test.cmd\", line 6: Incomplete DO/SELECT/IF"};
    EXPECT_EQ(r.events, want);  // nothing ran: no initialisation, no termination
}

TEST_F(RexxTest, CmdCommandsRunThroughTheShell) {
    r.setTrace = false;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rexx_cmd_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string out = (dir / "out").string();
    // Set in this process's environment, which the shell inherits; tr then turns "piped" into
    // "pipeD".
    setenv("REXX_TEST_WORD", "piped", 1);
    // Variables, a pipe and redirection; exit codes as RC, non-zero ones raising ERROR.
    std::string macro = "'echo $REXX_TEST_WORD | tr d D >" + out + " 2>&1'\nsay 'rc' rc\n" +
                        "'exit 3'\nsay 'rc' rc\n" + "'no_such_command_here 2>/dev/null'\n" +
                        "say 'rc' rc address()\nsignal on error\n'false'\nexit\n" +
                        "error: say 'error' rc sigl\n";
    ASSERT_EQ(run(macro), 0);
    std::vector<std::string> said;
    // Keeps the say lines and drops the initialisation and termination events; rfind from position
    // 0 matches a prefix.
    for (const std::string& e : r.events)
        if (e.rfind("say ", 0) == 0) said.push_back(e);
    std::vector<std::string> want = {"say rc 0", "say rc 3", "say rc 127 CMD", "say error 1 8"};
    EXPECT_EQ(said, want);
    std::ifstream f(out);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "pipeD");
    std::filesystem::remove_all(dir);
}

TEST(RexxCalls, SetTraceAndHaltWithoutRunningMacroAreNotFound) {
    EXPECT_EQ(RexxSetTrace(PID(getpid()), RexxThreadId()), RXARI_NOT_FOUND);
    // A different process id is refused even when the thread id is the caller's own.
    EXPECT_EQ(RexxSetTrace(PID(getpid()) + 1, RexxThreadId()), RXARI_NOT_FOUND);
    EXPECT_EQ(RexxSetHalt(PID(getpid()), RexxThreadId()), RXARI_NOT_FOUND);
}

}  // namespace

namespace {
// The reply "exit" ends the first run while it is still in interactive trace, so the second shows
// that no trace state carries over to spoil its start.
TEST_F(RexxTest, ASecondRunOnTheSameThreadTracesFromItsFirstClauseToo) {
    r.replies = {"exit"};
    ASSERT_EQ(run("/* x */\na = 1\nb = 2\n"), 0);
    r.events.clear();
    ASSERT_EQ(run("/* x */\na = 1\nb = 2\n"), 0);
    ASSERT_GE(r.events.size(), 2u);
    EXPECT_EQ(r.events[1], "trc      2 *-* a = 1");
}
}  // namespace

namespace {
// Halts asked on the macro's own thread act at once; asked from another thread,
// at the macro's next exit call.
TEST_F(RexxTest, HaltEndsTheMacroFromItsOwnThreadOrFromAnother) {
    r.setTrace = false;
    r.replies.clear();
    // Static because the member functions of a local class cannot use the automatic variables of
    // the enclosing function.
    static std::promise<TID> started;
    static std::future<void> halted;
    struct Local {
        static ULONG haltHere(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
            EXPECT_EQ(RexxSetHalt(PID(getpid()), RexxThreadId()), RXARI_OK);
            result->strlength = 0;
            return 0;
        }
        static ULONG waitForHalt(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
            // Publishing the id from inside the call proves that the macro is running. The
            // function then blocks until the halt has been asked, so the request is pending before
            // 'say one' starts; the ten-second limit keeps a failure from hanging the test.
            started.set_value(RexxThreadId());
            EXPECT_EQ(halted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            result->strlength = 0;
            return 0;
        }
    };
    ASSERT_EQ(RexxRegisterFunctionExe("HaltHere", Local::haltHere), 0u);
    ASSERT_EQ(RexxRegisterFunctionExe("WaitForHalt", Local::waitForHalt), 0u);
    // An untrapped HALT ends the macro with error 4, returned negated.
    EXPECT_EQ(run("call HaltHere\nsay 'not reached'\n"), -4);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "say not reached"), 0);

    r.events.clear();
    std::promise<void> done;
    // Must be set before the macro starts, as waitForHalt waits on it.
    halted = done.get_future();
    std::thread other([&] {
        TID tid = started.get_future().get();
        EXPECT_EQ(RexxSetHalt(PID(getpid()), tid), RXARI_OK);
        done.set_value();
    });
    // The pending halt takes effect at the exit call for 'one', which is still delivered; 'two' is
    // not reached.
    EXPECT_EQ(run("call WaitForHalt\nsay 'one'\nsay 'two'\n"), -4);
    other.join();
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "say one"), 1);  // the next exit call
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "say two"), 0);
    RexxDeregisterFunction("HaltHere");
    RexxDeregisterFunction("WaitForHalt");
}
}  // namespace
