// Xmodem 1K-CRC throughput: a session of the terminal sending to and
// receiving from lrzsz through an exec: port, against lrzsz sending to lrzsz
// over a socket pair, in the same run. bench_xmodem [MB] [ROUNDS] [send|receive]
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "terminal/session/line_out.h"
#include "terminal/transfer/xmodem_transfer.h"

using namespace twy;
using Clock = std::chrono::steady_clock;

namespace {

// Scratch directory of the run, set in main before the first use. It goes unquoted into shell
// commands, so it must hold no spaces or shell characters; the mkdtemp template keeps to that.
std::string gDir;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Makes fd both input and output of the command. The shell execs the command, so the returned pid
// is that of the transfer program itself and waiting for it waits for the transfer.
pid_t Spawn(const std::string& command, int fd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::execl("/bin/sh", "sh", "-c",
                ("cd " + gDir + " && exec " + command + " 2>/dev/null").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// sx -b -k to rx -b -c over a socket pair.
double LrzszPair() {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::filesystem::remove(gDir + "/pair.bin");
    const auto t = Clock::now();
    const pid_t s = Spawn("sx -b -k data.bin", sv[0]);
    const pid_t r = Spawn("rx -b -c pair.bin", sv[1]);
    ::close(sv[0]);
    ::close(sv[1]);
    // Both ends are awaited, so the time runs until the later of the two has exited.
    int status = 0;
    ::waitpid(s, &status, 0);
    ::waitpid(r, &status, 0);
    return Since(t);
}

// Holds one session for all rounds; each run opens its own queues and connects the port to a new
// lrzsz process. The service is installed into the setup before startThreads takes that setup
// over.
class Bench {
  public:
    Bench() {
        session_ = Session::Claim(0);
        SessionSetup setup;
        service_.install(setup, *session_);
        session_->startThreads(std::move(setup));
        session_->port().dtrOffMs = 10;
        DosGetShrSeg(session_->names().segment.c_str(), &sel_);
        pool_ = Pool(sel_);
    }
    ~Bench() {
        // The session goes first, while the shared segment is still held; the segment is released
        // only after it.
        session_.reset();
        DosFreeSeg(sel_);
    }
    // Our session as the sender (to rx) or the receiver (from sx).
    double run(char command) {
        HQUEUE status = 0, requests = 0;
        PID owner = 0;
        // The status queue exists before the request is written, so the session has somewhere to
        // report from the start. The request queue is only opened here, under the name the session
        // gives.
        DosCreateQueue(&status, QUE_FIFO | QUE_CONVERT_ADDRESS, session_->names().status.c_str());
        DosOpenQueue(&owner, &requests, session_->names().request.c_str());
        TransferRequest r;
        r.command = command;
        r.protocol = 'X';
        r.options = "1K";
        r.pcPath = gDir + (command == 'S' ? "/data.bin" : "/ours.bin");
        std::filesystem::remove(gDir + "/theirs.bin");
        // The receiver starts once the transfer listens; the sender waits for it.
        auto t = Clock::now();
        // The comma keeps both steps under the if. When receiving, the clock restarts after the
        // connect; when sending, it restarts after the 50 ms pause but before the connect, so the
        // pause is left out and the connect counts.
        if (command == 'R') connect("sx -b -k data.bin"), t = Clock::now();
        std::uint8_t* block = pool_.allocWaiting(static_cast<USHORT>(r.blockSize()), 10);
        WriteTransferRequest(block, r);
        DosWriteQueue(requests, 0, static_cast<ULONG>(r.blockSize()), block, 0);
        if (command == 'S') DosSleep(50), t = Clock::now(), connect("rx -b -c theirs.bin");
        // Stays -1 if the transfer reports 'C' or the queue read fails.
        double seconds = -1;
        for (;;) {
            REQUESTDATA req{};
            ULONG cb = 0;
            PVOID data = nullptr;
            BYTE prio = 0;
            if (DosReadQueue(status, &req, &cb, &data, 0, DCWW_WAIT, &prio, 0) != NO_ERROR) break;
            const TransferStatus s = ReadTransferStatus(static_cast<std::uint8_t*>(data));
            // Each status block goes back to the pool after it has been decoded, including those
            // of kinds that merely let the loop go on.
            pool_.free(data, kTransferStatusSize);
            if (s.kind == 'Z') seconds = Since(t);
            if (s.kind == 'C') std::fprintf(stderr, "failed: %s\n", s.text.c_str());
            if (s.kind == 'Z' || s.kind == 'C') break;
        }
        DosCloseQueue(requests);
        DosCloseQueue(status);
        return seconds;
    }

  private:
    void connect(const std::string& command) {
        // The command is stored as the COM1 entry before the open element is queued, so it is in
        // place when the session acts on that element.
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1",
                              ("exec:cd " + gDir + " && exec " + command + " 2>/dev/null").c_str());
        PortSettings s;
        s.speed = 19200;
        s.dataBits = 8;
        s.parity = 0;
        s.readerPause = 0;
        WriteElement(session_->pool(), session_->lineOut(), OpenPortElement(s), 20);
    }
    XmodemService service_;
    std::unique_ptr<Session> session_;
    SEL sel_ = 0;
    Pool pool_;
};

// Both methods dereference the result of the search, so v must hold at least one value.
struct Figures {
    std::vector<double> v;
    double best() const { return *std::min_element(v.begin(), v.end()); }
    double worst() const { return *std::max_element(v.begin(), v.end()); }
};

}  // namespace

int main(int argc, char** argv) {
    const double mb = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string only = argc > 3 ? argv[3] : "";  // "send" or "receive" alone
    char tmpl[] = "/tmp/bench_xmodem-XXXXXX";
    gDir = ::mkdtemp(tmpl);
    ::setenv("TESSARO_RUNTIME_DIR", (gDir + "/run").c_str(), 1);
    ::setenv("TESSARO_USER_PROFILE", (gDir + "/user.ini").c_str(), 1);
    ::setenv("TESSARO_SYSTEM_PROFILE", (gDir + "/system.ini").c_str(), 1);
    std::filesystem::create_directory(gDir + "/run");
    std::filesystem::permissions(gDir + "/run", std::filesystem::perms::owner_all);
    std::string data(static_cast<std::size_t>(mb * 1048576), '\0');
    // The fixed seed gives the same bytes in each run, which keeps runs comparable.
    std::mt19937 gen(1);
    for (char& c : data) c = static_cast<char>(gen());
    std::ofstream(gDir + "/data.bin", std::ios::binary) << data;

    Figures pair, send, receive;
    {
        // The inner scope ends the session before the directory it works in is removed.
        Bench bench;
        for (int i = 0; i < rounds; ++i) {
            pair.v.push_back(LrzszPair());
            // A direction left out gets 1 per round, which is never printed.
            send.v.push_back(only != "receive" ? bench.run('S') : 1);
            receive.v.push_back(only != "send" ? bench.run('R') : 1);
        }
    }
    std::printf("Xmodem 1K-CRC, %.1f MB, best (worst) of %d rounds\n", mb, rounds);
    std::printf("  lrzsz sx -> lrzsz rx (socket pair)  %6.2f s (%.2f)\n", pair.best(),
                pair.worst());
    // The ratio is the lrzsz time over ours: 2 s against 4 s prints 0.50, and above 1 the session
    // is faster.
    if (only != "receive")
        std::printf("  session -> lrzsz rx (exec: port)    %6.2f s (%.2f)  ratio %.2f\n",
                    send.best(), send.worst(), pair.best() / send.best());
    if (only != "send")
        std::printf("  lrzsz sx -> session (exec: port)    %6.2f s (%.2f)  ratio %.2f\n",
                    receive.best(), receive.worst(), pair.best() / receive.best());
    std::filesystem::remove_all(gDir);
    return 0;
}
