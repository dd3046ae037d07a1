// Transfers through the whole window offscreen: the host transfer against
// the host simulator and Xmodem against our own peer on an exec: line,
// requested as twyget requests them and from the File menu's dialogs.
#include <gtest/gtest.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "terminal/window/tests/window_fixture.h"

using namespace twy;
using twytest::QueueClient;
using twytest::ReadFile;
using twytest::WriteFile;

namespace {

// Runs transfers between the terminal window and a child process on an exec: line, and checks the
// files on both sides, the status records and the host's log. A request comes either from a
// QueueClient, which sends it and reads status records until one of kind C or Z, or from the File
// menu, where a hook fills in the dialog. Waiting pumps the window's messages, because the test
// and the window share one thread. The host must be connected and ready before a request is sent.
const std::string kSimulator = std::string(TESSARO_BIN_DIR) + "/host_simulator";
const std::string kPeer = std::string(TESSARO_BIN_DIR) + "/xmodem_peer";

// 7 is odd, so b * 7 modulo 256 takes each value once per round, and i shifts the start: round 0
// begins 0, 7, 14 and round 1 begins 1, 8, 15. The result is 256 * times bytes long, and no two
// neighbouring rounds are alike.
std::string EveryByte(int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        for (int b = 0; b < 256; ++b) s += static_cast<char>((b * 7 + i) & 0xFF);
    return s;
}

class Transfers : public twytest::Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        hostDir_ = dir_ + "/host";
        std::filesystem::create_directory(hostDir_);
        t.transfers.hostTimings = HostTimings{}.scaled(50);
        t.transfers.xmodem.setTimings(XmodemTimings{}.scaled(4));
        // The working directory belongs to the whole process. Unless it is put back, later tests
        // would start in this test's directory.
        cwd_ = std::filesystem::current_path();
        std::filesystem::create_directory(dir_ + "/c");
        ::setenv("TESSARO_DRIVE_C", (dir_ + "/c").c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);  // the dialog changes it
        ::unsetenv("TESSARO_DRIVE_C");
        ::unsetenv("TESSARO_DRIVE_T");
        Window::TearDown();
    }
    // Connects a KORDANC profile to the command's line.
    void connect(const std::string& command, std::uint16_t transfer = TRANSFER_HOST) {
        // Must be written before the profile is applied, since the profile's line is looked up
        // under this port entry.
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", ("exec:" + command).c_str());
        ProfileRecord r = ProfileRecord::Default();
        r.setName("HOST");
        r.setWord(PRO_SPEED, 134);
        r.setWord(PRO_TRANSFER, transfer);
        t.session->profile().set(r);
        // Only posted; it is handled while the wait below pumps.
        WinPostMsg(t.client, UM_APPLYPROFILE, nullptr, nullptr);
        // On a second connect the port may still be open on the earlier line, so this alone does
        // not prove that the new host is there.
        ASSERT_TRUE(pumpUntil([&] { return t.session->port().portOpen(); }));
    }
    void simulator(const std::string& flags = "") {
        connect(kSimulator + " " + log_ + " " + hostDir_ + " " + flags);
        // The host's own text shows that it is running and can take a command, which an open port
        // does not.
        ASSERT_TRUE(pumpUntil([&] {
            return ScreenText(t).find("HOST SIMULATOR READY") != std::string::npos;
        })) << ScreenText(t);
    }
    // Status records until the end, the window's messages pumped meanwhile.
    std::vector<TransferStatus> statuses(QueueClient& c, double seconds = 20) {
        // Stays empty if nothing arrives before the timeout, so callers check for that before they
        // use back().
        std::vector<TransferStatus> all;
        pumpUntil(
            [&] {
                // Takes all waiting blocks without blocking, as a blocking read would stop the
                // window that has to do the transfer. Blocks of another size, such as a profile
                // summary, are passed over.
                std::vector<std::uint8_t> block;
                while (c.tryRead(block))
                    if (block.size() == kTransferStatusSize)
                        all.push_back(ReadTransferStatus(block.data()));
                // Z ends a completed transfer, C a cancelled or failed one. Other kinds, such as
                // the M messages, only report progress.
                return !all.empty() && (all.back().kind == 'C' || all.back().kind == 'Z');
            },
            seconds);
        return all;
    }
    std::vector<TransferStatus> transfer(const TransferRequest& r) {
        // The client has to outlive the request, as the status records come back to it.
        QueueClient c(t.session->names());
        c.send(r);
        return statuses(c);
    }
    static TransferRequest request(char command, const std::string& pc, const std::string& host) {
        TransferRequest r;
        r.command = command;
        r.protocol = 'I';
        r.pcPath = pc;
        r.hostName = host;
        return r;
    }
    // Picks the texts of one kind in the order they arrived.
    static std::vector<std::string> texts(const std::vector<TransferStatus>& all, char kind) {
        std::vector<std::string> out;
        for (const auto& s : all)
            if (s.kind == kind) out.push_back(s.text);
        return out;
    }
    std::string hostDir_;
    std::filesystem::path cwd_;
};

