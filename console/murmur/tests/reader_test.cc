#include "console/murmur/reader.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Line {
    std::string text;
    bool bell;
};

class Recorder : public ReaderEvents {
  public:
    Reader* reader = nullptr;
    std::mutex m;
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
    void NewLine(const char* text, int length, bool bell, ULONG) override {
        Set([&] { lines.push_back({std::string(text, std::size_t(length)), bell}); });
        reader->LineTaken();
    }
    void LogLine(const char* text, int length, ULONG) override {
        Set([&] { logged.emplace_back(text, std::size_t(length)); });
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
        return cv.wait_for(hold, std::chrono::seconds(60), p);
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

    std::string dir_;
};

using test_support::Bin;
using test_support::Spawn;
using test_support::Wait;

TEST_F(ReaderTest, LinesFromManyProcessesAndThreadsArriveWholeAndInOrder) {
    Recorder events;
    Reader reader("MURMUR32", events);
    events.reader = &reader;
    ASSERT_TRUE(reader.Init());
    ASSERT_EQ(reader.Start(), 0u);
    ASSERT_TRUE(events.WaitFor([&] { return events.ready; }));
    int before = SharedObjectsHeld();

    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "hello", "world"})), 0);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 1; }));
    EXPECT_EQ(events.lines[0].text, "hello world");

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
        EXPECT_EQ(std::atoi(held), 0) << "a client kept a block";  // freed on the client's side
        EXPECT_EQ(Wait(children[p]), 0);
    }
    const std::size_t total = 1 + kProcesses * kThreads * kLines;
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == total; }));

    std::regex shape("P([0-9]+) T([0-9]+) L([0-9]+) x{60}");
    std::map<std::string, int> next;
    for (std::size_t i = 1; i < total; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(events.lines[i].text, m, shape)) << events.lines[i].text;
        std::string writer = m[1].str() + "/" + m[2].str();
        EXPECT_EQ(std::stoi(m[3].str()), next[writer]++) << writer;
    }
    EXPECT_EQ(next.size(), std::size_t(kProcesses * kThreads));
    reader.Stop();
    EXPECT_LE(SharedObjectsHeld(), before);  // every block freed on the console's side
    for (int fd : outputs) close(fd);
}

TEST_F(ReaderTest, PauseHoldsElementsInTheQueueAndReleasesThemInOrder) {
    Recorder events;
    Reader reader("MURMUR32", events);
    events.reader = &reader;
    ASSERT_TRUE(reader.Init());
    reader.SetFlowing(false);
    ASSERT_EQ(reader.Start(), 0u);
    ASSERT_TRUE(events.WaitFor([&] { return events.ready; }));
    const char* words[] = {"one", "two", "three", "four", "five"};
    for (const char* w : words) EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), w})), 0);
    // The first line is read and logged at once, then held at the gate.
    ASSERT_TRUE(events.WaitFor([&] { return events.logged.size() == 1; }));
    EXPECT_EQ(events.logged[0], "one");
    {
        std::lock_guard hold(events.m);
        EXPECT_TRUE(events.lines.empty());
    }
    reader.SetFlowing(true);
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 5; }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(events.lines[i].text, words[i]);
}

TEST_F(ReaderTest, SecondConsoleOnTheSameNameIsRefusedAndTheFirstGoesOn) {
    Recorder first, second;
    Reader a("MURMUR32", first), b("MURMUR32", second);
    first.reader = &a;
    second.reader = &b;
    ASSERT_TRUE(a.Init() && b.Init());
    ASSERT_EQ(a.Start(), 0u);
    ASSERT_TRUE(first.WaitFor([&] { return first.ready; }));
    ASSERT_EQ(b.Start(), 0u);
    ASSERT_TRUE(second.WaitFor([&] { return second.inUse; }));
    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "still", "here"})), 0);
    ASSERT_TRUE(first.WaitFor([&] { return first.lines.size() == 1; }));
    EXPECT_EQ(first.lines[0].text, "still here");
}

TEST_F(ReaderTest, OwnProcessLinesRingAndEmptyLinesArrive) {
    Recorder events;
    Reader reader("MURMUR32", events);
    events.reader = &reader;
    ASSERT_TRUE(reader.Init());
    ASSERT_EQ(reader.Start(), 0u);
    ASSERT_TRUE(events.WaitFor([&] { return events.ready; }));
    std::string text = "ab\acd\n\n";
    EXPECT_EQ(MurmurWrite(text.data(), text.size()), int(text.size()));
    ASSERT_TRUE(events.WaitFor([&] { return events.lines.size() == 2; }));
    EXPECT_EQ(events.lines[0].text, "abcd");
    EXPECT_TRUE(events.lines[0].bell);
    EXPECT_EQ(events.lines[1].text, "");
    EXPECT_FALSE(events.lines[1].bell);
}

TEST_F(ReaderTest, WithoutAConsoleNothingIsSentAndNothingFails) {
    EXPECT_EQ(MurmurWrite("lost\n", 5), 0);
    EXPECT_EQ(Wait(Spawn({Bin("murmurcat"), "nobody", "listens"})), 0);
}

}  // namespace
}  // namespace murmur
