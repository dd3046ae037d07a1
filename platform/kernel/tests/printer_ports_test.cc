// Printer ports with the real port service: writers (DosOpen "LPTn"),
// monitors in this process and in child processes (port_helper.cc), devices
// that are files and programs. Every test has its own runtime directory and
// system profile; every wait is bounded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/port_protocol.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/tests/helper_child.h"
#include "platform/profile/profile.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Runs the helper program with args choosing its role. Tests read its reports with Line(), which
// also serves to wait until the child has reached a known point.
struct Child : HelperChild {
    explicit Child(std::vector<std::string> args)
        : HelperChild("kernel_port_helper", std::move(args)) {}
};

// A monitor on a thread of this process: records what it reads and passes
// every record on unchanged.
class ThreadMonitor {
  public:
    explicit ThreadMonitor(USHORT position = MONITOR_END) {
        // The first two bytes of each buffer give its length, low byte first: 3270 is 0x0CC6,
        // stored as 0xC6, 0x0C. They must be set before DosMonReg, which receives no other size.
        in_[0] = out_[0] = 3270 & 0xFF;
        in_[1] = out_[1] = 3270 >> 8;
        EXPECT_EQ(DosMonOpen("LPT1", &mon_), NO_ERROR);
        EXPECT_EQ(DosMonReg(mon_, in_, out_, position, 1), NO_ERROR);
        // Registration is complete before the thread starts and the constructor returns, so a job
        // opened afterwards meets this monitor. Starting in the body also means that lock_ and
        // records_ exist, although they are declared after thread_.
        thread_ = std::thread([this] {
            for (;;) {
                BYTE rec[3250];
                USHORT len = sizeof rec;
                if (DosMonRead(in_, 0, rec, &len) != NO_ERROR) return;
                {
                    // The record is stored before it is passed on, so whatever has travelled
                    // further down the chain is already in records_. The lock covers just the
                    // append and is not held during DosMonWrite.
                    std::lock_guard g(lock_);
                    records_.emplace_back(reinterpret_cast<char*>(rec), len);
                }
                if (DosMonWrite(out_, rec, len) != NO_ERROR) return;
            }
        });
    }
    ~ThreadMonitor() {
        // Closing comes first because it makes the thread's waiting DosMonRead fail, which ends
        // the loop. Joining first would wait for a thread that has no reason to stop.
        DosMonClose(mon_);
        thread_.join();
    }
    /// Waits (bounded) until a record with the close flag has been read.
    std::vector<std::string> UntilClose() {
        // At most 2000 rounds of 5 ms, about ten seconds of sleeping. On timeout the caller gets
        // whatever was read, and its check of the record count fails instead of the test hanging.
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard g(lock_);
                for (const std::string& r : records_)
                    if (r[0] & MONFLAG_CLOSE) return records_;
            }
            std::this_thread::sleep_for(5ms);
        }
        std::lock_guard g(lock_);
        return records_;
    }

  private:
    HMONITOR mon_ = 0;
    BYTE in_[3270] = {};
    BYTE out_[3270] = {};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> records_;
};

// Gives each test a fresh folder and LPT1 mapped to a file in it. Monitors and children are locals
// of the test body, so they are gone before TearDown waits for the port service to end.
class PrinterPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/tessaro-lpt-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The variables must point into the new folder before SetDevice runs, because it writes
        // the port's entry to the system profile they name.
        setenv("TESSARO_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        SetDevice(device());
    }
    void TearDown() override {
        // The service ends once the port is idle; its name goes with it.
        bool gone = false;
        // Waits up to 400 rounds of 10 ms, about four seconds. The folder is removed only
        // afterwards, so that a service still running does not lose its files midway.
        for (int i = 0; i < 400 && !gone; ++i) {
            gone = !ServiceHoldsName();
            if (!gone) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(gone) << "the port service did not end";
        std::filesystem::remove_all(dir_);
    }
    // The value is either a file path, to which jobs are appended, or "exec:" and a shell command.
    // A change between two jobs applies to the next one.
    void SetDevice(const std::string& value) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "LPT1", value.c_str()));
    }
    // Looks without connecting: a connection would keep the service alive.
    static bool ServiceHoldsName() {
        std::string key;
        if (tessaro::kernel::NamespaceKey(&key) != NO_ERROR) return false;
        std::ifstream f("/proc/net/unix");
        std::string line;
        // Linux lists abstract socket names here with "@" in place of their leading null byte. If
        // the key or the list cannot be read, the answer is false, which TearDown takes as the
        // service being gone.
        while (std::getline(f, line))
            if (line.find("@tsr:" + key + ":p:LPT1") != std::string::npos) return true;
        return false;
    }
    std::string device() const { return dir_ + "/device.out"; }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One job: open, title, the data in one write, close. Returns the three statuses.
    std::string Job(const std::string& title, const std::string& data) {
        HFILE h = 0;
        ULONG action = 0, n = 0;
        APIRET open = DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
        // A failed open has its own form, "open N", so it can never be mistaken for the "write
        // close" pair returned below.
        if (open != NO_ERROR) return "open " + std::to_string(open);
        EXPECT_EQ(PortSetJobTitle(h, title.c_str()), NO_ERROR);
        APIRET write = DosWrite(h, data.data(), static_cast<ULONG>(data.size()), &n);
        // Runs even after a failed write. The close status matters as much as the write's, since a
        // device failure may be known only once the whole job has been delivered.
        APIRET close = DosClose(h);
        return std::to_string(write) + " " + std::to_string(close);
    }
    std::string dir_;
};