TEST_F(Transfers, ReceivesEveryByteAndARepeatedFrameAfterABadCheckField) {
    const std::string content = EveryByte(12);
    // The simulator keeps the host file "data file " under an underscore name, with the trailing
    // blank dropped, though the logged command still has that blank.
    WriteFile(hostDir_ + "/data_file", content);
    simulator("--bad-check 2");
    const auto all = transfer(request('R', dir_ + "/out.bin", "data file "));
    ASSERT_FALSE(all.empty());
    ASSERT_EQ(all.back().kind, 'Z') << all.back().text;
    EXPECT_EQ(ReadFile(dir_ + "/out.bin"), content);
    // 12 * 256 = 3072: the repeated frame is not counted twice.
    EXPECT_EQ(all.back().bytes, content.size());
    EXPECT_EQ(all.back().code, 1);  // one retransmission
    EXPECT_EQ(texts(all, 'M'),
              (std::vector<std::string>{"Waiting for Response to Host Transfer Request",
                                        "Processing File Transfer Request", "File sent"}));
    // The retransmission request came with F1 after the last good frame's sequence character.
    // The converter's closing keys follow the last status record: wait for them.
    ASSERT_TRUE(pumpUntil([&] { return hostLog().ends_with("key ESC p\n"); })) << hostLog();
    // One copy taken after the wait, so the checks below all look at the same state of the log.
    const std::string log = hostLog();
    EXPECT_NE(log.find("command XFER$PGM GTP data file \n"), std::string::npos) << log;
    EXPECT_NE(log.find("key Home\n"), std::string::npos) << log;  // Kesh
    EXPECT_NE(log.find("key F1\nrepeat after c\n"), std::string::npos) << log;
    // Converter type A: its mode keys around the transfer; painting comes back.
    EXPECT_NE(log.find("key ESC o\nkey ESC >\n"), std::string::npos) << log;
    EXPECT_NE(log.find("key ESC <\nkey ESC p\n"), std::string::npos) << log;
    ASSERT_TRUE(pumpUntil([&] { return t.painting; }));
    // The first 24 rows of 80 characters have to be blank; the last row is not compared.
    EXPECT_EQ(ScreenText(t).substr(0, 1920), std::string(1920, ' '));
}

