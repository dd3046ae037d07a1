// Clients of the printer-port service: device monitors (DosMon*) and writers
// (DosOpen of "LPTn"), each one connection to the port's service, which is
// started when nobody holds its name.
#include "platform/kernel/printer_ports.h"

#include <dlfcn.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/port_protocol.h"
#include "platform/kernel/printer_port_internal.h"
#include "platform/kernel/process.h"
#include "platform/kernel/spawn_attributes.h"

extern char** environ;

namespace tessaro::kernel::port {

int PrinterPortNumber(const std::string& name) {
    std::string n = name;
    if (!n.empty() && n.back() == ':') n.pop_back();
    for (int p = 1; p <= 3; ++p)
        if (NamesEqual(n, PrinterPortName(p))) return p;
    return 0;
}

std::string PrinterPortName(int port) {
    return "LPT" + std::to_string(port);
}

}  // namespace tessaro::kernel::port

using namespace tessaro::kernel;
using namespace tessaro::kernel::port;

namespace {

constexpr int kServiceWaitMs = 10000;  // for the service's answer; it answers at once

// ---- the service program and the connection ----

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Beside the kernel library, beside the program, or in the installed
// layout's library folder.
std::string ServiceProgram() {
    std::vector<std::string> dirs;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DosMonOpen), &info) != 0 && info.dli_fname != nullptr)
        dirs.push_back(DirectoryOf(info.dli_fname));
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        dirs.push_back(DirectoryOf(exe));
        dirs.push_back(DirectoryOf(exe) + "/../lib/tessaro");
    }
    for (const std::string& d : dirs) {
        std::string path = d + "/tessaro-portsvc";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Starts the service and waits until it holds the name (or found it held):
// its first process returns only then, and the service itself lives on in
// a session of its own.
bool StartService(int port) {
    const std::string program = ServiceProgram();
    if (program.empty()) return false;
    const std::string name = PrinterPortName(port);
    const char* argv[] = {program.c_str(), name.c_str(), nullptr};
    pid_t child = 0;
    posix_spawnattr_t attr;
    InitSpawnAttributes(attr);  // nothing of the caller's signal state carries over
    const int rc =
        posix_spawn(&child, program.c_str(), nullptr, &attr, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SendAll(int fd, const void* head, size_t headLen, const void* body, size_t bodyLen) {
    iovec iov[2] = {{const_cast<void*>(head), headLen}, {const_cast<void*>(body), bodyLen}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = bodyLen > 0 ? 2 : 1;
    for (;;) {
        if (sendmsg(fd, &msg, MSG_NOSIGNAL) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

bool SendPacketOf(int fd, char type, const void* body, size_t n) {
    return SendAll(fd, &type, 1, body, n);
}

// Waits for an 'A' packet (bounded); false when the service went away.
bool ReadAnswer(int fd, APIRET* status) {
    unsigned char buf[16];
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kServiceWaitMs) != 1) return false;
    long n = ReceivePacket(fd, buf, sizeof buf, nullptr, true);
    if (n != 5 || buf[0] != kAnswer) return false;
    *status = GetLe32(buf + 1);
    return true;
}

// Connects to the port's service in a role, starting the service when the
// name is free. A service that is just ending drops the connection before
// its answer; the next attempt finds it gone and starts another.
APIRET ConnectPort(int port, BYTE role, Fd* conn) {
    const std::string name = PrinterPortName(port);
    int starts = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        Fd c;
        pid_t peer = 0;
        APIRET rc = ConnectName(Kind::Port, name, &c, &peer);
        if (rc == ERROR_FILE_NOT_FOUND) {
            if (++starts > 5 || !StartService(port)) return ERROR_OPEN_FAILED;
            continue;
        }
        if (rc != NO_ERROR) return ERROR_OPEN_FAILED;
        const BYTE hello[2] = {role, kVersion};
        APIRET status = 0;
        if (SendPacketOf(c.get(), kHello, hello, sizeof hello) && ReadAnswer(c.get(), &status)) {
            if (status != NO_ERROR) return status;
            *conn = std::move(c);
            return NO_ERROR;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ERROR_OPEN_FAILED;
}

// ---- monitors ----

struct Monitor {
    Fd conn;
    PBYTE in = nullptr;
    PBYTE out = nullptr;
    bool registered = false;
    std::atomic<bool> closed{false};
    std::mutex readLock;  // one reader at a time; guards the fields below
    bool asked = false;   // the service was asked for the next record
    std::vector<BYTE> packet = std::vector<BYTE>(kPacketLimit);
    size_t length = 0;  // of the record in packet + 1 still to hand out
    size_t taken = 0;   // data bytes of it already handed out
    std::mutex writeLock;
};

std::mutex gMonitorsLock;
std::map<HMONITOR, std::shared_ptr<Monitor>> gMonitors;
HMONITOR gNextMonitor = 1;

USHORT LengthWord(const BYTE* buffer) {
    return static_cast<USHORT>(buffer[0] | (buffer[1] << 8));
}

std::shared_ptr<Monitor> MonitorByBuffer(const BYTE* buffer, bool input) {
    std::lock_guard g(gMonitorsLock);
    for (auto& [h, m] : gMonitors)
        if (m->registered && (input ? m->in : m->out) == buffer) return m;
    return nullptr;
}

// Hands out the record in m.packet, or its next piece when the room is
// smaller: every piece keeps the header; the open flag stays on the first
// piece, the close flag on the last; a title record is cut to fit.
USHORT NextPiece(Monitor& m, PBYTE record, USHORT room) {
    const BYTE* rec = m.packet.data() + 1;
    const size_t total = m.length;
    if (total <= room && m.taken == 0) {
        std::memcpy(record, rec, total);
        m.length = 0;
        return static_cast<USHORT>(total);
    }
    if (rec[1] != 0) {  // a title record
        std::memcpy(record, rec, room);
        record[room - 1] = 0;
        m.length = 0;
        return room;
    }
    const size_t data = total - MON_HEADER_SIZE;
    const size_t piece = std::min<size_t>(room - MON_HEADER_SIZE, data - m.taken);
    std::memcpy(record, rec, MON_HEADER_SIZE);
    if (m.taken > 0) record[0] &= static_cast<BYTE>(~MONFLAG_OPEN);
    if (m.taken + piece < data) record[0] &= static_cast<BYTE>(~MONFLAG_CLOSE);
    std::memcpy(record + MON_HEADER_SIZE, rec + MON_HEADER_SIZE + m.taken, piece);
    m.taken += piece;
    if (m.taken == data) {
        m.length = 0;
        m.taken = 0;
    }
    return static_cast<USHORT>(MON_HEADER_SIZE + piece);
}

// ---- writers (DosOpen of a port) ----

struct Writer {
    std::mutex lock;           // one call at a time; guards the fields below
    APIRET status = NO_ERROR;  // the device's failure, once reported
    std::array<BYTE, MON_RECORD_MAX> record{};
    size_t filled = MON_HEADER_SIZE;  // header + buffered data
};

std::mutex gWritersLock;
std::map<int, std::shared_ptr<Writer>> gWriters;
constexpr int kFlagged = 4096;
std::array<std::atomic<bool>, kFlagged> gIsWriter{};

bool SendRecord(int fd, const BYTE* record, size_t n) {
    return SendPacketOf(fd, kRecord, record, n);
}

// Takes the device's reports that have arrived, without waiting.
void TakeReports(int fd, Writer& w) {
    unsigned char buf[16];
    for (;;) {
        long n = ReceivePacket(fd, buf, sizeof buf, nullptr, false);
        if (n <= 0) return;
        if (n == 5 && buf[0] == kDeviceError && w.status == NO_ERROR) w.status = GetLe32(buf + 1);
    }
}

bool FlushData(int fd, Writer& w) {
    if (w.filled == MON_HEADER_SIZE) return true;
    w.record[0] = w.record[1] = w.record[2] = w.record[3] = 0;
    bool ok = SendRecord(fd, w.record.data(), w.filled);
    w.filled = MON_HEADER_SIZE;
    return ok;
}

std::shared_ptr<Writer> WriterOf(HFILE file) {
    std::lock_guard g(gWritersLock);
    auto it = gWriters.find(static_cast<int>(file));
    return it == gWriters.end() ? nullptr : it->second;
}

}  // namespace

// ---- the monitor calls ----

APIRET DosMonOpen(PCSZ device, PHMONITOR monitor) {
    if (device == nullptr || monitor == nullptr) return ERROR_MON_INVALID_PARMS;
    const int port = PrinterPortNumber(device);
    if (port == 0) return ERROR_MON_INVALID_DEVICE;
    auto m = std::make_shared<Monitor>();
    if (APIRET rc = ConnectPort(port, kRoleMonitor, &m->conn); rc != NO_ERROR) return rc;
    std::lock_guard g(gMonitorsLock);
    HMONITOR h = gNextMonitor;
    while (h == 0 || gMonitors.count(h) != 0) ++h;
    gNextMonitor = static_cast<HMONITOR>(h + 1);
    gMonitors[h] = std::move(m);
    *monitor = h;
    return NO_ERROR;
}

APIRET DosMonReg(HMONITOR monitor, PBYTE inBuffer, PBYTE outBuffer, USHORT position, USHORT index) {
    std::shared_ptr<Monitor> m;
    {
        std::lock_guard g(gMonitorsLock);
        auto it = gMonitors.find(monitor);
        if (it == gMonitors.end()) return ERROR_MON_INVALID_HANDLE;
        m = it->second;
    }
    if (inBuffer == nullptr || outBuffer == nullptr || inBuffer == outBuffer ||
        position > MONITOR_END || m->registered || MonitorByBuffer(inBuffer, true) ||
        MonitorByBuffer(outBuffer, false))
        return ERROR_MON_INVALID_PARMS;  // each registration has buffers of its own
    if (LengthWord(inBuffer) < MON_BUFFER_MIN || LengthWord(outBuffer) < MON_BUFFER_MIN)
        return ERROR_MON_BUFFER_TOO_SMALL;
    std::string body;
    PutLe16(&body, position);
    PutLe16(&body, index);
    APIRET status = 0;
    if (!SendPacketOf(m->conn.get(), kRegister, body.data(), body.size()) ||
        !ReadAnswer(m->conn.get(), &status))
        return ERROR_BROKEN_PIPE;
    if (status != NO_ERROR) return status;
    std::lock_guard g(gMonitorsLock);
    m->in = inBuffer;
    m->out = outBuffer;
    m->registered = true;
    return NO_ERROR;
}

APIRET DosMonRead(PBYTE inBuffer, USHORT wait, PBYTE record, PUSHORT length) {
    if (inBuffer == nullptr || record == nullptr || length == nullptr)
        return ERROR_MON_INVALID_PARMS;
    // Room for a header and a byte, and for a title record's first bytes.
    if (*length < MON_TITLE_OFFSET + 2) return ERROR_MON_INVALID_PARMS;
    std::shared_ptr<Monitor> m = MonitorByBuffer(inBuffer, true);
    if (!m) return ERROR_MON_INVALID_HANDLE;
    std::lock_guard g(m->readLock);
    while (m->length == 0) {
        if (m->closed) return ERROR_MON_INVALID_HANDLE;
        if (!m->asked) {
            if (!SendPacketOf(m->conn.get(), kNext, nullptr, 0))
                return m->closed ? ERROR_MON_INVALID_HANDLE : ERROR_BROKEN_PIPE;
            m->asked = true;
        }
        long n = ReceivePacket(m->conn.get(), m->packet.data(), m->packet.size(), nullptr,
                               wait == DCWW_WAIT);
        if (n == -EAGAIN) return ERROR_MON_BUFFER_EMPTY;
        if (n <= 0) return m->closed ? ERROR_MON_INVALID_HANDLE : ERROR_BROKEN_PIPE;
        if (m->packet[0] != kRecord || static_cast<size_t>(n) <= MON_HEADER_SIZE)
            return ERROR_BROKEN_PIPE;  // the service broke the protocol
        m->asked = false;
        m->length = static_cast<size_t>(n) - 1;
    }
    *length = NextPiece(*m, record, *length);
    return NO_ERROR;
}

APIRET DosMonWrite(PBYTE outBuffer, const BYTE* record, USHORT length) {
    if (outBuffer == nullptr || record == nullptr || length < MON_HEADER_SIZE)
        return ERROR_MON_INVALID_PARMS;
    std::shared_ptr<Monitor> m = MonitorByBuffer(outBuffer, false);
    if (!m) return ERROR_MON_INVALID_HANDLE;
    if (length > LengthWord(outBuffer) - MON_BUFFER_OVERHEAD) return ERROR_MON_DATA_TOO_LARGE;
    std::lock_guard g(m->writeLock);
    if (m->closed) return ERROR_MON_INVALID_HANDLE;
    return SendRecord(m->conn.get(), record, length) ? NO_ERROR : ERROR_BROKEN_PIPE;
}

APIRET DosMonClose(HMONITOR monitor) {
    std::shared_ptr<Monitor> m;
    {
        std::lock_guard g(gMonitorsLock);
        auto it = gMonitors.find(monitor);
        if (it == gMonitors.end()) return ERROR_MON_INVALID_HANDLE;
        m = std::move(it->second);
        gMonitors.erase(it);
    }
    m->closed = true;
    shutdown(m->conn.get(), SHUT_RDWR);  // wakes a reader; the socket closes with the last user
    return NO_ERROR;
}

// ---- the writer calls, reached through DosOpen, DosWrite and DosClose ----

APIRET PrinterPortOpen(int port, PHFILE file) {
    Fd conn;
    if (APIRET rc = ConnectPort(port, kRoleWriter, &conn); rc != NO_ERROR) return rc;
    const BYTE open[MON_HEADER_SIZE] = {MONFLAG_OPEN, 0, 0, 0};
    if (!SendRecord(conn.get(), open, sizeof open)) return ERROR_OPEN_FAILED;
    const int fd = conn.release();
    std::lock_guard g(gWritersLock);
    gWriters[fd] = std::make_shared<Writer>();
    if (fd < kFlagged) gIsWriter[static_cast<size_t>(fd)] = true;
    *file = static_cast<HFILE>(fd);
    return NO_ERROR;
}

bool PrinterPortIsHandle(HFILE file) {
    if (file < static_cast<HFILE>(kFlagged)) return gIsWriter[file].load(std::memory_order_relaxed);
    return WriterOf(file) != nullptr;
}

APIRET PrinterPortWrite(HFILE file, const void* buffer, ULONG cb, PULONG actual) {
    std::shared_ptr<Writer> w = WriterOf(file);
    if (!w) return ERROR_INVALID_HANDLE;
    std::lock_guard g(w->lock);
    const int fd = static_cast<int>(file);
    TakeReports(fd, *w);
    if (w->status != NO_ERROR) return w->status;
    const BYTE* p = static_cast<const BYTE*>(buffer);
    ULONG done = 0;
    while (done < cb) {
        size_t n = std::min<size_t>(cb - done, MON_RECORD_MAX - w->filled);
        std::memcpy(w->record.data() + w->filled, p + done, n);
        w->filled += n;
        done += static_cast<ULONG>(n);
        if (w->filled == MON_RECORD_MAX && !FlushData(fd, *w)) return ERROR_BROKEN_PIPE;
    }
    *actual = done;
    return NO_ERROR;
}

APIRET PortSetJobTitle(HFILE file, PCSZ title) {
    if (title == nullptr) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Writer> w = WriterOf(file);
    if (!w) return ERROR_INVALID_HANDLE;
    std::lock_guard g(w->lock);
    const int fd = static_cast<int>(file);
    if (!FlushData(fd, *w)) return ERROR_BROKEN_PIPE;
    BYTE rec[MON_RECORD_MAX] = {0, 1, 0, 0, 0, 0};
    const size_t n = strnlen(title, MON_RECORD_MAX - MON_TITLE_OFFSET - 1);
    std::memcpy(rec + MON_TITLE_OFFSET, title, n);
    rec[MON_TITLE_OFFSET + n] = 0;
    return SendRecord(fd, rec, MON_TITLE_OFFSET + n + 1) ? NO_ERROR : ERROR_BROKEN_PIPE;
}

APIRET PrinterPortClose(HFILE file) {
    std::shared_ptr<Writer> w;
    {
        std::lock_guard g(gWritersLock);
        auto it = gWriters.find(static_cast<int>(file));
        if (it == gWriters.end()) return ERROR_INVALID_HANDLE;
        w = std::move(it->second);
        gWriters.erase(it);
        if (file < static_cast<HFILE>(kFlagged)) gIsWriter[file] = false;
    }
    std::lock_guard g(w->lock);
    Fd conn(static_cast<int>(file));
    const BYTE close[MON_HEADER_SIZE] = {MONFLAG_CLOSE, 0, 0, 0};
    if (!FlushData(conn.get(), *w) || !SendRecord(conn.get(), close, sizeof close))
        return ERROR_BROKEN_PIPE;
    // The job is done when its close record has reached the device.
    unsigned char buf[16];
    for (;;) {
        long n = ReceivePacket(conn.get(), buf, sizeof buf, nullptr, true);
        if (n <= 0) return ERROR_BROKEN_PIPE;
        if (n != 5) continue;
        const APIRET status = GetLe32(buf + 1);
        if (buf[0] == kDeviceError && w->status == NO_ERROR) w->status = status;
        if (buf[0] == kDone) return w->status != NO_ERROR ? w->status : status;
    }
}
