/*
 * Tests the start argument, the claiming of letters between processes, and a running session
 * driven through its queues as another program would drive it. The session tests share a fixture
 * whose "X" protocol reports its start and then waits for a cancel, which gives the test a
 * transfer it can hold open. Since the queues keep their order, several tests prove that something
 * was ignored by sending a request that is answered and checking that its answer comes first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "terminal/session/command_line.h"
#include "terminal/session/line_out.h"
#include "terminal/session/session.h"
#include "terminal/session/tests/session_support.h"

using namespace twy;
using namespace twytest;

namespace {

// A colon in second place splits off the letter, which is folded to upper case; "1:x" loses its
// prefix but asks for no letter. Without that colon the whole argument is the profile name, cut to
// eight characters.
TEST(CommandLine, LetterAndProfile) {
    struct Row {
        const char* arg;
        char letter;
        const char* profile;
    } rows[] = {{nullptr, 0, "DEFAULT"},
                {"", 0, "DEFAULT"},
                {"K:", 'K', "DEFAULT"},
                {"k:host", 'K', "HOST"},
                {"abcdefghijklm", 0, "ABCDEFGH"},
                {"m:averylongname", 'M', "AVERYLON"},
                {"1:x", 0, "X"}};
    for (const Row& r : rows) {
        const StartArguments a = ParseStartArgument(r.arg);
        EXPECT_EQ(a.letter, r.letter) << (r.arg ? r.arg : "(none)");
        EXPECT_EQ(a.profile, r.profile) << (r.arg ? r.arg : "(none)");
    }
}

TEST_F(Isolated, LettersAreClaimedAcrossProcesses) {
    // Each constructor returns only once its child has printed a letter, so the claims happen
    // strictly in this order.
    Child first(nullptr), second(nullptr), asked("K"), takenAsked("I");
    EXPECT_EQ(first.letter, "I");
    EXPECT_EQ(second.letter, "J");
    EXPECT_EQ(asked.letter, "K");
    EXPECT_EQ(takenAsked.letter, "L");  // I is taken: the first free of I to R
    std::vector<std::unique_ptr<Child>> rest;
    // I, J, K and L are held by now, so these six take M to R.
    for (int i = 0; i < 6; ++i) rest.push_back(std::make_unique<Child>(nullptr));
    EXPECT_EQ(rest.back()->letter, "R");
    Child outsider("A");
    EXPECT_EQ(outsider.letter, "A");
    // All eleven candidates of a copy that asks for "A" are taken now.
    Child none("A");
    EXPECT_EQ(none.letter, "none");
    EXPECT_TRUE(WIFEXITED(none.status) && WEXITSTATUS(none.status) == 1);
}

TEST_F(Isolated, LetterComesFreeWhenTheHolderIsKilled) {
    {
        // Leaving this block runs the destructor, which waits for the killed child, so the holder
        // is really gone before the next claim.
        Child holder(nullptr);
        ASSERT_EQ(holder.letter, "I");
        ::kill(holder.pid, SIGKILL);
    }
    Child next(nullptr);
    EXPECT_EQ(next.letter, "I");
}

// Fixture with a claimed session, its threads running and a current profile named HOST.
class Running : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        session = Session::Claim(0);
        ASSERT_TRUE(session);
        SessionSetup setup;
        setup.handlers.add(110, [this](const char* p, std::size_t n) { received.add(p, n); });
        setup.protocols['X'] = [this](TransferContext& t) {
            // A transfer that runs until it is cancelled.
            TransferStatus s;
            s.kind = 'M';
            s.direction = t.request().command;
            s.protocol = 'X';
            s.text = "started " + t.request().pcPath + " " + t.request().hostName;
            t.writeStatus(s);
            // WaitFor gives up after 5 seconds, so a lost cancel ends the transfer instead of
            // hanging the server's thread.
            bool cancelled = WaitFor([&] { return t.pollCancel(); });
            s.kind = 'C';
            s.code = 99;
            // Kind and code are the same either way; only the text shows whether the cancel
            // arrived.
            s.text = cancelled ? "File Transfer Cancelled by User" : "no cancel";
            t.writeStatus(s);
        };
        ASSERT_TRUE(session->startThreads(std::move(setup)));
        ProfileRecord r = ProfileRecord::Default();
        r.setName("HOST");
        // The profile record exists only after startThreads has created it, so it cannot be set
        // earlier.
        session->profile().set(r);
    }
    void TearDown() override {
        // Ends the session's threads before their runtime directory is removed.
        session.reset();
        Isolated::TearDown();
    }
    using Client = QueueClient;
    std::unique_ptr<Session> session;
    Received received;
};

TEST_F(Running, StatusQueryAnswersTheProfileSummary) {
    Client c(session->names());
    c.send(ControlRequest('?'));
    const auto summary = c.read(kProfileSummarySize);
    ASSERT_EQ(summary.size(), kProfileSummarySize);
    EXPECT_EQ(summary[0], '?');
    // The "?" stands where the H was, so the name goes on with O at offset 1.
    EXPECT_EQ(summary[1], 'O');  // the rest of the name "HOST"
    EXPECT_EQ(SummaryDefaultHost(summary.data()), HOST_KESH);
}

TEST_F(Running, TransfersGoToTheirProtocolAndCancel) {
    Client c(session->names());
    TransferRequest r;
    r.command = 'R';
    r.protocol = 'X';
    r.options = "1K";
    r.pcPath = "C:\\OUT.BIN";
    r.hostName = "data";
    c.send(r);
    // Reading this record first proves that the handler is running, so the next requests are taken
    // by pollCancel and not by serve.
    const TransferStatus started = ReadTransferStatus(c.read(kTransferStatusSize).data());
    EXPECT_EQ(started.kind, 'M');
    EXPECT_EQ(started.direction, 'R');
    EXPECT_EQ(started.text, "started C:\\OUT.BIN data");
    // A status query while the transfer runs is dropped; a cancel ends it.
    c.send(ControlRequest('?'));
    c.send(ControlRequest('C'));
    const TransferStatus end = ReadTransferStatus(c.read(kTransferStatusSize).data());
    // Had the query been answered, its summary would have been read here instead.
    EXPECT_EQ(end.kind, 'C');
    EXPECT_EQ(end.code, 99);
    EXPECT_EQ(end.text, "File Transfer Cancelled by User");
    // Every block went back to the pool: a later query is still answered.
    c.send(ControlRequest('?'));
    EXPECT_EQ(c.read(kProfileSummarySize).at(0), '?');
}

TEST_F(Running, UnknownProtocolsAreIgnored) {
    Client c(session->names());
    TransferRequest r;
    r.command = 'S';
    r.protocol = 'Q';
    r.pcPath = "x";
    c.send(r);
    c.send(ControlRequest('?'));
    // The first record to arrive is the summary, so the "Q" request produced no status and did not
    // stop the server.
    EXPECT_EQ(c.read(kProfileSummarySize).at(0), '?');
}

TEST_F(Running, ReceivedCharactersReachTheHandlerOnTopInOrder) {
    Pool& pool = session->pool();
    const HQUEUE in = session->lineIn();
    // The bottom slot ignores its input, so a handler must be pushed before any characters are
    // sent.
    ASSERT_TRUE(WriteElement(pool, in, PushHandlerElement(110), 20));
    std::string sent;
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i) {
            const std::string chunk = std::to_string(i) + ",";
            WriteElement(pool, in, CharsElement(LINE_RECEIVED, chunk.data(), chunk.size()), 20);
        }
    });
    // The expected text is 20 + 270 + 3600 + 10000 = 13890 characters, for numbers of one to four
    // digits with their commas.
    for (int i = 0; i < 3000; ++i) sent += std::to_string(i) + ",";
    writer.join();
    ASSERT_TRUE(WaitFor([&] { return received.get().size() >= sent.size(); }));
    EXPECT_EQ(received.get(), sent);

    // Pop: back to the slot that ignores its input.
    WriteElement(pool, in, PopHandlerElement(), 20);
    WriteElement(pool, in, CharsElement(LINE_RECEIVED, "lost", 4), 20);
    WriteElement(pool, in, PushHandlerElement(110), 20);
    WriteElement(pool, in, CharsElement(LINE_RECEIVED, "kept", 4), 20);
    ASSERT_TRUE(WaitFor([&] { return received.get().size() >= sent.size() + 4; }));
    // "lost" and "kept" have the same length, so a leaked "lost" would satisfy the wait above but
    // fail this comparison.
    EXPECT_EQ(received.get(), sent + "kept");
}

// Calls handle directly, with no thread or queue. Nine pushes stop at depth 4, the last of slots 0
// to 4, and nine pops stop at 0.
TEST(HandlerStack, DepthStaysWithinFiveSlots) {
    Pool pool;
    ReceiveHandlers handlers;
    LineIn lineIn(pool, "unused", handlers, {});
    std::uint8_t block[16];
    for (int i = 0; i < 9; ++i) {
        WriteLineElement(block, PushHandlerElement(110));
        lineIn.handle(block);
    }
    EXPECT_EQ(lineIn.depth(), 4);
    for (int i = 0; i < 9; ++i) {
        WriteLineElement(block, PopHandlerElement());
        lineIn.handle(block);
    }
    EXPECT_EQ(lineIn.depth(), 0);
}

}  // namespace
