// Xmodem through a whole session: requests on the request queue, the line
// on an exec: port, lrzsz or our own protocol at the other end, status
// records read as twyget reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/kernel/files.h"
#include "platform/profile/profile.h"
#include "terminal/session/line_out.h"
#include "terminal/session/tests/session_support.h"
#include "terminal/transfer/xmodem_transfer.h"

using namespace twy;
using twytest::QueueClient;
using twytest::ReadFile;
using twytest::Received;
using twytest::WaitFor;
using twytest::WriteFile;

namespace {

const std::string kPeer = std::string(TESSARO_BIN_DIR) + "/xmodem_peer";
// Every Xmodem time-out a quarter: lrzsz's receiver still sees its second of
// quiet after EOT before the next EOT would come.
constexpr ULONG kScale = 4;
const std::string kScaleArg = " " + std::to_string(kScale);

std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(static_cast<unsigned>(n));
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

class XmodemSession : public twytest::Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/sx") &&
                    std::filesystem::exists("/usr/bin/rx"))
            << "lrzsz is missing (scripts/packages.txt lists it)";
        session = Session::Claim(0);
        ASSERT_TRUE(session);
        SessionSetup setup;
        setup.handlers.add(TYPE_TTY, [this](const char* p, std::size_t n) { screen.add(p, n); });
        service.install(setup, *session);
        ASSERT_TRUE(session->startThreads(std::move(setup)));
        session->port().dtrOffMs = 10;
        WriteElement(session->pool(), session->lineIn(), PushHandlerElement(TYPE_TTY), 20);
    }
    void TearDown() override {
        session.reset();
        Isolated::TearDown();
    }
    // Puts the command on COM1 and opens the line (8 bits, no parity).
    void connect(const std::string& command) {
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", ("exec:" + command).c_str());
        PortSettings s;
        s.speed = 9600;
        s.dataBits = 8;
        s.parity = 0;
        s.readerPause = 0;
        WriteElement(session->pool(), session->lineOut(), ControlElement(LINE_CLOSE_PORT), 20);
        ASSERT_TRUE(WaitFor([&] { return !session->port().portOpen(); }));
        WriteElement(session->pool(), session->lineOut(), OpenPortElement(s), 20);
        ASSERT_TRUE(WaitFor([&] { return session->port().portOpen(); }));
    }
    // Runs one transfer to its end; the status records.
    std::vector<TransferStatus> transfer(char command, const std::string& pcPath,
                                         const std::string& options = "") {
        QueueClient client(session->names());
        TransferRequest r;
        r.command = command;
        r.protocol = 'X';
        r.options = options;
        r.pcPath = pcPath;
        client.send(r);
        return client.readToEnd(60);
    }
    XmodemService service{XmodemTimings{}.scaled(kScale)};
    std::unique_ptr<Session> session;
    Received screen;
};

TEST_F(XmodemSession, ReceivesFromLrzszAndOurOwnSender) {
    const std::string sent = RandomBytes(70001), source = dir_ + "/source.bin";
    WriteFile(source, sent);
    struct Row {
        std::string command;
        char pad;
    } rows[] = {{"sx -b " + source, '\x1a'},
                {"sx -b -k " + source, '\x1a'},
                {kPeer + " send " + source + kScaleArg + " 1k", '\0'}};
    for (const Row& row : rows) {
        connect(row.command + " 2>/dev/null");
        const std::string got = dir_ + "/got.bin";
        const auto statuses = transfer('R', got);
        ASSERT_EQ(statuses.back().kind, 'Z') << row.command << ": " << statuses.back().text;
        const std::string bytes = ReadFile(got);
        EXPECT_EQ(bytes.size() % 128, 0u) << row.command;
        EXPECT_LT(bytes.size() - sent.size(), 1024u) << row.command;
        EXPECT_EQ(bytes.substr(0, sent.size()), sent) << row.command;
        EXPECT_EQ(bytes.substr(sent.size()), std::string(bytes.size() - sent.size(), row.pad))
            << row.command;
        EXPECT_EQ(statuses.back().bytes, bytes.size()) << row.command;
        const TransferStatus& done = statuses[statuses.size() - 2];
        EXPECT_EQ(done.kind, 'M');
        EXPECT_EQ(done.text, "File Transfer Complete");
        EXPECT_EQ(done.direction, 'R');
        EXPECT_EQ(done.protocol, 'X');
    }
}

