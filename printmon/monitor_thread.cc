// The monitor thread (see monitor_thread.h).
#include "printmon/monitor_thread.h"

#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/tones.h"

namespace quill {

namespace {

// The buffers registered with the monitor are 20 bytes longer than kRecordMax, the longest record
// read into or written through them.
constexpr USHORT kBufferLength = 3270;

}  // namespace

// Picks the text by which call failed, since the same status can need different words:
// ERROR_MON_INVALID_PARMS reads "Open failed" or "Reg failed". A status without its own case is
// shown as a number.
std::string MonitorFailureText(bool registration, APIRET status, const std::string& device) {
    if (!registration) {
        switch (status) {
            case ERROR_OPEN_FAILED:
                return "\n Monitor Open failed- " + device;
            case ERROR_MON_INVALID_PARMS:
                return "\n Monitor Open failed- Invalid Parms.";
            case ERROR_MON_INVALID_DEVICE:
                return "\n Monitor Open failed- Invalid Device " + device;
            default:
                return "\n DosMonOpen error " + std::to_string(status);
        }
    }
    switch (status) {
        case ERROR_NOT_ENOUGH_MEMORY:
            return "\n Insufficient memory for monitor";
        case ERROR_MONITORS_NOT_SUPPORTED:
            return "\n Monitors not supported on " + device;
        case ERROR_MON_INVALID_PARMS:
            return "\n Monitor Reg failed- Invalid Parms.";
        case ERROR_MON_INVALID_HANDLE:
            return "\n Monitor Reg failed- (open failed).";
        case ERROR_MON_BUFFER_TOO_SMALL:
            return "\n Monitor Reg failed- Buffer too small.";
        default:
            return "\n DosMonReg error " + std::to_string(status);
    }
}

APIRET PortOutput::WriteRecord(const BYTE* record, USHORT length) {
    // RunMonitor must have set out to its registered buffer before the first record is handled.
    return DosMonWrite(out, record, length);
}

void RunMonitor(MonitorContext& ctx, PortOutput& output, MonitorJob& job) {
    BYTE in[kBufferLength], out[kBufferLength];  // the thread's own for its life
    HMONITOR mon = 0;
    APIRET rc = DosMonOpen(ctx.device.c_str(), &mon);
    if (rc != NO_ERROR) {
        ctx.openFailed = true;
        // The two failures differ in pitch: 220 Hz for the open, 440 Hz for the registration, a
        // second each.
        DosBeep(220, 1000);
        std::fputs(MonitorFailureText(false, rc, ctx.device).c_str(), stderr);
    }
    // The first two bytes of each buffer carry its length, low byte first, and must be set before
    // DosMonReg: 3270 is 0x0CC6, so 0xC6 then 0x0C.
    in[0] = out[0] = kBufferLength & 0xFF;
    in[1] = out[1] = kBufferLength >> 8;
    output.out = out;
    APIRET status = DosMonReg(mon, in, out, MONITOR_END, 1);
    if (status != NO_ERROR) {
        ctx.openFailed = true;
        DosBeep(440, 1000);
        std::fputs(MonitorFailureText(true, status, ctx.device).c_str(), stderr);
    }
    while (status == NO_ERROR) {
        BYTE record[kRecordMax];
        // DosMonRead takes the room offered in length and returns the record's size there, so it
        // is set again each round.
        USHORT length = kRecordMax;
        status = DosMonRead(in, DCWW_WAIT, record, &length);
        if (status != NO_ERROR) break;
        status = job.Handle(record, length);
    }
    // Holds whatever ended the run: a registration or read error, or a nonzero result of Handle
    // such as kStopAfterRecord.
    ctx.lastStatus = status;
    DosMonClose(mon);
    job.CloseCapture();
}

}  // namespace quill