// Makes test data in which a lost, repeated or swapped record shows. i * 7 alone would repeat
// every 256 bytes; i / 251 shifts the pattern slowly, so position 0 holds 0 but position 256 holds
// 1. Null and control bytes occur too, which checks that data passes unaltered.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

TEST_F(PrinterPorts, WithoutMonitorJobsGoStraightToTheDeviceOneAfterAnother) {
    const std::string a = Bytes(10000), b = "second job\r\n";
    EXPECT_EQ(Job("a", a), "0 0");
    EXPECT_EQ(Read(device()), a);  // DosClose returned: the job is at the device
    EXPECT_EQ(Job("b", b), "0 0");
    // The second job is added after the first; opening the device again does not truncate the
    // file.
    EXPECT_EQ(Read(device()), a + b);
}

TEST_F(PrinterPorts, AMonitorReadsTheJobAsOpenTitleDataAndCloseRecords) {
    ThreadMonitor m;
    // A record carries at most 3246 data bytes behind a 4-byte header, so this makes two full
    // records of 3250 bytes and one of 104.
    const std::string data = Bytes(2 * 3246 + 100);
    EXPECT_EQ(Job("C:\\DIR\\FILE.TXT", data), "0 0");
    std::vector<std::string> r = m.UntilClose();
    ASSERT_EQ(r.size(), 6u);
    // Byte 0 of a record holds the flags and byte 1 its kind, 0 for data and 1 for a title. The
    // explicit lengths are needed because a string built from the literal alone would end at the
    // first null.
    EXPECT_EQ(r[0], std::string("\x01\0\0\0", 4));
    // Six bytes precede the title here instead of four: 6 + 15 characters + the null make 22.
    EXPECT_EQ(r[1], std::string("\0\x01\0\0\0\0C:\\DIR\\FILE.TXT\0", 22));
    EXPECT_EQ(r[2].size(), 3250u);
    EXPECT_EQ(r[3].size(), 3250u);
    EXPECT_EQ(r[4].size(), 104u);
    EXPECT_EQ(r[5], std::string("\x02\0\0\0", 4));
    EXPECT_EQ(r[2].substr(4) + r[3].substr(4) + r[4].substr(4), data);
    EXPECT_EQ(Read(device()), data);
}

TEST_F(PrinterPorts, SmallWritesShareARecordSoAPostScriptLineStaysWhole) {
    ThreadMonitor m;
    HFILE h = 0;
    ULONG action = 0, n = 0;
    ASSERT_EQ(DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    // The two writes, 1 and 11 bytes, are held back until the record fills or the port is closed,
    // so they leave as one record of 4 + 12 bytes. With no title set there is no title record,
    // hence three in all.
    EXPECT_EQ(DosWrite(h, "%", 1, &n), NO_ERROR);
    EXPECT_EQ(DosWrite(h, "!comment \r\n", 11, &n), NO_ERROR);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    std::vector<std::string> r = m.UntilClose();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1], std::string("\0\0\0\0%!comment \r\n", 16));
}

