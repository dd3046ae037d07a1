// The engine with the real interpreter and a recording front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debugger/engine/at_pause.h"
#include "debugger/engine/engine.h"
#include "debugger/engine/macro_file.h"
#include "debugger/engine/syntax_check.h"
#include "debugger/tests/isolated_env.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;  // a regression fails here, not at the test's time-out

// Records what the front end is told, as text, and plays its part: the status
// follows the messages and reads are answered with input.
class Recorder : public SessionEvents {
  public:
    explicit Recorder(DebugSession& s) : s_(s) {}

    void paused(LONG line) override {
        s_.status = SessionStatus::Paused;
        add("paused " + std::to_string(line));
    }
    void running(LONG line) override {
        s_.status = SessionStatus::Running;
        add("running " + std::to_string(line));
    }
    void showLine(LONG line) override { add("show " + std::to_string(line)); }
    void ended(LONG line) override {
        s_.status = SessionStatus::Ended;
        add("ended " + std::to_string(line));
    }
    void watchesFetched() override {
        std::string e = "refresh";
        s_.watches->walk([&](WatchEntry& w) {
            e += " " + w.name + "=" + (w.invalidName ? "<invalid>" : w.value ? *w.value : "<none>");
        });
        add(e);
    }
    void output(ULONG stream, std::string text) override {
        const char* kind = stream == STREAM_SAY      ? "say "
                           : stream == STREAM_PULLED ? "pulled "
                           : stream == STREAM_TRACE  ? "trace "
                                                     : "out ";
        add(kind + text);
    }
    void error(std::string text) override { add("error " + text); }
    std::string readLine(ULONG maxLength) override {
        add("readline");
        std::lock_guard<std::mutex> g(lock_);
        return input.substr(0, maxLength);
    }

    /// The next event (after those already taken) that starts with prefix or
    /// orPrefix; fails the test after kWait.
    std::string next(const std::string& prefix, const std::string& orPrefix = "\x7f") {
        std::unique_lock<std::mutex> g(lock_);
        auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            while (seen_ < events_.size()) {
                const std::string& e = events_[seen_++];
                if (e.rfind(prefix, 0) == 0 || e.rfind(orPrefix, 0) == 0) return e;
            }
            if (cv_.wait_until(g, deadline) == std::cv_status::timeout) {
                ADD_FAILURE() << "no event \"" << prefix << "\" within 10 s; last: "
                              << (events_.empty() ? "none" : events_.back());
                return "<none>";
            }
        }
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    std::vector<std::string> matching(const std::string& prefix) {
        std::vector<std::string> r;
        for (auto& e : events())
            if (e.rfind(prefix, 0) == 0) r.push_back(e);
        return r;
    }
    std::string input;

  private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> g(lock_);
        if (std::getenv("VELL_TEST_TRACE")) std::fprintf(stderr, "event: %s\n", e.c_str());
        events_.push_back(e);
        cv_.notify_all();
    }
    DebugSession& s_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    size_t seen_ = 0;
};

