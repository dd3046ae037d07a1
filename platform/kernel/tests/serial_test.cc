// Serial ports over a pseudo-terminal and over a program's socket pair, and
// the keyboard's hardware id, with a system profile of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/devices.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/profile/profile.h"

namespace {

// Gives each test a fresh directory holding its own system and user profiles, so port mappings
// neither come from the machine nor carry over to another test. The helpers wrap the open and
// control calls so that the tests can state just what differs.
class SerialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/serialtest-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
        ::setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The target is either a host device path or "exec:" followed by a shell command line. The
    // entry must be written before the port is opened.
    void mapPort(const char* port, const std::string& target) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", port, target.c_str()));
    }
    // Returns 0 for a failed open, which lets callers test the handle alone; pass rc to learn the
    // reason as well.
    static HFILE open(const char* name, ULONG share = OPEN_SHARE_DENYREADWRITE,
                      APIRET* rc = nullptr) {
        HFILE h = 0;
        ULONG action = 0;
        const APIRET r = DosOpen(name, &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                                 OPEN_ACCESS_READWRITE | share, nullptr);
        if (rc) *rc = r;
        return r == NO_ERROR ? h : 0;
    }
    // Sends p as the parameter packet and asks for no data back. The cast is there because
    // DosDevIOCtl takes a non-const pointer; n must be the packet's size in bytes.
    static APIRET set(HFILE h, ULONG fn, const void* p, ULONG n) {
        ULONG used = 0;
        return DosDevIOCtl(h, IOCTL_ASYNC, fn, const_cast<void*>(p), n, &used, nullptr, 0, nullptr);
    }
    // Receives a data packet into out. The buffer length is the size of T, so T has to be the
    // structure that the function fills.
    template <typename T>
    static APIRET get(HFILE h, ULONG category, ULONG fn, T& out) {
        ULONG used = 0;
        return DosDevIOCtl(h, category, fn, nullptr, 0, nullptr, &out, sizeof out, &used);
    }
    // Makes one read and returns what it delivered, which may be less than n. An empty string
    // means the read succeeded with no bytes, as it does after a time-out.
    static std::string readSome(HFILE h, ULONG n = 64) {
        std::string s(n, 0);
        ULONG got = 0;
        EXPECT_EQ(DosRead(h, s.data(), n, &got), NO_ERROR);
        s.resize(got);
        return s;
    }
    std::string dir_;
};

