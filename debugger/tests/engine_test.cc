// The engine with the real interpreter and a recording stand-in for the windows.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/engine/engine.h"
#include "debugger/engine/macro_file.h"

namespace {

constexpr ViewAttribute kSay = 11, kPulled = 15;

// Records what the windows are told, as text, and plays the windows' part:
// the status follows the messages, chunks are freed, reads are answered.
class Recorder : public SessionWindows {
  public:
    explicit Recorder(DebugSession& s) : s_(s) {}

    void post(SessionWindow, ULONG msg, std::uintptr_t p) override {
        std::string e;
        switch (msg) {
            case UM_PAUSED:
                s_.status = SessionStatus::Paused;
                e = "paused " + std::to_string(p);
                break;
            case UM_RUNNING:
                s_.status = SessionStatus::Running;
                e = "running " + std::to_string(p);
                break;
            case UM_SHOWLINE:
                e = "show " + std::to_string(p);
                break;
            case UM_ENDED:
                s_.status = SessionStatus::Ended;
                e = "ended " + std::to_string(p);
                break;
            case UM_REFRESHWATCH: {
                e = "refresh";
                s_.watches->walk([&](WatchEntry& w) {
                    e += " " + w.name + "=" +
                         (w.invalidName ? "<invalid>"
                          : w.value     ? *w.value
                                        : "<none>");
                });
                break;
            }
            case UM_APPENDTEXT: {
                auto* c = reinterpret_cast<ConsoleChunk*>(p);
                const char* kind = c->attribute == kSay      ? "say "
                                   : c->attribute == kPulled ? "pulled "
                                                             : "trace ";
                e = kind + c->text;
                delete c;
                break;
            }
            case UM_ERRORBOX: {
                auto* t = reinterpret_cast<std::string*>(p);
                e = "error " + *t;
                delete t;
                break;
            }
        }
        add(e);
    }
    void send(SessionWindow, ULONG msg, std::uintptr_t p) override {
        ASSERT_EQ(msg, UM_READLINE);
        auto* r = reinterpret_cast<ReadLineRequest*>(p);
        std::strncpy(r->buffer, input.c_str(), r->size - 1);
        add("readline");
    }

    /// Waits for the next event that starts with prefix; returns it.
    std::string next(const std::string& prefix, const std::string& orPrefix = "\x7f") {
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            while (seen_ < events_.size()) {
                const std::string& e = events_[seen_++];
                if (e.rfind(prefix, 0) == 0 || e.rfind(orPrefix, 0) == 0) return e;
            }
            cv_.wait(g);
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
        if (getenv("VELL_TEST_TRACE")) fprintf(stderr, "event: %s\n", e.c_str());
        events_.push_back(e);
        cv_.notify_all();
    }
    DebugSession& s_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    size_t seen_ = 0;
};

class EngineTest : public ::testing::Test {
  protected:
    void load(const char* name, const char* args = nullptr) {
        auto path = locateMacro(std::string(TESSARO_TEST_DATA) + "/" + name);
        ASSERT_TRUE(path);
        s.macroPath = *path;
        auto text = readMacro(*path);
        ASSERT_TRUE(text);
        s.macroText = *text;
        if (args) s.arguments = args;
        s.windows = &rec;
        s.sayAttribute = kSay;
        s.pulledAttribute = kPulled;
    }
    void breakAt(LONG line) { s.breakpoints->insert({line, 0}); }
    void TearDown() override {
        // Let a paused macro run out so the thread ends.
        for (int i = 0; i < 1000 && s.interpreterAlive; ++i) commandGo(s);
        joinInterpreter(s);
    }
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
        if (e.rfind("ended", 0) == 0 || stops.size() > 10) break;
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
    s.stepFlag = 0;
    s.resume.post();
    startInterpreter(s);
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

TEST_F(EngineTest, StreamsLeftOutOfTheConsoleAreNotPosted) {
    load("streams.cmd");
    s.captureMask = 0;
    s.stepFlag = 0;
    s.resume.post();
    startInterpreter(s);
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
    EXPECT_EQ(rec.next("ended "), "ended 5");
    // After the end a restart starts a new interpreter thread.
    joinInterpreter(s);
    EXPECT_FALSE(s.interpreterAlive);
    commandRestart(s);
    EXPECT_EQ(rec.next("paused "), "paused 2");
    commandGo(s);
    EXPECT_EQ(rec.next("ended "), "ended 5");
}

TEST_F(EngineTest, RexxErrorShowsTheLineAndBothMessageTexts) {
    load("error.cmd");
    s.stepFlag = 0;
    s.resume.post();
    startInterpreter(s);
    rec.next("ended ");
    EXPECT_EQ(rec.next("show "), "show 3");
    EXPECT_EQ(rec.next("error "),
              "error Error 40: Incorrect call to routine\n"
              "Not enough arguments in invocation of \"SUBSTR\"; minimum expected is 2");
    joinInterpreter(s);
    EXPECT_FALSE(s.interpreterAlive);
}

TEST_F(EngineTest, FetchFunctionIgnoresAnythingButTheLiveSessionAddress) {
    load("address.cmd");
    commandAddWatch(s, "x");
    s.fetchRequest = 0;
    s.resume.waitAndReset();
    s.stepFlag = 0;
    s.resume.post();
    startInterpreter(s);
    rec.next("ended ");
    std::vector<std::string> want = {"say 0", "say 0", "say 0", "say 0"};
    EXPECT_EQ(rec.matching("say "), want);
}

TEST_F(EngineTest, ArgumentsReachTheMacro) {
    s.macroPath = "/tmp/args.cmd";
    s.macroText = "parse arg a\nsay '<'a'>'\n";
    s.arguments = "one two";
    s.windows = &rec;
    s.sayAttribute = kSay;
    s.stepFlag = 0;
    s.resume.post();
    startInterpreter(s);
    rec.next("ended ");
    EXPECT_EQ(rec.matching("say "), std::vector<std::string>{"say <one two>"});
}

TEST(FetchStatement, NamesTheSessionAddressInDecimal) {
    DebugSession s;
    EXPECT_EQ(fetchStatement(s), "!!__vell__!! = VellGetRexxVarVal(" +
                                     std::to_string(reinterpret_cast<std::uintptr_t>(&s)) + ")");
}

}  // namespace
