// A child process for the printer-port tests: one role per run, reports as
// lines on standard output.
//
//   write PORT TITLE TEXT COUNT  one job of COUNT times TEXT; "rc OPEN WRITE CLOSE"
//   hold-write PORT              a job that sends a record, "ready", then waits
//   monitor PORT POSITION TAG    passes every record on, TAG before each data
//                                record's data; "ready" once registered
//   monitor-hold PORT            passes records on up to the first data record,
//                                which it keeps ("holding"), then waits
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/printer_ports.h"

namespace {

void Say(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

APIRET OpenPort(const char* port, HFILE* h) {
    ULONG action = 0;
    return DosOpen(port, h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
}

int Write(const char* port, const char* title, const char* text, int count) {
    HFILE h = 0;
    APIRET open = OpenPort(port, &h);
    APIRET write = NO_ERROR, close = NO_ERROR;
    if (open == NO_ERROR) {
        PortSetJobTitle(h, title);
        for (int i = 0; i < count && write == NO_ERROR; ++i) {
            ULONG n = 0;
            write = DosWrite(h, text, static_cast<ULONG>(std::strlen(text)), &n);
        }
        close = DosClose(h);
    }
    Say("rc " + std::to_string(open) + " " + std::to_string(write) + " " + std::to_string(close));
    return 0;
}

int HoldWrite(const char* port) {
    HFILE h = 0;
    if (OpenPort(port, &h) != NO_ERROR) return 1;
    PortSetJobTitle(h, "held");
    std::string data(MON_RECORD_MAX, 'h');  // fills one record, which goes out
    ULONG n = 0;
    DosWrite(h, data.data(), static_cast<ULONG>(data.size()), &n);
    Say("ready");
    for (;;) pause();
}

int Monitor(const char* port, USHORT position, const std::string& tag, bool hold) {
    HMONITOR mon = 0;
    if (APIRET rc = DosMonOpen(port, &mon); rc != NO_ERROR)
        return Say("open " + std::to_string(rc)), 1;
    static BYTE in[3270], out[3270];
    in[0] = out[0] = 3270 & 0xFF;
    in[1] = out[1] = 3270 >> 8;
    if (APIRET rc = DosMonReg(mon, in, out, position, 1); rc != NO_ERROR)
        return Say("reg " + std::to_string(rc)), 1;
    Say("ready");
    for (;;) {
        BYTE rec[3250];
        USHORT len = sizeof rec;
        if (DosMonRead(in, 0, rec, &len) != NO_ERROR) return 0;
        const bool data = rec[1] == 0 && len > MON_HEADER_SIZE;
        if (hold && data) {
            Say("holding");
            for (;;) pause();
        }
        if (data && !tag.empty()) {
            BYTE tagged[3250 + 16];
            std::memcpy(tagged, rec, MON_HEADER_SIZE);
            std::memcpy(tagged + MON_HEADER_SIZE, tag.data(), tag.size());
            std::memcpy(tagged + MON_HEADER_SIZE + tag.size(), rec + MON_HEADER_SIZE,
                        len - MON_HEADER_SIZE);
            DosMonWrite(out, tagged, static_cast<USHORT>(len + tag.size()));
        } else {
            DosMonWrite(out, rec, len);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string cmd = argv[1];
    if (cmd == "write" && argc == 6) return Write(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (cmd == "hold-write") return HoldWrite(argv[2]);
    if (cmd == "monitor" && argc == 5)
        return Monitor(argv[2], static_cast<USHORT>(std::atoi(argv[3])), argv[4], false);
    if (cmd == "monitor-hold") return Monitor(argv[2], MONITOR_END, "", true);
    return 2;
}
