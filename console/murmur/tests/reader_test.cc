#include "console/murmur/reader.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/client/murmur_client.h"
#include "console/client/tests/shared_objects.h"
#include "console/murmur/tests/support/children.h"

namespace murmur {
namespace {

// A sanitizer's runtime must come first in a process: an instrumented client
// library cannot be preloaded into an uninstrumented program.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCanPreload = false;
#else
constexpr bool kCanPreload = true;
#endif

struct Line {
    std::string text;
    bool bell;
};

// Takes each batch as soon as the reader offers it (on the reader's thread),
// unless told to leave the lines waiting.
class Recorder : public ReaderEvents {
  public:
    Reader* reader = nullptr;
    std::mutex m;
    std::mutex taking;  // held while lines are taken and recorded
    std::condition_variable cv;
    bool ready = false, inUse = false;
    std::vector<Line> lines;
    std::vector<std::string> logged;

    void QueueReady() override {
        Set([&] { ready = true; });
    }
    void QueueInUse() override {
        Set([&] { inUse = true; });
    }
    void QueueError(APIRET) override {}
    void ReadError(APIRET) override {}
    // Called from the reader's thread and from SetFlowing's: like the window,
    // which takes lines on one thread only, take and record as one step.
    void LinesWaiting() override {
        std::lock_guard one(taking);
        LineBatch batch;
        if (!reader->TakeLines(batch)) return;
        Set([&] {
            for (std::size_t i = 0; i < batch.size(); ++i)
                lines.push_back({std::string(batch.Text(i)), batch.lines[i].bell});
        });
    }
    void LogLines(const LineBatch& batch) override {
        Set([&] {
            for (std::size_t i = 0; i < batch.size(); ++i) logged.emplace_back(batch.Text(i));
        });
    }
    template <class F>
    void Set(F f) {
        {
            std::lock_guard hold(m);
            f();
        }
        cv.notify_all();
    }
    // Bounded wait for a condition (not a timing assertion: the test fails only
    // when the condition never comes).
    template <class P>
    bool WaitFor(P p) {
        std::unique_lock hold(m);
        return cv.wait_for(hold, std::chrono::seconds(20), p);
    }
    std::vector<Line> Lines() {
        std::lock_guard hold(m);
        return lines;
    }
    std::size_t Shown() {
        std::lock_guard hold(m);
        return lines.size();
    }
    std::size_t Logged() {
        std::lock_guard hold(m);
        return logged.size();
    }
};

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/murmur-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    // A reader on the default queue that is ready for lines.
    void Open(Reader& reader, Recorder& events) {
        events.reader = &reader;
        ASSERT_EQ(reader.Start(), 0u);
        ASSERT_TRUE(events.WaitFor([&] { return events.ready; }));
    }

    std::string dir_;
};

// Runs f on a thread of its own; a call that does not return within 20 s ends
// the test binary with a message instead of hanging it.
template <class F>
void WithinSeconds(const char* what, F f) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within 20 s\n", what);
        std::fflush(stderr);
        std::_Exit(1);
    }
    done.get();
}

using test_support::Bin;
using test_support::Spawn;
using test_support::Wait;

TEST_F(ReaderTest, LinesFromManyProcessesAndThreadsArriveWholeAndInOrder) {
    Recorder events;
    Reader reader("MURMUR32", events);
    Open(reader, events);
    int before = SharedObjectsHeld();

    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "hello", "world"})), 0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 1; }));
    EXPECT_EQ(events.Lines()[0].text, "hello world");

    constexpr int kProcesses = 3, kThreads = 4, kLines = 400;
    std::vector<pid_t> children;
    std::vector<int> outputs(kProcesses);
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(
            Spawn({Bin("murmur_flood"), std::to_string(kThreads), std::to_string(kLines), "60"},
                  {.output = &outputs[p]}));
    for (int p = 0; p < kProcesses; ++p) {
        char held[32] = {};
        EXPECT_GT(read(outputs[p], held, sizeof held - 1), 0);
        // A client holds its few arenas, never a block per line.
        EXPECT_LE(std::atoi(held), int(kMaxArenas)) << "a client kept its blocks";
        EXPECT_EQ(Wait(children[p]), 0);
    }
    const std::size_t total = 1 + kProcesses * kThreads * kLines;
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == total; }));

    std::regex shape("P([0-9]+) T([0-9]+) L([0-9]+) x{60}");
    std::map<std::string, int> next;
    std::vector<Line> got = events.Lines();
    for (std::size_t i = 1; i < total; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i].text, m, shape)) << got[i].text;
        std::string writer = m[1].str() + "/" + m[2].str();
        EXPECT_EQ(std::stoi(m[3].str()), next[writer]++) << writer;
    }
    EXPECT_EQ(next.size(), std::size_t(kProcesses * kThreads));
    // The arenas of writers that have ended are let go of once all their slots are back
    // (looked at, when the queue runs dry, once a second).
    ASSERT_TRUE([&] {
        for (int i = 0; i < 100; ++i) {
            if (SharedObjectsHeld() <= before + 2) return true;  // the last tick's arena may stay
            EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "tick"})), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }()) << SharedObjectsHeld()
         << " objects held, " << before << " before";
    reader.Stop();
    for (int fd : outputs) close(fd);
}