// Asks the macro to end and waits for its thread; ends the test program when it
// does not end (its thread would keep the program from ending).
void finish(DebugSession& s) {
    requestStop(s);
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (interpreterRunning(s) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    if (interpreterRunning(s)) {
        ADD_FAILURE() << "the macro did not stop within 10 s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    joinInterpreter(s);
    s.events.detach();
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { s.events.attach(&rec); }
    void load(const char* name) {
        auto path = locateMacro(std::string(TESSARO_TEST_DATA) + "/" + name);
        ASSERT_TRUE(path);
        s.macroPath = *path;
        auto text = readMacro(*path);
        ASSERT_TRUE(text);
        s.macroText = *text;
    }
    void breakAt(LONG line) { s.breakpoints->insert({line, 0}); }
    // Starts with Go given before the start: no stop unless a breakpoint says so.
    void runThrough() {
        s.stepFlag = 0;
        s.resume.post();
        startInterpreter(s);
    }
    void TearDown() override { finish(s); }
    DebugSession s;
    Recorder rec{s};
};

TEST_F(EngineTest, StepStopsOncePerLineAndOnceForALoopOnOneLine) {
    load("steps.cmd");
    startInterpreter(s);
    std::vector<std::string> stops;
    for (;;) {
        std::string e = rec.next("paused ", "ended ");
        stops.push_back(e);
        if (e.rfind("paused", 0) != 0 || stops.size() > 10) break;
        commandStep(s);
    }
    // "exit" on line 5 ends the macro before the next pause.
    std::vector<std::string> want = {"paused 2", "paused 3", "paused 4", "ended 5"};
    EXPECT_EQ(stops, want);
    EXPECT_EQ(s.fetchesIssued, 0u);  // no watches: no fetch statement
}

TEST_F(EngineTest, GoRunsToTheNextBreakpointAndShowsOnlyStoppingLines) {
    load("lines.cmd");
    breakAt(4);
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");  // the first clause always stops
    commandGo(s);
    EXPECT_EQ(rec.next("paused "), "paused 4");
    commandGo(s);
    EXPECT_EQ(rec.next("ended "), "ended 5");
    std::vector<std::string> shows = {"show 2", "show 4"};
    EXPECT_EQ(rec.matching("show "), shows);
}

TEST_F(EngineTest, GoGivenWhileNothingWaitsLetsTheNextStopPass) {
    load("lines.cmd");
    commandStep(s);  // before the start: the first stop passes
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    EXPECT_EQ(rec.next("running "), "running 2");
    EXPECT_EQ(rec.next("paused "), "paused 3");
    commandGo(s);
    rec.next("ended ");
}

TEST_F(EngineTest, WatchesAreFetchedOncePerStopWithTheirValues) {
    load("watches.cmd");
    commandAddWatch(s, "  v ");
    commandAddWatch(s, "s.i");
    commandAddWatch(s, "never");
    commandAddWatch(s, "a b");
    EXPECT_EQ(commandAddWatch(s, "   "), -1);
    s.fetchRequest = 0;
    s.resume.waitAndReset();  // the adds posted; start clean
    breakAt(4);
    s.stepFlag = 0;
    startInterpreter(s);
    // A stop comes after the line's first clause has run.
    EXPECT_EQ(rec.next("paused "), "paused 4");
    EXPECT_EQ(rec.next("refresh"),
              "refresh v=first s.i=line\x01two\x01"
              "end never=NEVER a b=<invalid>");
    EXPECT_EQ(s.fetchesIssued, 1u);
    // A watch added while stopped refreshes at once and the macro stays stopped.
    commandAddWatch(s, "i");
    EXPECT_EQ(rec.next("paused "), "paused 4");
    EXPECT_EQ(rec.next("refresh"),
              "refresh v=first s.i=line\x01two\x01"
              "end never=NEVER a b=<invalid> i=2");
    EXPECT_EQ(s.fetchesIssued, 2u);
    commandStep(s);
    EXPECT_EQ(rec.next("paused "), "paused 5");
    EXPECT_EQ(rec.next("refresh"),
              "refresh v=second s.i=line\x01two\x01"
              "end never=NEVER a b=<invalid> i=2");
    EXPECT_EQ(s.fetchesIssued, 3u);
    commandGo(s);
    rec.next("ended ");
    EXPECT_EQ(rec.matching("running ").size(), 2u);
}

TEST_F(EngineTest, SayTraceAndPulledStreamsReachTheConsole) {
    load("streams.cmd");
    s.captureMask = STREAM_SAY | STREAM_PULLED | STREAM_TRACE;
    rec.input = "typed text";
    runThrough();
    rec.next("ended ");
    std::vector<std::string> want = {
        "trace      2 *-* say \"hello\"",
        "say hello",
        "trace        +++ Interactive trace.  \"Trace Off\" to end debug. ENTER to continue.",
        "trace      3 *-* pull reply",
        "readline",
        "pulled typed text",
        "trace        >>>   \"TYPED TEXT\"",
        "trace      4 *-* say \"got\" reply",
        "trace        >V>   \"TYPED TEXT\"",
        "say got TYPED TEXT",
    };
    std::vector<std::string> got;
    for (auto& e : rec.events())
        if (e.rfind("trace", 0) == 0 || e.rfind("say", 0) == 0 || e.rfind("pulled", 0) == 0 ||
            e == "readline")
            got.push_back(e);
    EXPECT_EQ(got, want);
}

TEST_F(EngineTest, StreamsLeftOutOfTheConsoleAreNotHandedOver) {
    load("streams.cmd");
    s.captureMask = 0;
    runThrough();
    rec.next("ended ");
    EXPECT_TRUE(rec.matching("say").empty());
    EXPECT_TRUE(rec.matching("trace").empty());
    EXPECT_TRUE(rec.matching("pulled").empty());
}

TEST_F(EngineTest, RestartWhilePausedEndsAndStopsAtTheFirstLineAgain) {
    load("lines.cmd");
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandRestart(s);
    EXPECT_EQ(rec.next("ended "), "ended 2");
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandGo(s);
    EXPECT_EQ(rec.next("ended "), "ended 0");  // run untraced: no line known
    // After the end a restart starts a new interpreter thread.
    joinInterpreter(s);
    EXPECT_FALSE(interpreterRunning(s));
    commandRestart(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    breakAt(5);
    commandGo(s);
    EXPECT_EQ(rec.next("paused "), "paused 5");
    commandGo(s);
    EXPECT_EQ(rec.next("ended "), "ended 5");
}

TEST_F(EngineTest, RexxErrorShowsTheLineAndBothMessageTexts) {
    load("error.cmd");
    runThrough();
    rec.next("ended ");
    EXPECT_EQ(rec.next("show "), "show 3");
    EXPECT_EQ(rec.next("error "),
              "error Error 40: Incorrect call to routine\n"
              "Not enough arguments in invocation of \"SUBSTR\"; minimum expected is 2");
    joinInterpreter(s);
    EXPECT_FALSE(interpreterRunning(s));
}

// Found while tokenising, before any clause runs: the line comes from the
// interpreter's report, and the run still ends.
TEST_F(EngineTest, ErrorFoundBeforeTheFirstClauseShowsItsLineAndEnds) {
    load("parse_error.cmd");
    startInterpreter(s);
    EXPECT_EQ(rec.next("show "), "show 6");
    EXPECT_EQ(rec.next("error "), "error Error 14: Incomplete DO/SELECT/IF\n");
    EXPECT_EQ(rec.next("ended "), "ended 6");
    EXPECT_TRUE(rec.matching("paused").empty());
}

TEST_F(EngineTest, FetchFunctionIgnoresAnythingButTheLiveSessionAddress) {
    load("address.cmd");
    commandAddWatch(s, "x");
    s.fetchRequest = 0;
    s.resume.waitAndReset();
    runThrough();
    rec.next("ended ");
    std::vector<std::string> want = {"say 0", "say 0", "say 0", "say 0"};
    EXPECT_EQ(rec.matching("say "), want);
}

TEST_F(EngineTest, ArgumentsReachTheMacro) {
    s.macroPath = "/tmp/args.cmd";
    s.macroText = "parse arg a\nsay '<'a'>' arg()\n";
    s.arguments = "one two";
    runThrough();
    rec.next("ended ");
    EXPECT_EQ(rec.matching("say "), std::vector<std::string>{"say <one two> 1"});
}

// Break pauses at the next clause even on the line the macro stopped at last,
// which the one-stop-per-line rule would pass; the macro then steps.
TEST_F(EngineTest, BreakPausesARunawayLoopOnItsOwnLine) {
    load("runaway.cmd");
    commandAddWatch(s, "n");
    s.fetchRequest = 0;
    s.resume.waitAndReset();
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 1");
    commandGo(s);
    rec.next("running ");
    std::this_thread::sleep_for(20ms);
    commandBreak(s);
    EXPECT_EQ(rec.next("paused "), "paused 1");
    std::string values = rec.next("refresh");
    EXPECT_NE(values, "refresh n=N");
    EXPECT_EQ(s.stepFlag, 1u);
    commandGo(s);
    rec.next("running ");
    commandBreak(s);  // and again
    EXPECT_EQ(rec.next("paused "), "paused 1");
    EXPECT_NE(rec.next("refresh"), values);
}

// Under Go with no breakpoint the macro runs untraced; a breakpoint set, a
// restart or a stop while it runs still reach it.
TEST_F(EngineTest, CommandsReachAMacroRunningAtFullSpeed) {
    load("counting.cmd");
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandGo(s);
    rec.next("running ");
    std::this_thread::sleep_for(20ms);
    breakAt(3);
    EXPECT_EQ(rec.next("paused "), "paused 3");
    s.breakpoints->remove({3, 0});
    commandGo(s);
    rec.next("running ");
    std::this_thread::sleep_for(20ms);
    commandRestart(s);
    rec.next("ended ");
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandGo(s);
    rec.next("running ");
    requestStop(s);
    rec.next("ended ");
    EXPECT_TRUE(rec.matching("error").empty());
}

TEST_F(EngineTest, BreakReachesAPullLoopUnderGo) {
    load("pullloop.cmd");
    rec.input = "again";
    runThrough();
    rec.next("readline");
    commandBreak(s);
    std::string stop = rec.next("paused ");
    EXPECT_TRUE(stop == "paused 3" || stop == "paused 4") << stop;
}

// The macro's own TRACE: settings that trace nothing keep the pauses and get
// the trace back (the clause that ran untraced passes without a stop);
// "trace ?r" toggles the pauses off (its own stop is lost) and the stops come
// before each clause; TRACE OFF is reported.
TEST_F(EngineTest, TheMacrosOwnTraceKeepsTheDebuggerInControl) {
    struct Row {
        const char* name;
        const char* macro;
        std::vector<std::string> stops;
    } rows[] = {
        {"trace n", "a = 1\ntrace n\nb = 2\nc = 3\n", {"paused 1", "paused 2", "paused 4"}},
        {"call trace",
         "a = 1\ncall trace 'E'\nb = 2\nc = 3\n",
         {"paused 1", "paused 2", "paused 4"}},
        {"trace ?r", "a = 1\ntrace ?r\nb = 2\nc = 3\n", {"paused 1", "paused 3", "paused 4"}},
        {"value",
         "a = 1\nt = 'n'\ntrace value t\nb = 2\nc = 3\nd = 4\n",
         {"paused 1", "paused 2", "paused 3", "paused 5", "paused 6"}},
        {"at the start", "trace ?r\nb = 2\nc = 3\n", {"paused 2", "paused 3"}},
    };
    for (const Row& r : rows) {
        DebugSession session;
        Recorder events(session);
        session.events.attach(&events);
        session.macroPath = "/tmp/trace.cmd";
        session.macroText = r.macro;
        startInterpreter(session);
        std::vector<std::string> stops;
        for (;;) {
            std::string e = events.next("paused ", "ended ");
            if (e.rfind("paused", 0) != 0 || stops.size() > 8) break;
            stops.push_back(e);
            commandStep(session);
        }
        EXPECT_EQ(stops, r.stops) << r.name;
        EXPECT_TRUE(events.matching("error").empty()) << r.name;
        finish(session);
    }
}

TEST_F(EngineTest, TheMacrosTraceOffIsReported) {
    s.macroPath = "/tmp/traceoff.cmd";
    s.macroText = "a = 1\ntrace o\nb = 2\n";
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 1");
    commandStep(s);
    EXPECT_EQ(rec.next("error "),
              "error The macro's own TRACE OFF on line 2 ends interactive debugging: the macro "
              "runs on without stopping until that routine returns.");
    rec.next("ended ");
}

// A restart or a stop while the pauses are off (the stops come before the
// clauses) ends the macro without an error.
TEST_F(EngineTest, RestartAtAStopBeforeAClause) {
    s.macroPath = "/tmp/toggle.cmd";
    s.macroText = "trace ?r\nb = 2\nc = 3\n";
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandRestart(s);
    rec.next("ended ");
    EXPECT_EQ(rec.next("paused "), "paused 2");
    EXPECT_TRUE(rec.matching("error").empty());
}

// What a second front end looks at while the macro waits: the variables of
// the routine it is in, one variable by name, the nesting of calls and groups.
TEST_F(EngineTest, AtAStopTheVariablesAndTheNestingCanBeRead) {
    s.macroPath = "/tmp/inspect.cmd";
    s.macroText =
        "x = 'main'\n"                               // 1
        "do i = 1 to 1\n"                            // 2
        "  call sub 'arg'\n"                         // 3
        "end\n"                                      // 4
        "exit\n"                                     // 5
        "sub: procedure\n"                           // 6
        "  a.1 = 'one'; a.two = copies('y', 100)\n"  // 7
        "  n = arg(1)\n";                            // 8
    breakAt(8);
    EXPECT_FALSE(atPause(s, [] {}));  // no stop, nothing runs
    s.stepFlag = 0;
    startInterpreter(s);
    ASSERT_EQ(rec.next("paused "), "paused 8");
    std::vector<PoolVariable> vars;
    FetchedVariable n, unset, bad, cut;
    std::vector<NestLevel> nesting;
    ASSERT_TRUE(atPause(s, [&] {
        vars = listVariables(100, 10);
        n = fetchVariable("n", 100);
        unset = fetchVariable("x", 100);  // main's x is not seen in the procedure
        bad = fetchVariable("a b", 100);
        cut = fetchVariable("A.TWO", 5);
        nesting = nestingLevels(s);
    }));
    std::vector<std::string> listed;
    for (auto& v : vars) listed.push_back(v.name + "=" + v.value + (v.cut ? "..." : ""));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"A.1=one", "A.TWO=yyyyyyyyyy...", "N=arg"}));
    EXPECT_EQ(n.status, FetchedVariable::Value);
    EXPECT_EQ(n.value, "arg");
    EXPECT_EQ(unset.status, FetchedVariable::NotSet);
    EXPECT_EQ(unset.value, "X");
    EXPECT_EQ(bad.status, FetchedVariable::InvalidName);
    EXPECT_EQ(cut.value, "yyyyy");
    EXPECT_TRUE(cut.cut);
    // Main program, the DO group, the call entered at the label, the line.
    ASSERT_EQ(nesting.size(), 3u);
    EXPECT_EQ(nesting[0].last, 2);
    EXPECT_EQ(nesting[1].first, 3);
    EXPECT_EQ(nesting[2].first, 6);
    EXPECT_EQ(nesting[2].last, 8);
    commandGo(s);
    rec.next("ended ");
}