TEST_F(XmodemSession, SendsToLrzszAndOurOwnReceiverInEveryMode) {
    const std::string sent = RandomBytes(5000), source = dir_ + "/source.bin";
    WriteFile(source, sent);
    struct Row {
        std::string command;
        const char* options;
    } rows[] = {{"rx -b", ""},      {"rx -b -c", ""},           {"rx -b", "1K"},
                {"rx -b -c", "1K"}, {kPeer + " receive", "1K"}, {kPeer + " receive", ""}};
    int n = 0;
    for (const Row& row : rows) {
        // lrzsz writes only below its working directory. The receiver starts
        // after the transfer, as a user starts it (its first NAK or "C" would
        // otherwise reach the screen and the next come 10 s later).
        const std::string name = "got" + std::to_string(n++) + ".bin", got = dir_ + "/" + name;
        if (row.command.starts_with(kPeer))
            connect("sleep 0.2; " + row.command + " " + got + kScaleArg + " 2>/dev/null");
        else
            connect("cd " + dir_ + " && sleep 0.2 && " + row.command + " " + name + " 2>/dev/null");
        const auto statuses = transfer('S', source, row.options);
        ASSERT_EQ(statuses.back().kind, 'Z') << row.command << ": " << statuses.back().text;
        EXPECT_EQ(statuses.back().direction, 'S');
        ASSERT_TRUE(WaitFor([&] { return ReadFile(got).size() >= sent.size(); }, 10))
            << row.command;
        const std::string bytes = ReadFile(got);
        const std::size_t block = std::string(row.options) == "1K" ? 1024 : 128;
        const std::size_t whole = (sent.size() + block - 1) / block * block;
        EXPECT_EQ(bytes, sent + std::string(whole - sent.size(), '\0')) << row.command;
        EXPECT_EQ(statuses.back().bytes, whole) << row.command;
    }
}

TEST_F(XmodemSession, CancelSendsTheAbortSequenceAndGivesTheLineBack) {
    const std::string log = dir_ + "/line.log", source = dir_ + "/source.bin";
    WriteFile(source, "data");
    // A silent receiver that records the line, then talks to the screen as a
    // host would, a moment later: on a pipe its answer could otherwise come
    // before the transfer's clean-up gave the line back (a serial line takes
    // longer to carry the abort sequence alone).
    connect("sh -c 'head -c 12 > " + log + "; sleep 0.5; echo back'");
    QueueClient client(session->names());
    TransferRequest r;
    r.command = 'S';
    r.protocol = 'X';
    r.pcPath = source;
    client.send(r);
    DosSleep(100);
    client.send(ControlRequest('C'));
    const auto statuses = client.readToEnd(10);
    EXPECT_EQ(statuses.back().kind, 'C');
    EXPECT_EQ(statuses.back().code, 99);
    EXPECT_EQ(statuses.back().text, "File Transfer Cancelled by User");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).size() == 12; }));
    EXPECT_EQ(ReadFile(log), kXmodemAbort);
    // The emulation's handler is on top again.
    ASSERT_TRUE(WaitFor([&] { return screen.get().find("back") != std::string::npos; }))
        << screen.get();
}

TEST_F(XmodemSession, FilesThatCannotBeOpenedEndAtOnce) {
    connect("cat > /dev/null");
    // The platform's code for a folder that does not exist.
    HFILE h = 0;
    ULONG action = 0;
    const std::string bad = dir_ + "/no/such/folder/x";
    const APIRET rc = DosOpen(bad.c_str(), &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
    ASSERT_NE(rc, NO_ERROR);
    const std::string openError = "Error " + std::to_string(rc) + " on DosOpen for Output File!";
    struct Row {
        char command;
        std::string path;
        std::string text;
    } rows[] = {{'S', dir_ + "/missing.bin", "PC file does not exist"}, {'R', bad, openError}};
    for (const Row& row : rows) {
        const auto statuses = transfer(row.command, row.path);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].kind, 'C');
        EXPECT_EQ(statuses[0].code, 99);
        EXPECT_EQ(statuses[0].direction, ' ');
        EXPECT_EQ(statuses[0].text, row.text);
    }
    // The session still serves requests.
    QueueClient client(session->names());
    client.send(ControlRequest('?'));
    EXPECT_EQ(client.read(kProfileSummarySize).at(0), '?');
}

}  // namespace