TEST_F(Transfers, SendsAFileAndAnEmptyOneAsTheEndOfFileFrameAlone) {
    const std::string content = EveryByte(9);
    WriteFile(dir_ + "/in.bin", content);
    WriteFile(dir_ + "/empty.bin", "");
    simulator();
    auto all = transfer(request('S', dir_ + "/in.bin", "sent file"));
    ASSERT_FALSE(all.empty());
    ASSERT_EQ(all.back().kind, 'Z') << all.back().text;
    EXPECT_EQ(ReadFile(hostDir_ + "/sent_file"), content);
    EXPECT_EQ(all.back().bytes, content.size());
    EXPECT_EQ(all.back().direction, 'S');
    EXPECT_EQ(all.back().protocol, 'I');

    // The same simulator carries on, so the log now holds both transfers.
    all = transfer(request('S', dir_ + "/empty.bin", "empty"));
    ASSERT_FALSE(all.empty());
    ASSERT_EQ(all.back().kind, 'Z') << all.back().text;
    // The first transfer's log also ends with ESC p. Only together with "received 0" does that
    // ending belong to the empty file.
    ASSERT_TRUE(pumpUntil([&] {
        const std::string log = hostLog();
        return log.find("received 0") != std::string::npos && log.ends_with("key ESC p\n");
    }));
    const std::string log = hostLog();
    // Searching from the second command onwards keeps the first transfer's frames out of the
    // comparison.
    const std::size_t at = log.find("command XFER$PGM PTP empty");
    ASSERT_NE(at, std::string::npos) << log;
    // A single frame line between the command and the end: no data frame went before the end of
    // file.
    EXPECT_EQ(log.substr(log.find("frame", at)),
              "frame 2\nreceived 0\ndone\nkey ESC <\nkey ESC p\n");
    // An empty file is still created on the host.
    EXPECT_TRUE(std::filesystem::exists(hostDir_ + "/empty"));
}

TEST_F(Transfers, SendRepeatsAFrameTheHostRefused) {
    const std::string content = EveryByte(9);
    WriteFile(dir_ + "/in.bin", content);
    simulator("--bad-check 1");
    const auto all = transfer(request('S', dir_ + "/in.bin", "sent"));
    ASSERT_EQ(all.back().kind, 'Z') << all.back().text;
    // One refusal by the host counts as one repeat.
    EXPECT_EQ(all.back().code, 1);
    EXPECT_EQ(ReadFile(hostDir_ + "/sent"), content);
    // The line right after the refusal is another frame, so the repeat follows without any other
    // command between.
    EXPECT_NE(hostLog().find("bad frame\nframe "), std::string::npos) << hostLog();
}

TEST_F(Transfers, FailuresEndWithTheirTextAndTheFileClosed) {
    WriteFile(hostDir_ + "/data", EveryByte(8));
    // Each row gives the simulator's flags, the direction, the expected closing text and whether
    // the abort key F2 must be in the log. It is false in all four rows: when the host ends the
    // transfer, no abort key goes out.
    struct Row {
        const char* flags;
        char command;
        const char* text;
        bool abortKey;
    } rows[] = {
        {"--abort-after 1", 'R', "File Transfer Aborted by Host System", false},
        {"--abort-after 1", 'S', "File Transfer Aborted by Host System", false},
        {"--previous-aborted", 'R', "Previous File Transfer Aborted", false},
        {"--message 'Disk is full'", 'R', "Disk is full", false},
    };
    WriteFile(dir_ + "/in.bin", EveryByte(8));
    // Each row gets a fresh simulator. R writes out.bin, while S reads the in.bin made above.
    for (const Row& row : rows) {
        simulator(row.flags);
        const auto all = transfer(
            request(row.command, dir_ + (row.command == 'R' ? "/out.bin" : "/in.bin"), "data"));
        ASSERT_FALSE(all.empty()) << row.flags;
        EXPECT_EQ(all.back().kind, 'C') << row.flags;
        // All four failures carry code 99, whichever side was sending; only the text tells them
        // apart.
        EXPECT_EQ(all.back().code, 99) << row.flags;
        EXPECT_EQ(all.back().text, row.text) << row.flags;
        EXPECT_EQ(hostLog().find("key F2") != std::string::npos, row.abortKey) << row.flags;
        // The file is closed: it can be removed and made again at once.
        EXPECT_TRUE(!std::filesystem::exists(dir_ + "/out.bin") ||
                    std::filesystem::remove(dir_ + "/out.bin"));
        // The next row starts only once the window paints again.
        ASSERT_TRUE(pumpUntil([&] { return t.painting; }));
    }
    // A PC file that cannot be opened fails before anything is typed.
    const auto all = transfer(request('S', dir_ + "/missing", "data"));
    // A single record means no progress message came before the failure, and its direction is
    // still blank because no transfer had begun.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].text, "PC file does not exist");
    EXPECT_EQ(all[0].direction, ' ');
}