TEST_F(ReaderTest, PausedReaderLogsWhatComesAndHoldsItUpToTheBound) {
    Recorder events;
    Reader reader("MURMUR32", events, HoldBound{3, 1 << 20});
    reader.SetFlowing(false);
    Open(reader, events);
    const char* words[] = {"one", "two", "three", "four", "five"};
    for (const char* w : words) EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), w})), 0);
    // The writers went on: three lines are read and logged at once, the rest wait in the
    // queue once the reader holds its bound.
    ASSERT_TRUE(events.WaitFor([&] { return events.logged.size() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events.Logged(), 3u);
    EXPECT_EQ(events.Shown(), 0u);
    reader.SetFlowing(true);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 5; }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(events.Lines()[i].text, words[i]);
    EXPECT_EQ(events.logged.size(), 5u);
}

TEST_F(ReaderTest, StopRightAfterStartReturns) {
    WithinSeconds("Stop after Start", [] {
        for (int i = 0; i < 50; ++i) {
            Recorder events;
            Reader reader("MURMUR32", events);
            events.reader = &reader;
            ASSERT_EQ(reader.Start(), 0u);
            reader.Stop();
        }
    });
}

TEST_F(ReaderTest, SecondConsoleOnTheSameNameIsRefusedAndTheFirstGoesOn) {
    Recorder first, second;
    Reader a("MURMUR32", first), b("MURMUR32", second);
    first.reader = &a;
    second.reader = &b;
    ASSERT_EQ(a.Start(), 0u);
    ASSERT_TRUE(first.WaitFor([&] { return first.ready; }));
    ASSERT_EQ(b.Start(), 0u);
    ASSERT_TRUE(second.WaitFor([&] { return second.inUse; }));
    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "still", "here"})), 0);
    ASSERT_TRUE(first.WaitFor([&] { return first.lines.size() == 1; }));
    EXPECT_EQ(first.Lines()[0].text, "still here");
}

TEST_F(ReaderTest, OwnProcessLinesRingAndEmptyLinesArrive) {
    Recorder events;
    Reader reader("MURMUR32", events);
    Open(reader, events);
    std::string text = "ab\acd\n\n";
    EXPECT_EQ(MurmurWrite(text.data(), text.size()), int(text.size()));
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 2; }));
    EXPECT_EQ(events.Lines()[0].text, "abcd");
    EXPECT_TRUE(events.Lines()[0].bell);
    EXPECT_EQ(events.Lines()[1].text, "");
    EXPECT_FALSE(events.Lines()[1].bell);
}

TEST_F(ReaderTest, LastLinesWithoutALineEndArrive) {
    Recorder events;
    Reader reader("MURMUR32", events);
    Open(reader, events);
    // The end of murmurcat's input, and the end of a preloaded program.
    std::string input = "first\nno end";
    EXPECT_EQ(Wait(Spawn({Bin("murmurcat")}, {.input = &input})), 0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 2; }));
    EXPECT_EQ(events.Lines()[1].text, "no end");
    if (!kCanPreload) GTEST_SKIP() << "the preloaded client under a sanitizer";
    EXPECT_EQ(Wait(Spawn({"/usr/bin/printf", "a\\nprogram end"},
                         {.env = {"LD_PRELOAD=" + Bin("libmurmurprintf.so")}})),
              0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 4; }));
    EXPECT_EQ(events.Lines()[2].text, "a");
    EXPECT_EQ(events.Lines()[3].text, "program end");
}