TEST_F(PrinterPorts, MonitorsRunInChainOrder) {
    Child a({"monitor", "LPT1", "2", "a"});
    // Waiting for "ready" each time fixes the order of registration, on which the result depends.
    ASSERT_EQ(a.Line(), "ready");
    Child b({"monitor", "LPT1", "1", "b"});  // the front: sees the data first
    ASSERT_EQ(b.Line(), "ready");
    Child c({"monitor", "LPT1", "0", "c"});
    ASSERT_EQ(c.Line(), "ready");
    EXPECT_EQ(Job("t", "x"), "0 0");
    // Each monitor puts its tag before the data, so the last one to act stands leftmost: b makes
    // "bx", a makes "abx", c makes "cabx". Position 0 thus placed c behind a, which had registered
    // at the end earlier.
    EXPECT_EQ(Read(device()), "cabx");
}

TEST_F(PrinterPorts, JobsOfSeveralWritersNeverMix) {
    std::vector<std::unique_ptr<Child>> writers;
    const std::string letters = "pqrs";
    // Each writer sends 40 times 1000 bytes, far more than one record, so jobs would interleave if
    // the port did not hold the others back until one is closed.
    for (char c : letters)
        writers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"write", "LPT1", "t", std::string(1000, c), "40"}));
    for (auto& w : writers) EXPECT_EQ(w->Line(), "rc 0 0 0");
    const std::string out = Read(device());
    ASSERT_EQ(out.size(), 4u * 40000);
    for (size_t job = 0; job < 4; ++job) {
        const std::string part = out.substr(job * 40000, 40000);
        // The order of the jobs is left open; each block of 40000 bytes need only consist of
        // whatever letter it starts with.
        EXPECT_EQ(part, std::string(40000, part[0])) << "job " << job;
    }
}

TEST_F(PrinterPorts, AKilledMonitorLeavesTheChainAndThePortWorksOn) {
    Child m({"monitor-hold", "LPT1"});
    ASSERT_EQ(m.Line(), "ready");
    Child w({"write", "LPT1", "t", "0123456789", "1000"});  // four records
    ASSERT_EQ(m.Line(), "holding");
    m.KillHard();  // it had read the first data record and never passed it on
    EXPECT_EQ(w.Line(), "rc 0 0 0");
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += "0123456789";
        return s;
    }();
    // Just the record the monitor had taken is lost: 3246 of 10000 bytes, leaving 6754. The three
    // records behind it travel the chain without the dead monitor.
    EXPECT_EQ(Read(device()), all.substr(3246));
    EXPECT_EQ(Job("next", "after"), "0 0");
    EXPECT_EQ(Read(device()), all.substr(3246) + "after");
}