TEST_F(Transfers, CancelWhileTheHostIsSilentAndTheSessionGoesOn) {
    simulator("--silent");
    QueueClient c(t.session->names());
    c.send(request('R', dir_ + "/out.bin", "data"));
    // Cancels only after the command has reached the host, so the case tested is the wait for its
    // answer and not the start.
    ASSERT_TRUE(pumpUntil([&] { return hostLog().find("line XFER$PGM") != std::string::npos; }))
        << hostLog();
    c.send(ControlRequest('C'));
    const auto all = statuses(c);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, 'C');
    EXPECT_EQ(all.back().text, "File Transfer Cancelled by User");
    EXPECT_EQ(hostLog().find("key F2"),
              std::string::npos);  // no abort key while waiting for the host
    // The same client asks for the profile afterwards, which shows that the cancelled transfer has
    // released the session. The reply is known by its size.
    c.send(ControlRequest('?'));
    std::vector<std::uint8_t> summary;
    ASSERT_TRUE(pumpUntil([&] { return c.tryRead(summary); }));
    EXPECT_EQ(summary.size(), kProfileSummarySize);
}

TEST_F(Transfers, AppendingAnAsciiFileOverwritesItsEndOfFileMark) {
    WriteFile(hostDir_ + "/more", "new lines\r\n");
    // 0x1A is the DOS end-of-file mark. It stands at offset 11, right after the old line, and the
    // first new byte must take its place: 11 + 11 = 22 bytes remain, with no mark between the
    // lines.
    WriteFile(dir_ + "/log.txt", std::string("old lines\r\n") + '\x1a');
    simulator();
    TransferRequest r = request('R', dir_ + "/log.txt", "more");
    // Append and ASCII are separate fields, and both must show up as options in the host command
    // checked below.
    r.append = 'A';
    r.ascii = 'A';
    const auto all = transfer(r);
    ASSERT_EQ(all.back().kind, 'Z') << all.back().text;
    EXPECT_EQ(ReadFile(dir_ + "/log.txt"), "old lines\r\nnew lines\r\n");
    EXPECT_NE(hostLog().find("command XFER$PGM GTP more( ASCII  APPEND )"), std::string::npos)
        << hostLog();
}

// The File menu: the transfer dialog, then the progress dialog fed by the menu's status queue.
struct DialogFill {
    // The tests fill these fields by position, so their order matters: host file, PC file, 1K
    // blocks, picture.
    std::string hostFile, pcFile;
    bool oneK = false;
    std::string png;
    // Written back by the hook: which dialog came up, and whether it took the entries.
    ULONG id = 0;
    bool accepted = false;
};

// Plays the user while the menu command is still being handled: it fills the fields, presses Ok
// and notes the outcome in the DialogFill passed as user.
void FillTransferDialog(HWND dlg, ULONG id, void* user) {
    auto* f = static_cast<DialogFill*>(user);
    f->id = id;
    // The Xmodem dialog is given no host file, only a PC file.
    if (id == IDD_HOSTXFER) WinSetDlgItemText(dlg, IDC_HOSTFILE, f->hostFile.c_str());
    WinSetDlgItemText(dlg, IDC_PCFILE, f->pcFile.c_str());
    if (f->oneK) WinSendDlgItemMsg(dlg, IDC_ONEK, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Lets the new entries be painted before the picture is taken.
    WinTestProcessEvents();
    if (!f->png.empty()) WinTestRenderToFile(dlg, f->png.c_str());
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_XFEROK), nullptr);
    // A dialog that took its entries is hidden after Ok. One still visible has refused them and is
    // cancelled below, so that the menu command can return to the test.
    f->accepted = !WinIsWindowVisible(dlg);
    if (!f->accepted) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_XFERCANCEL), nullptr);
}

