// lptcopy FILE LPTn: copies a file to a printer port as one print job: a job
// open record, a title record with the file name, data records of at most
// MON_RECORD_MAX bytes and a job close record, through the port's monitors to
// its device. Returns once the job has reached the device.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/standard_options.h"
#include "printmon/host_path.h"

namespace {

constexpr const char* kUsage =
    "usage: lptcopy FILE LPTn\n"
    "Copies FILE to the printer port LPT1, LPT2 or LPT3 as one print job titled\n"
    "with the file name. FILE is a host path (relative to the working directory)\n"
    "or a drive path such as C:\\DOCS\\NOTE.TXT.\n"
    "The job passes the port's device monitors (a running quillmon, for example)\n"
    "and reaches the device the system profile's \"Ports\" application names for\n"
    "the port. lptcopy returns when the job has reached the device.\n"
    "Exit code: 0 when the job was delivered, 1 on an error, 2 for a bad call.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

int Fail(const std::string& what, APIRET rc) {
    std::fprintf(stderr, "lptcopy: %s (status %u)\n", what.c_str(), static_cast<unsigned>(rc));
    return 1;
}

// "LPT1".."LPT3" in any case, with or without a colon; empty otherwise.
std::string PortName(std::string arg) {
    if (!arg.empty() && arg.back() == ':') arg.pop_back();
    if (arg.size() != 4 || (arg[0] | 0x20) != 'l' || (arg[1] | 0x20) != 'p' ||
        (arg[2] | 0x20) != 't' || arg[3] < '1' || arg[3] > '3')
        return {};
    return std::string("LPT") + arg[3];
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "lptcopy", kUsage); rc >= 0)
        return rc;
    const std::string port = argc == 3 ? PortName(argv[2]) : std::string();
    if (port.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* name = argv[1];
    const std::string path = quill::CommandLinePath(name);
    HFILE in = 0, out = 0;
    ULONG action = 0;
    if (APIRET rc =
            DosOpen(path.c_str(), &in, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
        rc != NO_ERROR)
        return Fail(std::string("cannot open ") + name, rc);
    if (APIRET rc = DosOpen(port.c_str(), &out, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
        rc != NO_ERROR) {
        DosClose(in);
        return Fail("cannot open the port " + port, rc);
    }
    APIRET rc = PortSetJobTitle(out, name);
    static char buffer[MON_RECORD_MAX - MON_HEADER_SIZE];  // one record per write
    while (rc == NO_ERROR) {
        ULONG got = 0, put = 0;
        if (APIRET r = DosRead(in, buffer, sizeof buffer, &got); r != NO_ERROR) {
            DosClose(in);
            DosClose(out);
            return Fail(std::string("cannot read ") + name, r);
        }
        if (got == 0) break;
        rc = DosWrite(out, buffer, got, &put);
    }
    DosClose(in);
    const APIRET closed = DosClose(out);
    if (rc == NO_ERROR) rc = closed;
    if (rc == ERROR_OPEN_FAILED) return Fail("the device of " + port + " cannot be opened", rc);
    if (rc == ERROR_BROKEN_PIPE) return Fail("the service of " + port + " ended", rc);
    if (rc != NO_ERROR) return Fail("the device of " + port + " failed", rc);
    return 0;
}