TEST_F(ReaderTest, EndedThreadsFreeTheirEntriesAndAFullTableIsSaid) {
    Recorder events;
    Reader reader("MURMUR32", events);
    Open(reader, events);
    // 100 threads one after another, each with a line it does not end.
    for (int t = 0; t < 100; ++t) {
        std::thread([t] {
            std::string text = "thread " + std::to_string(t);
            EXPECT_GT(MurmurWrite(text.data(), text.size()), 0);
        }).join();
    }
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 100; }));
    EXPECT_EQ(events.Lines()[99].text, "thread 99");

    // Threads that all keep a line open: once the table is full, the next thread is told,
    // once, that its lines are dropped (this thread may hold an entry of its own).
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::vector<std::thread> threads;
    int held = 0, refused = -1;
    for (std::size_t t = 0; t <= kMaxWriters && refused < 0; ++t) {
        int result = -99;
        threads.emplace_back([&] {
            int rc = MurmurWrite("held ", 5);
            if (rc == 0) MurmurWrite("again\n", 6);
            {
                std::unique_lock hold(m);
                result = rc;
                cv.notify_all();
                cv.wait(hold, [&] { return go; });
            }
            if (rc > 0) MurmurWrite("\n", 1);
        });
        std::unique_lock hold(m);
        cv.wait(hold, [&] { return result != -99; });
        if (result > 0) ++held;
        if (result == 0) refused = int(t);
    }
    {
        std::lock_guard hold(m);
        go = true;
    }
    cv.notify_all();
    for (auto& t : threads) t.join();
    EXPECT_GE(held, int(kMaxWriters) - 1);
    EXPECT_EQ(refused, held);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 100 + 1 + std::size_t(held); }))
        << events.Lines().size() << " lines, the last " << events.Lines().back().text;
    std::size_t whole = 0, notices = 0;
    std::vector<Line> got = events.Lines();
    for (std::size_t i = 100; i < got.size(); ++i) {
        const std::string& text = got[i].text;
        if (text == "held ") ++whole;
        if (text.rfind("Murmur: more than 55 threads write at once", 0) == 0) ++notices;
    }
    EXPECT_EQ(whole, std::size_t(held));
    EXPECT_EQ(notices, 1u);
}

TEST_F(ReaderTest, PreloadedProgramsSendAllTheirStandardOutput) {
    if (!kCanPreload) GTEST_SKIP() << "the preloaded client under a sanitizer";
    Recorder events;
    Reader reader("MURMUR32", events);
    Open(reader, events);
    std::vector<std::string> env = {"LD_PRELOAD=" + Bin("libmurmurprintf.so")};
    // seq writes with printf and fputs; printf(1) with putchar, fputs and fwrite.
    EXPECT_EQ(Wait(Spawn({"/usr/bin/seq", "-f", "n=%g", "1", "3"}, {.env = env})), 0);
    std::string longLine = std::string(290, 'y') + "tail";
    EXPECT_EQ(Wait(Spawn({"/usr/bin/printf", "%s\\n", longLine.c_str()}, {.env = env})), 0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 6; }));
    EXPECT_EQ(events.Lines()[0].text, "n=1");
    EXPECT_EQ(events.Lines()[1].text, "n=2");
    EXPECT_EQ(events.Lines()[2].text, "n=3");
    // A long line keeps its tail: 101, 101 and the rest.
    EXPECT_EQ(events.Lines()[3].text, std::string(101, 'y'));
    EXPECT_EQ(events.Lines()[4].text, std::string(101, 'y'));
    EXPECT_EQ(events.Lines()[5].text, std::string(88, 'y') + "tail");

    // Threads of a preloaded program writing through every stdio call: whole lines per thread.
    EXPECT_EQ(Wait(Spawn({Bin("murmur_stdio"), "4", "300"}, {.env = env})), 0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 6 + 4 * 300; }));
    std::regex shape("T([0-9]) L([0-9]+) via [a-z_]+ x{40}");
    std::map<std::string, int> next;
    std::vector<Line> got = events.Lines();
    for (std::size_t i = 6; i < got.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i].text, m, shape)) << got[i].text;
        EXPECT_EQ(std::stoi(m[2].str()), next[m[1].str()]++) << m[1].str();
    }
}

TEST_F(ReaderTest, AWriteAfterTheConsoleWentAwayFailsThenNothingIsSent) {
    {
        Recorder events;
        Reader reader("MURMUR32", events);
        Open(reader, events);
        EXPECT_EQ(MurmurWrite("here\n", 5), 5);
        ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 1; }));
    }
    EXPECT_EQ(MurmurWrite("lost\n", 5), kErrWrite);
    EXPECT_EQ(MurmurWrite("nobody\n", 7), 0);
    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "nobody", "listens"})), 0);
}

}  // namespace
}  // namespace murmur