TEST_F(Transfers, ReceiveFromTheMenuShowsTheProgressDialog) {
    const std::string content = EveryByte(6);
    WriteFile(hostDir_ + "/menu_file", content);
    simulator();
    ::setenv("TESSARO_DRIVE_T", dir_.c_str(), 1);
    // Drive T: stands for the test's directory, so t:\menu.bin becomes MENU.BIN there.
    DialogFill fill{"menu file", "t:\\menu.bin", false, dir_ + "/xfer800.png"};
    WinSetDialogHook(FillTransferDialog, &fill);
    WinSendMsg(t.client, WM_COMMAND, MPFROMSHORT(IDM_RECEIVE), nullptr);
    // The hook points at a local variable, so it is removed as soon as the dialog is done.
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(fill.id, IDD_HOSTXFER);
    ASSERT_TRUE(fill.accepted);
    ASSERT_TRUE(t.transfers.progress);
    EXPECT_TRUE(std::filesystem::exists(fill.png));
    // Kept in a local because t.transfers.progress goes back to 0 when the dialog closes.
    const HWND dlg = t.transfers.progress;
    // The end shows in the button: the same control changes from cancelling to Ok, which is why Ok
    // is pressed below through IDC_XFERCANCEL.
    ASSERT_TRUE(pumpUntil([&] {
        char button[16] = {};
        WinQueryDlgItemText(dlg, IDC_XFERCANCEL, sizeof button, button);
        return std::string(button) == "Ok";
    })) << ReadFile(log_);
    char title[32] = {}, line[64] = {};
    WinQueryWindowText(dlg, sizeof title, title);
    WinQueryDlgItemText(dlg, IDC_PROGRESS1, sizeof line, line);
    EXPECT_STREQ(title, "Receiving File");
    EXPECT_STREQ(line, "File sent");
    WinTestRenderToFile(dlg, (dir_ + "/progress830.png").c_str());
    // Copies the pictures to a directory of the caller's choice, replacing those of an earlier
    // run.
    if (const char* keep = std::getenv("TWY_TEST_PNG_DIR")) {
        std::filesystem::copy_file(fill.png, std::string(keep) + "/xfer800.png",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(dir_ + "/progress830.png",
                                   std::string(keep) + "/progress830.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(ReadFile(dir_ + "/MENU.BIN"), content);  // the entry is upper-cased
    // Ok closes the dialog and the status queue: the session is free for twyget.
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_XFERCANCEL), nullptr);
    // The condition is never true, so this simply pumps for 0.2 seconds.
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(t.transfers.status, 0u);
    EXPECT_EQ(t.transfers.progress, 0u);
    HQUEUE q = 0;
    // A queue name can be created only while nobody holds it, so success proves that the menu's
    // status queue is closed.
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, t.session->names().status.c_str()), NO_ERROR);
    DosCloseQueue(q);
    // The dialog remembers the host file.
    EXPECT_EQ(t.transfers.remembered.hostFile, "menu file");
}

// The status records waiting for a requester, as "kind:text" words.
std::string StatusTexts(QueueClient& c) {
    // Reading removes the records from the queue. The call below still takes nothing away from
    // statuses(other), because gtest evaluates streamed text only when the check fails.
    std::string all;
    std::vector<std::uint8_t> block;
    while (c.tryRead(block)) {
        if (block.size() != kTransferStatusSize) continue;
        const TransferStatus s = ReadTransferStatus(block.data());
        all += std::string(1, s.kind) + ":" + s.text + " ";
    }
    return all;
}

