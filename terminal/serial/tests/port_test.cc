/*
 * Checks the translation from profile ids to port settings with a table, then drives whole
 * sessions whose COM2 entry names a command or a device path. Elements enter through the line-out
 * queue, and what the port returns comes back through the line-in queue to handler 112, which
 * collects it in received. Each session test calls start() before open(), because open() needs the
 * claimed session and its running threads.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/errors.h"
#include "platform/profile/profile.h"
#include "terminal/serial/port_settings.h"
#include "terminal/session/line_out.h"
#include "terminal/session/session.h"
#include "terminal/session/tests/session_support.h"

using namespace twy;
using namespace twytest;

namespace {

// The rows with speeds 132 and 133 sit on either side of the reader-pause limit: 2400 still pauses
// 20 ms, 4800 does not pause.
TEST(PortSettings, FromTheProfileRecord) {
    struct Row {
        std::uint16_t port, speed, data, parity, stop;
        char digit;
        std::uint16_t bps, pause;
        std::uint8_t dataBits, parityCode, stopCode;
    } rows[] = {
        {191, 130, 170, 140, 180, '1', 300, 20, 7, 2, 0},
        {192, 132, 171, 141, 181, '2', 2400, 20, 8, 1, 2},
        {194, 133, 171, 142, 180, '4', 4800, 0, 8, 0, 0},
        {193, 135, 170, 140, 180, '3', 19200, 0, 7, 2, 0},
    };
    for (const Row& r : rows) {
        ProfileRecord rec = ProfileRecord::Default();
        rec.setWord(PRO_PORT, r.port);
        rec.setWord(PRO_SPEED, r.speed);
        rec.setWord(PRO_DATABITS, r.data);
        rec.setWord(PRO_PARITY, r.parity);
        rec.setWord(PRO_STOPBITS, r.stop);
        const PortSettings s = PortSettingsOf(rec);
        EXPECT_EQ(s.portDigit, r.digit);
        EXPECT_EQ(s.speed, r.bps);
        EXPECT_EQ(s.readerPause, r.pause);
        EXPECT_EQ(s.dataBits, r.dataBits);
        EXPECT_EQ(s.parity, r.parityCode);
        EXPECT_EQ(s.stopBits, r.stopCode);
    }
}

class Line : public Isolated {
  protected:
    void start(const std::string& command) {
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM2", command.c_str());
        session = Session::Claim(0);
        ASSERT_TRUE(session);
        SessionSetup setup;
        // Registered before startThreads, because the line-in thread looks handlers up without a
        // lock.
        setup.handlers.add(112, [this](const char* p, std::size_t n) { received.add(p, n); });
        setup.portOpenFailed = [this](APIRET rc) { openError = rc; };
        ASSERT_TRUE(session->startThreads(std::move(setup)));
        session->port().dtrOffMs = 20;
        // Queued before any open-port element, so handler 112 is on top of the stack when the
        // first characters arrive; the bottom slot would drop them.
        ASSERT_TRUE(WriteElement(session->pool(), session->lineIn(), PushHandlerElement(112), 20));
    }
    void open(char digit = '2') {
        PortSettings s;
        s.portDigit = digit;
        s.speed = 9600;
        s.readerPause = 0;
        ASSERT_TRUE(WriteElement(session->pool(), session->lineOut(), OpenPortElement(s), 20));
    }
    void TearDown() override {
        // The session has to go first: its callbacks write to received and openError, which are
        // declared after it and would otherwise be destroyed before it.
        session.reset();
        Isolated::TearDown();
    }
    std::unique_ptr<Session> session;
    Received received;
    std::atomic<APIRET> openError{0};
};

TEST_F(Line, CharactersFlowBothWaysInOrder) {
    start("exec:cat");
    open();
    std::string sent;
    // This makes 20 + 270 + 3600 = 3890 characters, so at 8 an element they travel in 487
    // elements.
    for (int i = 0; i < 1000; ++i) sent += std::to_string(i) + " ";  // more than one write
    ASSERT_TRUE(SendChars(session->pool(), session->lineOut(), sent.data(), sent.size()));
    ASSERT_TRUE(WaitFor([&] { return received.get().size() >= sent.size(); }));
    EXPECT_EQ(received.get(), sent);
    EXPECT_TRUE(session->port().portOpen());
}

TEST_F(Line, ReconnectingClosesAndReopens) {
    // Each open starts the program again: its greeting comes twice.
    start("exec:printf 'hello\\n'; exec cat");
    open();
    ASSERT_TRUE(WaitFor([&] { return received.get() == "hello\n"; }));
    ASSERT_TRUE(
        WriteElement(session->pool(), session->lineOut(), ControlElement(LINE_CLOSE_PORT), 20));
    open();
    ASSERT_TRUE(WaitFor([&] { return received.get() == "hello\nhello\n"; }));
    ASSERT_TRUE(
        WriteElement(session->pool(), session->lineOut(), ControlElement(LINE_HANG_UP), 20));
    // The echo without a third greeting shows that a hang-up, unlike a close and open, keeps the
    // same program running and the line usable.
    ASSERT_TRUE(SendChars(session->pool(), session->lineOut(), "x", 1));
    ASSERT_TRUE(WaitFor([&] { return received.get() == "hello\nhello\nx"; }));
}

TEST_F(Line, OpenFailureIsReported) {
    start("/nonexistent/device");
    open();
    // The callback runs on another thread, so the test polls the atomic until a code is there.
    ASSERT_TRUE(WaitFor([&] { return openError.load() != 0; }));
    EXPECT_EQ(openError.load(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(session->port().portOpen());
}

}  // namespace
