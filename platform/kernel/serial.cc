// The serial ports COM1..COM4: opening through the system profile's port map,
// the line settings and device control block over termios and the
// modem-control ioctls, reads that follow the read time-out, and lines to a
// program ("exec:COMMAND") over a socket pair.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/kernel/devices.h"
#include "platform/kernel/devices_internal.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/port_map.h"
#include "platform/kernel/spawn_attributes.h"

// Opens COM ports as descriptors and keeps a Port record for each one in gPorts, keyed by
// descriptor number and guarded by gLock. SerialOpen reaches a device or a spawned program and
// then registers the record. SerialRead and SerialIoctl look the record up again on each call, and
// SerialForget removes it and ends any program behind it. Control calls update the record first
// and then push it to the device, which happens only for terminals, so an exec: line just
// remembers its settings.
extern char** environ;

namespace {

struct Port {
    // False for exec: lines and for targets that are not terminals. Termios, modem-line and
    // error-counter calls are skipped then, while settings are still stored and can be read back.
    bool tty = false;
    pid_t child = 0;  ///< the program of an exec: line (its process group)
    USHORT baud = 9600;
    LINECONTROL line{8, 0, 0, 0};
    DCBINFO dcb{6000, 6000, MODE_DTR_CONTROL, MODE_RTS_CONTROL, MODE_NORMAL_TIMEOUT, 0, 0,
                0x11, 0x13};
    // Driver error totals at the last look; commErrors reports differences against them, and they
    // mean nothing until haveCounts is set.
    serial_icounter_struct counts{};
    bool haveCounts = false;
};

std::mutex gLock;
// Keyed by descriptor number, which the system reuses. An entry left behind after its descriptor
// is closed would be taken for the next file given that number. Pointers from find() are valid
// only while gLock is held.
std::unordered_map<int, Port> gPorts;
// Quick test for DosRead, which every file read passes.
constexpr int kFlagged = 4096;
// Written under gLock together with gPorts but read without it. Descriptors from kFlagged up have
// no flag and need the map lookup in SerialIsPort.
std::array<std::atomic<bool>, kFlagged> gIsPort{};

struct Speed {
    USHORT bps;
    speed_t code;
};
constexpr Speed kSpeeds[] = {{110, B110},   {150, B150},     {300, B300},     {600, B600},
                             {1200, B1200}, {1800, B1800},   {2400, B2400},   {4800, B4800},
                             {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}};

// Leaves code untouched when it returns false, so callers must test the result before using it.
bool speedCode(USHORT bps, speed_t& code) {
    for (const Speed& s : kSpeeds)
        if (s.bps == bps) {
            code = s.code;
            return true;
        }
    return false;
}

// Applies the line settings and flow control of a port to its terminal device.
void applyTermios(int fd, const Port& p) {
    termios t{};
    // A device that refuses tcgetattr keeps its settings, and the caller is not told.
    if (::tcgetattr(fd, &t) != 0) return;
    speed_t code;
    if (speedCode(p.baud, code)) {
        ::cfsetispeed(&t, code);
        ::cfsetospeed(&t, code);
    }
    // Every bit chosen below is cleared first; otherwise a change from 7 to 8 data bits or from
    // odd to no parity would mix with the old setting.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier-detect line, so a three-wire cable works; without CREAD nothing
    // would be received.
    t.c_cflag |= CLOCAL | CREAD;
    switch (p.line.bDataBits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        default:
            t.c_cflag |= CS8;
            break;
    }
    switch (p.line.bParity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        case 3:
            // With CMSPAR the parity bit is constant: PARODD makes it mark (3), and leaving PARODD
            // out makes it space (4).
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (p.line.bStopBits == 2) t.c_cflag |= CSTOPB;
    // The top two bits of fbFlowReplace form one RTS field, so it is compared as a whole; only the
    // handshake value hands RTS to the driver.
    if ((p.dcb.fbFlowReplace & 0xC0) == MODE_RTS_HANDSHAKE) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // IXON stops our output when the peer sends XOFF; IXOFF sends XOFF and XON to hold back the
    // peer's input.
    if (p.dcb.fbFlowReplace & MODE_AUTO_TRANSMIT) t.c_iflag |= IXON;
    if (p.dcb.fbFlowReplace & MODE_AUTO_RECEIVE) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(p.dcb.bXONChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(p.dcb.bXOFFChar);
    ::tcsetattr(fd, TCSANOW, &t);
}

// DTR and RTS by the control block; devices without modem lines refuse quietly.
void applyModemLines(int fd, const Port& p) {
    // In both two-bit fields zero drops the line and any other value raises it. The ioctls change
    // only the bits passed, so the other modem lines keep their state.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ::ioctl(fd, (p.dcb.fbCtlHndShake & 0x03) == 0 ? TIOCMBIC : TIOCMBIS, &dtr);
    ::ioctl(fd, (p.dcb.fbFlowReplace & 0xC0) == 0 ? TIOCMBIC : TIOCMBIS, &rts);
}

void rawMode(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // A blocking read returns as soon as one byte is there; time-outs are left to the poll in
    // SerialRead.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

// Runs command through the shell with one end of a socket pair as its
// standard input and output, in a process group of its own.
APIRET spawnLine(const std::string& command, bool noInherit, int& fd, pid_t& child) {
    int sv[2];
    // Both ends are close-on-exec, so the program keeps only the copies that dup2 makes as
    // descriptors 0 and 1. Its standard error stays the one it inherits.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return ApiFromErrno(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    posix_spawnattr_t attr;
    InitSpawnAttributes(attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's pid, which lets hangUp signal the shell
    // and what it started through -child.
    posix_spawnattr_setpgroup(&attr, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    const int rc =
        ::posix_spawn(&child, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    // posix_spawn returns its error number instead of setting errno. The parent's copy of sv[1] is
    // closed by now in either case; while it stayed open, reads on sv[0] would never see the
    // program's end.
    if (rc != 0) {
        ::close(sv[0]);
        return ApiFromErrno(rc);
    }
    // Cleared only after the spawn, so the program does not inherit our end of its own line.
    if (!noInherit) ::fcntl(sv[0], F_SETFD, 0);
    fd = sv[0];
    return NO_ERROR;
}

// Hangs the program up and reaps it; one that ignores the hang-up is killed.
void hangUp(pid_t child) {
    ::kill(-child, SIGHUP);
    // Waits on a detached thread so that closing the port does not block: 200 polls of 10 ms give
    // the program about two seconds before SIGKILL.
    std::thread([child] {
        for (int i = 0; i < 200; ++i) {
            // Nonzero means the child was reaped or can no longer be waited for; zero means it is
            // still running.
            if (::waitpid(child, nullptr, WNOHANG) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(-child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }).detach();
}

// The caller must hold gLock, both for the lookup and for as long as it uses the result.
Port* find(HFILE file) {
    auto it = gPorts.find(static_cast<int>(file));
    return it == gPorts.end() ? nullptr : &it->second;
}

// Returns the kinds of error seen since the previous call and moves the baseline, so each one is
// reported once. The first call for a port only records the baseline and returns 0.
USHORT commErrors(int fd, Port& p) {
    if (!p.tty) return 0;
    serial_icounter_struct now{};
    if (::ioctl(fd, TIOCGICOUNT, &now) != 0) return 0;  // no error counters (a pseudo-terminal)
    USHORT word = 0;
    if (p.haveCounts) {
        if (now.buf_overrun != p.counts.buf_overrun) word |= CE_RXOVER;
        if (now.overrun != p.counts.overrun) word |= CE_OVERRUN;
        if (now.parity != p.counts.parity) word |= CE_RXPARITY;
        if (now.frame != p.counts.frame) word |= CE_FRAME;
    }
    p.counts = now;
    p.haveCounts = true;
    return word;
}

template <typename T>
bool fits(PVOID block, ULONG cbMax) {
    return block != nullptr && cbMax >= sizeof(T);
}

}  // namespace

// Returns 1 to 4, or 0 when the name is not one of these ports.
int SerialPortNumber(const std::string& name) {
    for (int n = 1; n <= 4; ++n)
        if (NamesEqual(name, "COM" + std::to_string(n))) return n;
    return 0;
}

APIRET SerialOpen(int port, bool exclusive, bool noInherit, PHFILE file) {
    // Device numbers start at zero: COM1 is paired with /dev/ttyS0 and COM4 with /dev/ttyS3.
    const PortTarget target =
        PortMapLookup("COM" + std::to_string(port), "/dev/ttyS" + std::to_string(port - 1));
    Port p;
    int fd = -1;
    if (target.exec) {
        if (APIRET rc = spawnLine(target.target, noInherit, fd, p.child); rc != NO_ERROR) return rc;
    } else {
        fd = ::open(target.target.c_str(), O_RDWR | O_NOCTTY | (noInherit ? O_CLOEXEC : 0));
        if (fd < 0) return ApiFromErrno(errno);
        // LOCK_NB makes a port that is locked through another open fail at once instead of
        // waiting. An exec: line starts a program of its own per open, so exclusive plays no part
        // there.
        if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return ERROR_SHARING_VIOLATION;
        }
        p.tty = ::isatty(fd) == 1;
        if (p.tty) {
            rawMode(fd);
            termios t{};
            ::tcgetattr(fd, &t);
            // Takes over the speed the device already has; a speed missing from the table leaves
            // the default of 9600 in the record.
            for (const Speed& s : kSpeeds)
                if (s.code == ::cfgetospeed(&t)) p.baud = s.bps;
            // Called for its side effect: errors counted before this open become the baseline and
            // are not reported to the new user.
            commErrors(fd, p);
        }
    }
    {
        std::lock_guard g(gLock);
        gPorts[fd] = p;
        if (fd < kFlagged) gIsPort[static_cast<std::size_t>(fd)] = true;
    }
    *file = static_cast<HFILE>(fd);
    return NO_ERROR;
}

bool SerialIsPort(HFILE file) {
    if (file < kFlagged) return gIsPort[file].load(std::memory_order_relaxed);
    std::lock_guard g(gLock);
    return find(file) != nullptr;
}

void SerialForget(HFILE file) {
    pid_t child = 0;
    {
        std::lock_guard g(gLock);
        Port* p = find(file);
        if (!p) return;
        // Copied out because erase destroys the record; hangUp then runs without the lock.
        child = p->child;
        gPorts.erase(static_cast<int>(file));
        if (file < kFlagged) gIsPort[file] = false;
    }
    if (child > 0) hangUp(child);
}

APIRET SerialRead(HFILE file, PVOID buffer, ULONG cb, PULONG actual) {
    *actual = 0;
    DCBINFO dcb;
    {
        std::lock_guard g(gLock);
        Port* p = find(file);
        if (!p) return ERROR_INVALID_HANDLE;
        // A copy, so that gLock is not held during a wait that can last minutes. A control call
        // made meanwhile affects the next read, not this one.
        dcb = p->dcb;
    }
    const int fd = static_cast<int>(file);
    const int mode = dcb.fbTimeout & 0x06;
    // The unit is 10 ms and the count starts at zero: 6000 gives 6001 * 10 = 60010 ms. The
    // deadline covers the whole read and is not restarted by arriving bytes.
    const int timeout = mode == MODE_NOWAIT_TIMEOUT ? 0 : (dcb.usReadTimeout + 1) * 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    auto* out = static_cast<char*>(buffer);
    while (*actual < cb) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pf{fd, POLLIN, 0};
        const int ready = ::poll(&pf, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) continue;
        // Running out of time is not an error: the call returns NO_ERROR with however many bytes
        // arrived, possibly none.
        if (ready <= 0) break;
        const ssize_t n = ::read(fd, out + *actual, cb - *actual);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The other end has gone: wait out the time-out so readers do not spin.
            if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
            // An error after some bytes were read still returns those bytes with NO_ERROR; end of
            // file also gives NO_ERROR.
            if (n < 0 && *actual == 0) return ApiFromErrno(errno);
            break;
        }
        *actual += static_cast<ULONG>(n);
        // Normal mode, and an unset mode, goes on until the buffer is full or the deadline passes;
        // the other modes return after the first successful read.
        if (mode != MODE_NORMAL_TIMEOUT && mode != 0) break;  // wait for something, or none
    }
    return NO_ERROR;
}

APIRET SerialIoctl(HFILE file, ULONG function, PVOID params, ULONG cbParamsMax, PULONG cbParams,
                   PVOID data, ULONG cbDataMax, PULONG cbData) {
    // Held for the whole call, since p points into gPorts and the device must be set from the same
    // record that was just changed.
    std::lock_guard g(gLock);
    Port* p = find(file);
    if (!p) return ERROR_INVALID_HANDLE;
    const int fd = static_cast<int>(file);
    auto reply = [&](const void* value, ULONG size) {
        std::memcpy(data, value, size);
        if (cbData) *cbData = size;
        return NO_ERROR;
    };
    auto took = [&](ULONG size) {
        if (cbParams) *cbParams = size;
    };
    switch (function) {
        case ASYNC_SETBAUDRATE: {
            if (!params || cbParamsMax < 2) return ERROR_INVALID_PARAMETER;
            USHORT bps;
            // Copied bytewise because the caller's block need not be aligned for a USHORT.
            std::memcpy(&bps, params, 2);
            speed_t code;
            if (!speedCode(bps, code)) return ERROR_INVALID_PARAMETER;
            p->baud = bps;
            took(2);
            if (p->tty) applyTermios(fd, *p);
            return NO_ERROR;
        }
        case ASYNC_GETBAUDRATE:
            if (!data || cbDataMax < 2) return ERROR_INVALID_PARAMETER;
            return reply(&p->baud, 2);
        case ASYNC_SETLINECTRL: {
            // Three bytes are enough here although LINECONTROL has a fourth field; that field is
            // left as it was, and ASYNC_GETLINECTRL returns the full structure.
            if (!params || cbParamsMax < 3) return ERROR_INVALID_PARAMETER;
            const auto* b = static_cast<const BYTE*>(params);
            if (b[0] < 5 || b[0] > 8 || b[1] > 4 || b[2] > 2) return ERROR_INVALID_PARAMETER;
            p->line.bDataBits = b[0];
            p->line.bParity = b[1];
            p->line.bStopBits = b[2];
            took(3);
            if (p->tty) applyTermios(fd, *p);
            return NO_ERROR;
        }
        case ASYNC_GETLINECTRL:
            if (!fits<LINECONTROL>(data, cbDataMax)) return ERROR_INVALID_PARAMETER;
            return reply(&p->line, sizeof(LINECONTROL));
        case ASYNC_SETDCBINFO:
            if (!fits<DCBINFO>(params, cbParamsMax)) return ERROR_INVALID_PARAMETER;
            std::memcpy(&p->dcb, params, sizeof(DCBINFO));
            took(sizeof(DCBINFO));
            if (p->tty) {
                applyTermios(fd, *p);
                applyModemLines(fd, *p);
            }
            return NO_ERROR;
        case ASYNC_GETDCBINFO:
            if (!fits<DCBINFO>(data, cbDataMax)) return ERROR_INVALID_PARAMETER;
            return reply(&p->dcb, sizeof(DCBINFO));
        case ASYNC_GETCOMMERROR: {
            if (!data || cbDataMax < 2) return ERROR_INVALID_PARAMETER;
            const USHORT word = commErrors(fd, *p);
            return reply(&word, 2);
        }
        default:
            return ERROR_INVALID_FUNCTION;
    }
}