TEST_F(Transfers, XmodemFromTheMenuAndTheQuestionWhileAnotherTransferRuns) {
    const std::string content = EveryByte(10);
    WriteFile(dir_ + "/source.bin", content);
    connect("sleep 0.3; " + kPeer + " receive " + dir_ + "/peer.bin 4", TRANSFER_XMODEM);
    ::setenv("TESSARO_DRIVE_T", dir_.c_str(), 1);
    DialogFill fill{"", "T:SOURCE.BIN", true, ""};
    WinSetDialogHook(FillTransferDialog, &fill);
    WinSendMsg(t.client, WM_COMMAND, MPFROMSHORT(IDM_SEND), nullptr);
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(fill.id, IDD_XMODEM);
    ASSERT_TRUE(fill.accepted);
    // The content is 10 * 256 = 2560 bytes. In blocks of 1024 the peer's file passes that size
    // only with the third block, so it is complete at 3072 when the wait ends.
    ASSERT_TRUE(
        pumpUntil([&] { return ReadFile(dir_ + "/peer.bin").size() >= content.size(); }, 20));
    // 2560 % 1024 = 512, so the last block is filled up with 512 zero bytes.
    EXPECT_EQ(ReadFile(dir_ + "/peer.bin"),
              content + std::string(1024 - content.size() % 1024, '\0'));
    WinSendMsg(t.transfers.progress, WM_COMMAND, MPFROMSHORT(IDC_XFERCANCEL), nullptr);
    // Cancelled before its end, the transfer drains the line a moment longer;
    // a request that came meanwhile would be read and dropped by it.
    ASSERT_TRUE(pumpUntil([&] { return !t.session->requests().ownRequest.load(); }, 20))
        << "the transfer did not end";

    // A transfer of another requester holds the session: the menu asks whether to abort it.
    // (The port is still open on the peer's line: the new line is there once its host spoke.)
    simulator("--silent");
    // Its own queue client makes this a requester apart from the menu, so the menu finds the
    // session taken.
    QueueClient other(t.session->names());
    other.send(request('R', dir_ + "/out.bin", "data"));
    ASSERT_TRUE(pumpUntil([&] { return hostLog().find("line XFER$PGM") != std::string::npos; }))
        << "host log: " << hostLog() << "\nscreen: " << ScreenText(t)
        << "\nstatuses: " << StatusTexts(other);
    std::string asked;
    // Answers Yes in the user's place. The lambda captures nothing, since the hook is a plain
    // function, and so the question is handed back through the user pointer.
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ title, ULONG style, void* user) -> ULONG {
            *static_cast<std::string*>(user) =
                std::string(title) + "|" + text + ((style & MB_DEFBUTTON2) ? "|No first" : "");
            return MBID_YES;
        },
        &asked);
    WinSendMsg(t.client, WM_COMMAND, MPFROMSHORT(IDM_RECEIVE), nullptr);
    WinSetMessageBoxHook(nullptr, nullptr);
    EXPECT_EQ(asked,
              "Failed!|File Transfer Already in Progress\rAbort Current File Transfer?|No first");
    // The Yes given in the menu reaches the other requester as an ordinary cancel record.
    const auto all = statuses(other);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().text, "File Transfer Cancelled by User");
}

TEST(ProgressText, SplitsAtTheFirstBlankFromPositionThirty) {
    EXPECT_EQ(SplitStatusText("short"), std::make_pair(std::string("short"), std::string()));
    // Counted from 0, the blanks before position 30 are passed over and the first one from there
    // is at 33, after "timeout". The blank itself goes into neither part.
    EXPECT_EQ(
        SplitStatusText("Host has not responded in timeout period"),
        std::make_pair(std::string("Host has not responded in timeout"), std::string("period")));
    // The blank at 28 comes too early, so the split is at 37, after "Transfer".
    EXPECT_EQ(SplitStatusText("Waiting for Response to Host Transfer Request"),
              std::make_pair(std::string("Waiting for Response to Host Transfer"),
                             std::string("Request")));
    // 40 characters without a blank stay whole in the first part; a word is not cut.
    const std::string noBlank(40, 'x');
    EXPECT_EQ(SplitStatusText(noBlank).first, noBlank);
}

}  // namespace
