/*
 * Runs the serial port on two threads. The control thread, run(), takes line elements from the
 * line-out queue, writes their characters to the port and carries out open, close, hang-up and
 * mode changes. The reader thread, readLoop(), waits until the port is open and passes what it
 * reads to the line-in queue in blocks from the pool. They share port_, changed under the
 * exclusive portLock_ and read from under the shared one, and open_, whose changes are made under
 * waitLock_. start() comes before join(), which waits for the control thread, and that thread
 * waits for the reader.
 */
#include "terminal/serial/port_control.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"
#include "terminal/session/line_out.h"
#include "terminal/session/threads.h"

namespace twy {
namespace {

constexpr USHORT kReadTimeout = 6;          // 0.07 s
constexpr BYTE kHandshake = 0x01;           // DTR on
constexpr BYTE kFlow = 0x43;                // XON/XOFF both ways, RTS on
constexpr BYTE kBinaryFlow = 0x40;          // RTS on, no XON/XOFF
constexpr BYTE kTimeouts = 0x04;            // wait for something
constexpr std::size_t kGatherLimit = 2048;  // characters of one write kept back at most

}  // namespace

PortControl::PortControl(Pool& pool, PortNames names, std::function<void(APIRET)> openFailed)
    : pool_(pool), names_(std::move(names)), openFailed_(std::move(openFailed)) {}

void PortControl::start() {
    controlTid_ = StartThread(8192, [this] { run(); });
    // A thread id of 0 means that no thread was started, and join() then returns without waiting.
    if (!controlTid_) failed_ = true;
}

void PortControl::join() {
    if (controlTid_) DosWaitThread(&controlTid_, DCWW_WAIT);
    controlTid_ = 0;
}

void PortControl::run() {
    HSEM commIn = 0;
    DosCreateSem(CSEM_PRIVATE, &commIn, names_.commIn.c_str());
    HQUEUE hq = 0;
    if (DosCreateQueue(&hq, QUE_FIFO | QUE_CONVERT_ADDRESS, names_.lineOut.c_str()) != NO_ERROR) {
        failed_ = true;
        return;
    }
    readerTid_ = StartThread(8192, [this] { readLoop(); });
    const PID self = DosQueryProcessId();
    // The send elements of one write (SendChars) go to the port in one piece.
    std::string pending;
    for (;;) {
        REQUESTDATA req{};
        const std::uint8_t* block = nullptr;
        if (!ReadQueueElement(hq, req, block)) break;
        // A missing block, or one with fewer bytes after it than an element needs, is neither read
        // nor freed.
        if (!block || pool_.bytesAfter(block) < kLineElementSize) continue;
        const LineElement e = ReadLineElement(block);
        pool_.free(block, kLineElementSize);  // freed whatever its type and outcome
        if (e.type == LINE_SEND) {
            pending.append(reinterpret_cast<const char*>(e.payload), e.chars());
            // Elements marked as having more to follow are held back until 2048 characters have
            // gathered; then they are written even though more will come.
            if (e.more && pending.size() < kGatherLimit) continue;
        }
        // Held characters go out before any other element is carried out, so text queued ahead of
        // a hang-up is sent before DTR drops.
        writePort(pending);
        // A stop element ends the loop only when it comes from this process; from another process
        // it reaches execute(), which ignores it.
        if (e.type == LINE_STOP && req.pid == self) break;
        if (e.type != LINE_SEND) execute(e);
    }
    if (open_) closePort();
    stopping_ = true;
    openChanged_.notify_all();
    if (readerTid_) DosWaitThread(&readerTid_, DCWW_WAIT);
    DosCloseQueue(hq);
    if (commIn) DosCloseSem(commIn);
}

void PortControl::execute(const LineElement& e) {
    switch (e.type) {
        case LINE_OPEN_PORT:
            openPort(ReadPortSettings(e));
            break;
        case LINE_SEND: {
            std::string chars(reinterpret_cast<const char*>(e.payload), e.chars());
            writePort(chars);
            break;
        }
        case LINE_CLOSE_PORT:
            if (open_) closePort();
            break;
        case LINE_HANG_UP:
            if (open_) {
                // Clearing the handshake byte drops DTR while the port stays open. After dtrOffMs
                // the fields are set as in openPort(), which raises DTR again.
                dcb_.fbCtlHndShake = 0;
                writeDcb();
                DosSleep(dtrOffMs);
                dcb_.usReadTimeout = kReadTimeout;
                dcb_.fbCtlHndShake = kHandshake;
                dcb_.fbFlowReplace = kFlow;
                dcb_.fbTimeout = kTimeouts;
                writeDcb();
            }
            break;
        case LINE_TEXT_MODE:
            if (open_) {
                dcb_.fbFlowReplace = kFlow;
                writeDcb();
                // Brings back the line settings that openPort() kept.
                setLine(lineData_, lineParity_, lineStop_);
            }
            break;
        case LINE_BINARY_MODE:
            if (open_) {
                dcb_.fbFlowReplace = kBinaryFlow;
                writeDcb();
                // Passed directly, without changing lineData_, lineParity_ and lineStop_, so that
                // text mode can restore them.
                setLine(8, 0, 0);
            }
            break;
        default:
            break;
    }
}

// Empties the string even when no port is open or the write fails, so characters meant for a
// closed port are dropped and do not turn up on the next one.
void PortControl::writePort(std::string& chars) {
    if (open_ && !chars.empty()) {
        ULONG wrote = 0;
        DosWrite(port_, chars.data(), static_cast<ULONG>(chars.size()), &wrote);
    }
    chars.clear();
}

void PortControl::openPort(const PortSettings& s) {
    if (open_) closePort();  // a second open element replaces the first port
    char name[] = "COMx";
    // The digit replaces the "x": '2' gives "COM2".
    name[3] = s.portDigit;
    HFILE h = 0;
    ULONG action = 0;
    const APIRET rc = DosOpen(
        name, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rc != NO_ERROR) {
        // Called on the control thread. No port is open at this point, as an earlier one has been
        // closed above.
        if (openFailed_) openFailed_(rc);
        return;
    }
    readerPause_ = s.readerPause;
    ULONG used = 0;
    USHORT bps = s.speed;
    DosDevIOCtl(h, IOCTL_ASYNC, ASYNC_SETBAUDRATE, &bps, sizeof bps, &used, nullptr, 0, nullptr);
    {
        // port_ must be set before setLine() and writeDcb(), which send their requests to it.
        std::unique_lock g(portLock_);
        port_ = h;
    }
    lineData_ = s.dataBits;
    lineParity_ = s.parity;
    lineStop_ = s.stopBits;
    setLine(lineData_, lineParity_, lineStop_);
    ULONG got = 0;
    // Read before it is changed, so that the fields not set below go back to the driver with the
    // values it reported.
    DosDevIOCtl(h, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, &dcb_, sizeof dcb_, &got);
    dcb_.usReadTimeout = kReadTimeout;
    dcb_.fbCtlHndShake = kHandshake;
    dcb_.fbFlowReplace = kFlow;
    dcb_.fbTimeout = kTimeouts;
    writeDcb();
    {
        // Set last, so the reader does not read from a port that is still being configured. The
        // lock keeps the change from falling between the reader's check and its wait, where the
        // notification would be missed.
        std::lock_guard g(waitLock_);
        open_ = true;
    }
    openChanged_.notify_all();
}

void PortControl::closePort() {
    dcb_.fbCtlHndShake = 0;  // DTR off
    writeDcb();
    DosSleep(dtrOffMs);
    {
        // open_ goes false first, so that the reader waits instead of taking the shared lock
        // again. The exclusive lock below then waits for a read in progress, and the handle is not
        // closed under it.
        std::lock_guard w(waitLock_);
        open_ = false;
    }
    std::unique_lock g(portLock_);
    DosClose(port_);
    port_ = 0;
}

void PortControl::writeDcb() {
    ULONG used = 0;
    DosDevIOCtl(port_, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb_, sizeof dcb_, &used, nullptr, 0,
                nullptr);
}

void PortControl::setLine(BYTE data, BYTE parity, BYTE stop) {
    BYTE line[3] = {data, parity, stop};
    ULONG used = 0;
    DosDevIOCtl(port_, IOCTL_ASYNC, ASYNC_SETLINECTRL, line, sizeof line, &used, nullptr, 0,
                nullptr);
}

void PortControl::readLoop() {
    std::atomic<bool> never{false};
    HQUEUE lineIn = 0;
    // Tries again until the line-in queue can be opened or the port control stops.
    while (!stopping_ && !(lineIn = WaitForQueue(names_.lineIn, stopping_, 1000))) {
    }
    bool lowered = false;
    while (!stopping_) {
        {
            // Wait until the port is open.
            std::unique_lock w(waitLock_);
            openChanged_.wait(w, [this] { return open_.load() || stopping_.load(); });
        }
        if (stopping_) break;
        std::uint8_t* block = nullptr;
        // The block is taken before the read, so characters leave the port only when there is room
        // to pass them on.
        while (!(block = pool_.alloc(kLineElementSize)) && !stopping_) {
            // A full pool: step down and try again.
            if (!lowered) DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -1, 0);
            lowered = true;
            DosSleep(1);
        }
        if (!block) break;
        char chars[kLineElementChars];
        ULONG got = 0;
        USHORT error = 0;
        {
            std::shared_lock g(portLock_);
            // Checked again under the lock, since the port may have been closed after the wait
            // above ended.
            if (open_) {
                DosRead(port_, chars, sizeof chars, &got);
                ULONG used = 0;
                if (got)
                    DosDevIOCtl(port_, IOCTL_ASYNC, ASYNC_GETCOMMERROR, nullptr, 0, nullptr, &error,
                                sizeof error, &used);
            }
        }
        // The read ended without characters, as it does on a timeout. The block goes back, and the
        // loop looks at stopping_ and open_ again.
        if (got == 0) {
            pool_.free(block, kLineElementSize);
            continue;
        }
        WriteLineElement(block, CharsElement(LINE_RECEIVED, chars, got, error));
        APIRET rc = DosWriteQueue(lineIn, 0, kLineElementSize, block, 0);
        // The queue handle is no longer valid, so the queue is opened again by name and the same
        // block is sent once more.
        if (rc == ERROR_QUE_INVALID_HANDLE) {
            DosCloseQueue(lineIn);
            lineIn = WaitForQueue(names_.lineIn, never, 1000);
            rc = lineIn ? DosWriteQueue(lineIn, 0, kLineElementSize, block, 0) : rc;
        }
        // A block that could not be queued still belongs to this thread and must go back to the
        // pool.
        if (rc != NO_ERROR) pool_.free(block, kLineElementSize);
        // Takes back the single step down made while the pool was full; the flag keeps the two
        // changes paired.
        if (lowered) {
            DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 1, 0);
            lowered = false;
        }
        if (const ULONG pause = readerPause_.load()) DosSleep(pause);
    }
    if (lineIn) DosCloseQueue(lineIn);
}

}  // namespace twy
