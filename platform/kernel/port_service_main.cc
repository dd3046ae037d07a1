// tessaro-portsvc LPTn: the service of a printer port, started by the first
// program that uses the port (see printer_ports.h). The first process returns
// once the service holds the port's name (exit 0), or found another service
// holding it (exit 0), or could not take it (exit 1); the service itself runs
// on in a session of its own until the port is idle.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/port_protocol.h"
#include "platform/kernel/port_service.h"

using namespace tessaro::kernel;

namespace {

constexpr const char* kUsage =
    "usage: tessaro-portsvc LPTn\n"
    "The service of printer port LPT1, LPT2 or LPT3: it carries the jobs that\n"
    "programs write to the port through the port's device monitors to its device.\n"
    "Programs start it when they first use the port; it ends when the port is idle.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

void ToDevNull() {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("tessaro-portsvc 1.0");
        return 0;
    }
    const int port = argc == 2 ? port::PrinterPortNumber(argv[1]) : 0;
    if (port == 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Nothing of the starter's stays open in the service.
    syscall(SYS_close_range, 3u, ~0u, 0u);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child > 0) {
        close(ready[1]);
        char answer = 0;
        while (read(ready[0], &answer, 1) < 0 && errno == EINTR) {
        }
        return answer == 'r' ? 0 : 1;
    }
    close(ready[0]);
    setsid();
    if (chdir("/") != 0) return 1;
    ToDevNull();
    Fd listener;
    const APIRET rc = BindName(Kind::Port, port::PrinterPortName(port), &listener);
    const char answer = rc == NO_ERROR || rc == ERROR_DUPLICATE_NAME ? 'r' : 'f';
    while (write(ready[1], &answer, 1) < 0 && errno == EINTR) {
    }
    close(ready[1]);
    if (rc != NO_ERROR) return 0;
    return port::RunPortService(port, std::move(listener));
}