// A monitor that asked for a record and stopped reading before it hung up:
// the service's send to it fails in the middle of handing a record on.
TEST_F(PrinterPorts, AMonitorGoneWhileARecordIsHandedToItLeavesThePortWorking) {
    using namespace tessaro::kernel;
    HMONITOR starter = 0;  // starts the service and keeps it up
    ASSERT_EQ(DosMonOpen("LPT1", &starter), NO_ERROR);
    Fd c;
    pid_t peer = 0;
    ASSERT_EQ(ConnectName(Kind::Port, "LPT1", &c, &peer), NO_ERROR);
    // Sends one packet and waits at most five seconds for its 5-byte answer. MSG_NOSIGNAL turns a
    // closed peer into a failed send instead of a SIGPIPE that would kill the test program.
    auto ask = [&](std::string packet) {
        EXPECT_EQ(send(c.get(), packet.data(), packet.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(packet.size()));
        char answer[8];
        pollfd p{c.get(), POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1);
        EXPECT_EQ(recv(c.get(), answer, sizeof answer, 0), 5);
        EXPECT_EQ(answer[0], port::kAnswer);
    };
    ask({port::kHello, static_cast<char>(port::kRoleMonitor), static_cast<char>(port::kVersion)});
    // The braces build a string of exactly five bytes, zeros included; a C string would stop at
    // the first zero.
    ask(std::string{port::kRegister, 0, 0, 1, 0});
    // No answer is read here: the request stays open until a record arrives, which makes this
    // monitor the one the service will send to.
    ASSERT_EQ(send(c.get(), &port::kNext, 1, MSG_NOSIGNAL), 1);
    // Shuts the reading side only. The connection itself remains, so the service finds out when
    // its send fails and not from a hang-up beforehand.
    ASSERT_EQ(shutdown(c.get(), SHUT_RD), 0);
    EXPECT_EQ(Job("t", "still printed"), "0 0");
    EXPECT_EQ(Read(device()), "still printed");
    c = Fd();
    // starter is a plain handle that nothing closes on leaving scope; left open, it would keep the
    // service alive and TearDown would report a timeout.
    EXPECT_EQ(DosMonClose(starter), NO_ERROR);
}

TEST_F(PrinterPorts, AKilledWriterEndsItsJobAndTheNextWriterGoesOn) {
    ThreadMonitor m;
    Child w({"hold-write", "LPT1"});
    ASSERT_EQ(w.Line(), "ready");
    w.KillHard();
    std::vector<std::string> r = m.UntilClose();
    ASSERT_EQ(r.size(), 4u);  // open, title, one record of data, the close made for it
    EXPECT_EQ(r[3], std::string("\x02\0\0\0", 4));
    EXPECT_EQ(Job("next", "after"), "0 0");
    // What the killed writer had already sent is not taken back: its full record of 3246 bytes
    // stays in front of the next job.
    EXPECT_EQ(Read(device()), std::string(3246, 'h') + "after");
}

TEST_F(PrinterPorts, AWriterKilledWhileWaitingForItsTurnLeavesNothingBehind) {
    Child first({"hold-write", "LPT1"});  // its job stays open
    ASSERT_EQ(first.Line(), "ready");
    Child waiting({"write", "LPT1", "t", "WAITING", "100"});
    std::this_thread::sleep_for(100ms);  // its job is in its socket, behind the first
    // The order of the two kills matters. If the first writer died while this one still lived, the
    // port would pass to the waiting job and its text could be printed.
    waiting.KillHard();
    first.KillHard();
    EXPECT_EQ(Job("next", "after"), "0 0");
    const std::string out = Read(device());
    EXPECT_EQ(out.find("WAITING"), std::string::npos) << "the waiting job came out";
    // Compares inside EXPECT_TRUE, so a failure prints the size and not thousands of bytes.
    EXPECT_TRUE(out == std::string(3246, 'h') + "after") << out.size() << " bytes";
}

TEST_F(PrinterPorts, ProgramDevicesTakeTheJobOnStandardInputAndReportTheirFailure) {
    const std::string out = dir_ + "/lp.out";
    SetDevice("exec:cat >> '" + out + "'");
    EXPECT_EQ(Job("t", "to a program\n"), "0 0");
    EXPECT_EQ(Read(out), "to a program\n");
    // The command reads all its input before failing, so the write succeeds and the nonzero exit
    // code surfaces at the close as ERROR_WRITE_FAULT.
    SetDevice("exec:cat >/dev/null; exit 3");
    EXPECT_EQ(Job("t", "refused\n"), "0 " + std::to_string(ERROR_WRITE_FAULT));
    SetDevice(dir_ + "/no/such/folder/file");
    EXPECT_EQ(Job("t", Bytes(5000)), "0 " + std::to_string(ERROR_OPEN_FAILED));
    // The device's failure is known to the writer's next call.
    HFILE h = 0;
    ULONG action = 0, n = 0;
    ASSERT_EQ(DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    const std::string record(MON_RECORD_MAX, 'x');
    APIRET rc = NO_ERROR;
    // The failure arrives some time after the first record went out, so early writes may still
    // succeed. Full records are used because smaller writes would be collected first. The pauses
    // add up to one second at most.
    for (int i = 0; i < 500 && rc == NO_ERROR; ++i) {
        rc = DosWrite(h, record.data(), static_cast<ULONG>(record.size()), &n);
        if (rc == NO_ERROR) std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(rc, ERROR_OPEN_FAILED);
    // The close repeats the device's status; having reported it on a write does not clear it.
    EXPECT_EQ(DosClose(h), ERROR_OPEN_FAILED);
}

TEST_F(PrinterPorts, BadCallsGiveTheMonitorStatusCodes) {
    HMONITOR mon = 0;
    EXPECT_EQ(DosMonOpen(nullptr, &mon), ERROR_MON_INVALID_PARMS);
    EXPECT_EQ(DosMonOpen("LPT1", nullptr), ERROR_MON_INVALID_PARMS);
    // The name must be a known port with at most one colon; "lpt1:" below is accepted, in lower
    // case too.
    for (const char* bad : {"LPT4", "COM1", "LPT", "", "LPT1::"})
        EXPECT_EQ(DosMonOpen(bad, &mon), ERROR_MON_INVALID_DEVICE) << bad;
    // Stated lengths, low byte first: 3270 for in and out, 10 for small. The call sees these bytes
    // and not the size of the array.
    BYTE in[3270] = {0xC6, 0x0C}, out[3270] = {0xC6, 0x0C}, small[64] = {10, 0};
    EXPECT_EQ(DosMonReg(999, in, out, MONITOR_END, 1), ERROR_MON_INVALID_HANDLE);
    ASSERT_EQ(DosMonOpen("lpt1:", &mon), NO_ERROR);
    EXPECT_EQ(DosMonReg(mon, nullptr, out, MONITOR_END, 1), ERROR_MON_INVALID_PARMS);
    EXPECT_EQ(DosMonReg(mon, in, out, 3, 1), ERROR_MON_INVALID_PARMS);
    EXPECT_EQ(DosMonReg(mon, small, out, MONITOR_END, 1), ERROR_MON_BUFFER_TOO_SMALL);
    BYTE rec[3300] = {};
    USHORT len = sizeof rec;
    EXPECT_EQ(DosMonRead(in, 1, rec, &len), ERROR_MON_INVALID_HANDLE);  // not registered yet
    ASSERT_EQ(DosMonReg(mon, in, out, MONITOR_END, 1), NO_ERROR);
    EXPECT_EQ(DosMonReg(mon, in, out, MONITOR_END, 1), ERROR_MON_INVALID_PARMS);
    HMONITOR other = 0;
    ASSERT_EQ(DosMonOpen("LPT1", &other), NO_ERROR);
    // small is too short as well, but the status shows that the check for a buffer already in use
    // comes first.
    EXPECT_EQ(DosMonReg(other, in, small, MONITOR_END, 1), ERROR_MON_INVALID_PARMS);  // in use
    EXPECT_EQ(DosMonClose(other), NO_ERROR);
    // With 1 as the second argument the read returns at once when no record is there; with 0 it
    // would wait.
    EXPECT_EQ(DosMonRead(in, 1, rec, &len), ERROR_MON_BUFFER_EMPTY);
    // Both limits of a record: 3 bytes cannot hold the 4-byte header, and 3251 is one more than
    // header and full data, 3250.
    EXPECT_EQ(DosMonWrite(out, rec, 3), ERROR_MON_INVALID_PARMS);
    EXPECT_EQ(DosMonWrite(out, rec, 3251), ERROR_MON_DATA_TOO_LARGE);
    EXPECT_EQ(DosMonWrite(in, rec, 10), ERROR_MON_INVALID_HANDLE);  // not an output buffer
    EXPECT_EQ(DosMonClose(mon), NO_ERROR);
    EXPECT_EQ(DosMonClose(mon), ERROR_MON_INVALID_HANDLE);
    EXPECT_EQ(DosMonRead(in, 1, rec, &len), ERROR_MON_INVALID_HANDLE);

    // A full chain refuses one more.
    std::vector<HMONITOR> mons(MON_CHAIN_MAX + 1);
    // Growing the outer vector moves the inner ones but not their heap storage, so buffer
    // addresses given to DosMonReg stay valid until the monitors are closed.
    std::vector<std::vector<BYTE>> bufs;
    APIRET last = NO_ERROR;
    for (HMONITOR& h : mons) {
        ASSERT_EQ(DosMonOpen("LPT1", &h), NO_ERROR);
        bufs.emplace_back(256, 0);
        bufs.back()[0] = 128;
        bufs.emplace_back(256, 0);
        bufs.back()[0] = 128;
        last = DosMonReg(h, bufs[bufs.size() - 2].data(), bufs.back().data(), MONITOR_END, 1);
    }
    // last holds the result of the final registration, the one beyond MON_CHAIN_MAX. Its
    // DosMonOpen had succeeded, so that handle is closed below with the others.
    EXPECT_EQ(last, ERROR_NOT_ENOUGH_MEMORY);
    for (HMONITOR h : mons) DosMonClose(h);
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(PortSetJobTitle(0, "x"), ERROR_INVALID_HANDLE);
}

TEST_F(PrinterPorts, ARecordLongerThanTheRoomComesInPieces) {
    // The front monitor marks the data record as opening and closing a job;
    // the back one reads with room for a header and 100 bytes.
    HMONITOR front = 0, back = 0;
    BYTE fin[3270] = {0xC6, 0x0C}, fout[3270] = {0xC6, 0x0C};
    BYTE bin[3270] = {0xC6, 0x0C}, bout[3270] = {0xC6, 0x0C};
    ASSERT_EQ(DosMonOpen("LPT1", &back), NO_ERROR);
    ASSERT_EQ(DosMonReg(back, bin, bout, MONITOR_END, 1), NO_ERROR);
    ASSERT_EQ(DosMonOpen("LPT1", &front), NO_ERROR);
    ASSERT_EQ(DosMonReg(front, fin, fout, MONITOR_BEGIN, 1), NO_ERROR);
    // Needs its own thread: the job's close waits until the records have passed both monitors, and
    // those are served by the loop below.
    std::thread writer([this] { EXPECT_EQ(Job(std::string(200, 'T'), Bytes(300)), "0 0"); });
    std::vector<std::string> pieces;
    // Both monitors share this thread, so they read without waiting; a blocking read on one would
    // starve the other. The loop ends at the plain close record or after 4000 rounds.
    for (int i = 0; i < 4000 && (pieces.empty() || pieces.back() != std::string("\x02\0\0\0", 4));
         ++i) {
        BYTE rec[3300];
        USHORT len = sizeof rec;
        if (DosMonRead(fin, 1, rec, &len) == NO_ERROR) {
            // The length test leaves the open and close records alone, since they also have kind 0
            // but consist of the header only. 0x80 is added to see whether other flag bits survive
            // the splitting.
            if (rec[1] == 0 && len > 4) rec[0] = MONFLAG_OPEN | MONFLAG_CLOSE | 0x80;
            ASSERT_EQ(DosMonWrite(fout, rec, len), NO_ERROR);
        }
        len = 104;
        if (DosMonRead(bin, 1, rec, &len) == NO_ERROR) {
            pieces.emplace_back(reinterpret_cast<char*>(rec), len);
            ASSERT_EQ(DosMonWrite(bout, rec, len), NO_ERROR);
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    writer.join();
    ASSERT_EQ(pieces.size(), 6u);
    // A title is cut, not split: of the 104 bytes of room, 6 go to the header and 1 to the null,
    // leaving 97 of the 200 characters. The count of six shows that no second title piece follows.
    EXPECT_EQ(pieces[1], std::string("\0\x01\0\0\0\0", 6) + std::string(97, 'T') + '\0');
    // 300 bytes make three pieces of 100. The open flag stays on the first and the close flag on
    // the last, so a reader sees one beginning and one end; 0x80 is on all three.
    const BYTE flags[3] = {MONFLAG_OPEN | 0x80, 0x80, MONFLAG_CLOSE | 0x80};
    std::string data;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(pieces[2 + i].size(), 104u);
        EXPECT_EQ(static_cast<BYTE>(pieces[2 + i][0]), flags[i]) << i;
        data += pieces[2 + i].substr(4);
    }
    EXPECT_EQ(data, Bytes(300));
    EXPECT_EQ(Read(device()), Bytes(300));
    DosMonClose(front);
    DosMonClose(back);
}

TEST_F(PrinterPorts, ClosingAMonitorWakesItsWaitingReader) {
    HMONITOR mon = 0;
    BYTE in[3270] = {0xC6, 0x0C}, out[3270] = {0xC6, 0x0C};
    ASSERT_EQ(DosMonOpen("LPT1", &mon), NO_ERROR);
    ASSERT_EQ(DosMonReg(mon, in, out, MONITOR_END, 1), NO_ERROR);
    // 0xFFFF marks "no result yet". The value is atomic because the reader thread sets it while
    // this one polls.
    std::atomic<APIRET> rc{0xFFFF};
    std::thread reader([&] {
        BYTE rec[3250];
        USHORT len = sizeof rec;
        rc = DosMonRead(in, 0, rec, &len);
    });
    // Gives the reader time to be inside DosMonRead, so that the close meets a read already
    // waiting.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(DosMonClose(mon), NO_ERROR);
    // Polls for about five seconds instead of joining at once, since a join would hang the run if
    // the read never woke.
    for (int i = 0; i < 1000 && rc == 0xFFFF; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(rc, ERROR_MON_INVALID_HANDLE);
    if (rc == 0xFFFF)
        reader.detach();
    else
        reader.join();
}

}  // namespace