// The test holds both sides of the terminal: the master plays the remote device, and the slave
// descriptor shows which settings the port really applied.
TEST_F(SerialTest, PseudoTerminalTakesLineSettingsAndFlowControl) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    mapPort("COM2", name);
    // Lower case on purpose: the mapping was written as COM2.
    HFILE h = open("com2");
    ASSERT_NE(h, 0u);

    const USHORT bps = 2400;
    EXPECT_EQ(set(h, ASYNC_SETBAUDRATE, &bps, 2), NO_ERROR);
    const BYTE line[3] = {7, 2, 0};
    EXPECT_EQ(set(h, ASYNC_SETLINECTRL, line, 3), NO_ERROR);
    DCBINFO dcb{};
    // Reads the current block first, so that the fields not assigned below go back unchanged.
    ASSERT_EQ(get(h, IOCTL_ASYNC, ASYNC_GETDCBINFO, dcb), NO_ERROR);
    // Counted in hundredths of a second, so 6 is 60 ms.
    dcb.usReadTimeout = 6;
    dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    dcb.fbFlowReplace = MODE_RTS_CONTROL | MODE_AUTO_TRANSMIT | MODE_AUTO_RECEIVE;
    dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
    EXPECT_EQ(set(h, ASYNC_SETDCBINFO, &dcb, sizeof dcb), NO_ERROR);

    termios t{};
    // Settings belong to the terminal and not to one descriptor, so the test's own slave
    // descriptor sees what was set through the port.
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    // (A pseudo-terminal keeps eight data bits and no parity whatever is asked.)
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B2400));
    // Automatic transmit control shows up as IXON and automatic receive control as IXOFF.
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    // Line mode must be off, or a read would wait for a newline; the "host" written below has
    // none.
    EXPECT_FALSE(t.c_lflag & ICANON);

    LINECONTROL back{};
    ASSERT_EQ(get(h, IOCTL_ASYNC, ASYNC_GETLINECTRL, back), NO_ERROR);
    // The terminal itself keeps eight bits and no parity, so 7 and 2 can come back only from what
    // the port remembered.
    EXPECT_EQ(back.bDataBits, 7);
    EXPECT_EQ(back.bParity, 2);
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    USHORT word = 1;
    EXPECT_EQ(get(h, IOCTL_ASYNC, ASYNC_GETCOMMERROR, word), NO_ERROR);
    EXPECT_EQ(word, 0);  // a pseudo-terminal keeps no error counters

    // Nothing arrives: the read returns empty after its time-out.
    EXPECT_EQ(readSome(h, 8), "");
    ASSERT_EQ(::write(master, "host", 4), 4);
    EXPECT_EQ(readSome(h, 8), "host");
    ULONG wrote = 0;
    ASSERT_EQ(DosWrite(h, "key", 3, &wrote), NO_ERROR);
    char buf[8] = {};
    ASSERT_EQ(::read(master, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "key");

    // Deny-all sharing holds the port for one open.
    APIRET rc = 0;
    EXPECT_EQ(open("COM2", OPEN_SHARE_DENYREADWRITE, &rc), 0u);
    EXPECT_EQ(rc, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    // The close has released the port, so the same open now succeeds.
    HFILE again = open("COM2");
    EXPECT_NE(again, 0u);
    DosClose(again);
    ::close(master);
    ::close(slave);
}

// The conversation runs prompt, answer, greeting, and then the silence after the program's end.
TEST_F(SerialTest, ExecLineRunsAProgramOnTheOtherEnd) {
    mapPort("COM1", "exec:printf 'login: '; read name; printf 'hello %s\\n' \"$name\"");
    HFILE h = open("COM1");
    ASSERT_NE(h, 0u);
    DCBINFO dcb{};
    ASSERT_EQ(get(h, IOCTL_ASYNC, ASYNC_GETDCBINFO, dcb), NO_ERROR);
    dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
    dcb.usReadTimeout = 200;  // 2 s: the program's answer arrives well within it
    ASSERT_EQ(set(h, ASYNC_SETDCBINFO, &dcb, sizeof dcb), NO_ERROR);
    // Line settings a socket cannot carry are accepted.
    const USHORT bps = 300;
    EXPECT_EQ(set(h, ASYNC_SETBAUDRATE, &bps, 2), NO_ERROR);
    const BYTE line[3] = {8, 0, 2};
    EXPECT_EQ(set(h, ASYNC_SETLINECTRL, line, 3), NO_ERROR);

    std::string got;
    // The prompt may arrive in pieces, so reads are joined until its 7 characters are there. The
    // cap of 20 reads, each waiting up to 2 s, keeps a silent program from hanging the test.
    for (int i = 0; i < 20 && got.size() < 7; ++i) got += readSome(h);
    EXPECT_EQ(got, "login: ");
    ULONG wrote = 0;
    // The newline completes the shell's read. A socket does not echo, so the typed name comes back
    // only inside the greeting, whose length is 10 with its newline.
    ASSERT_EQ(DosWrite(h, "ada\n", 4, &wrote), NO_ERROR);
    got.clear();
    for (int i = 0; i < 20 && got.size() < 10; ++i) got += readSome(h);
    EXPECT_EQ(got, "hello ada\n");
    // The program has ended: reads wait out their time-out and return nothing.
    dcb.usReadTimeout = 5;
    ASSERT_EQ(set(h, ASYNC_SETDCBINFO, &dcb, sizeof dcb), NO_ERROR);
    EXPECT_EQ(readSome(h), "");
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

TEST_F(SerialTest, ClosingHangsUpTheProgram) {
    const std::string marker = dir_ + "/hung-up";
    // A shell runs a trap only after its current command has finished, so the loop sleeps in steps
    // of 50 ms to react soon after the hang-up.
    mapPort("COM3",
            "exec:trap 'echo hup > " + marker + "; exit 0' HUP; while :; do sleep 0.05; done");
    HFILE h = open("COM3");
    ASSERT_NE(h, 0u);
    ::usleep(100 * 1000);  // the shell installs its trap
    EXPECT_EQ(DosClose(h), NO_ERROR);
    // The trap runs in another process, so the marker can appear after the close has returned;
    // this polls for about 2 s.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) ::usleep(20 * 1000);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(SerialTest, Errors) {
    // The mapping exists but its device does not, and the open reports that as a missing file.
    mapPort("COM4", dir_ + "/no-such-device");
    APIRET rc = 0;
    EXPECT_EQ(open("COM4", OPEN_SHARE_DENYREADWRITE, &rc), 0u);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

    // cat waits for input, which keeps the port's program alive while the bad requests are made.
    mapPort("COM1", "exec:cat");
    HFILE h = open("COM1");
    ASSERT_NE(h, 0u);
    const USHORT odd = 1234;
    EXPECT_EQ(set(h, ASYNC_SETBAUDRATE, &odd, 2), ERROR_INVALID_PARAMETER);
    const BYTE badLine[3] = {9, 0, 0};
    EXPECT_EQ(set(h, ASYNC_SETLINECTRL, badLine, 3), ERROR_INVALID_PARAMETER);
    DCBINFO dcb{};
    ULONG used = 0;
    // Four bytes are too few for a DCBINFO, and the call refuses instead of filling in a part.
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, &dcb, 4, &used),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_ASYNC, 0x99, nullptr, 0, nullptr, nullptr, 0, nullptr),
              ERROR_INVALID_FUNCTION);
    DosClose(h);
    // A handle that is no port.
    EXPECT_EQ(get(0, IOCTL_ASYNC, ASYNC_GETDCBINFO, dcb), ERROR_INVALID_HANDLE);
}

TEST_F(SerialTest, KeyboardHardwareId) {
    HFILE kbd = open("KBD$", OPEN_SHARE_DENYNONE);
    ASSERT_NE(kbd, 0u);
    KBDHWID id{};
    ASSERT_EQ(get(kbd, IOCTL_KEYBOARD, KBD_GETHARDWAREID, id), NO_ERROR);
    EXPECT_EQ(id.cb, sizeof(KBDHWID));
    EXPECT_EQ(id.idKbd, 0);
    // The handle stays open across this write, so the changed answer shows that the id is looked
    // up at each query and not fixed at the open.
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Keyboard", "HardwareId", "1"));
    ASSERT_EQ(get(kbd, IOCTL_KEYBOARD, KBD_GETHARDWAREID, id), NO_ERROR);
    EXPECT_EQ(id.idKbd, 1);
    DosClose(kbd);
}

}  // namespace