// A clause given at a stop runs in the macro's context as typed in interactive
// trace, and the macro stops again at the same line without having gone on.
TEST_F(EngineTest, AClauseRunAtAStopStopsAgainWhereItWas) {
    load("lines.cmd");
    EXPECT_FALSE(commandRunClause(s, "say 'early'"));
    startInterpreter(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    ASSERT_TRUE(commandRunClause(s, "a = a + 41; say 'a is' a"));
    EXPECT_EQ(rec.next("say "), "say a is 42");
    EXPECT_EQ(rec.next("paused ", "running "), "paused 2");
    FetchedVariable a;
    ASSERT_TRUE(atPause(s, [&] { a = fetchVariable("a", 10); }));
    EXPECT_EQ(a.value, "42");
    commandStep(s);
    EXPECT_EQ(rec.next("paused "), "paused 3");
    commandGo(s);
    rec.next("ended ");
    EXPECT_FALSE(commandRunClause(s, "say 'late'"));
}

TEST_F(EngineTest, TheResultOfARunIsKept) {
    struct Row {
        const char* macro;
        LONG status;
        SHORT rc;
        std::optional<std::string> value;
    } rows[] = {
        {"exit 7\n", 0, 7, "7"},
        {"say 1\n", 0, 0, std::nullopt},
        {"exit 'done'\n", 0, 0, "done"},
        {"say substr()\n", -40, 0, std::nullopt},
    };
    for (const Row& r : rows) {
        DebugSession session;
        Recorder events(session);
        session.events.attach(&events);
        session.macroPath = "/tmp/result.cmd";
        session.macroText = r.macro;
        session.stepFlag = 0;
        startInterpreter(session);
        events.next("ended ");
        joinInterpreter(session);
        MacroResult result = lastResult(session);
        EXPECT_EQ(result.status, r.status) << r.macro;
        if (r.status == 0) {
            EXPECT_EQ(result.returnCode, r.rc) << r.macro;
            EXPECT_EQ(result.value, r.value) << r.macro;
        }
        session.events.detach();
    }
}

// The check tokenises the whole text and runs none of it.
TEST(SyntaxCheck, FindsErrorsAnywhereAndRunsNothing) {
    std::string written = (IsolatedEnvironment::dir() / "written").string();
    struct Row {
        std::string text;
        LONG line;  // 0: no error
        const char* number;
    } rows[] = {
        {"call lineout '" + written + "', 'ran'\nsay 1\n", 0, ""},
        {"say 1\ndo i = 1 to 3\n  say i\n", 3, "Error 14 "},
        {"say 1\nsay 2\nx = 'open\n", 3, "Error 6 "},
        {"#!/usr/bin/regina\nsay 1\nif then\n", 3, "Error "},
        {"start: say 1\nend\n", 2, "Error 10 "},
    };
    for (const Row& r : rows) {
        auto error = checkSyntax("/tmp/check.cmd", r.text);
        if (r.line == 0) {
            EXPECT_FALSE(error) << r.text << error->message;
            continue;
        }
        ASSERT_TRUE(error) << r.text;
        EXPECT_EQ(error->line, r.line) << error->message;
        EXPECT_EQ(error->message.rfind(r.number, 0), 0u) << error->message;
    }
    EXPECT_FALSE(std::filesystem::exists(written));
}

TEST(FetchStatement, NamesTheSessionAddressInDecimal) {
    DebugSession s;
    EXPECT_EQ(fetchStatement(s), "!!__vell__!! = VellGetRexxVarVal(" +
                                     std::to_string(reinterpret_cast<std::uintptr_t>(&s)) + ")");
}

}  // namespace
