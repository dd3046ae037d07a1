// Our own Xmodem on standard input and output, the other end of an exec:
// line for tests: xmodem_peer send|receive FILE [SCALE [1k]]. The last status
// record goes to standard error ("Z bytes", or "C code text"); the exit code
// is 0 on success.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/transfer/xmodem.h"

namespace {

class FdLine : public twy::XmodemLine {
  public:
    Read read(ULONG timeoutMs, std::uint8_t* chars, std::size_t& n) override {
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return Read::Timeout;
        const ssize_t got = ::read(0, chars, 8);
        if (got <= 0) return Read::Cancelled;  // the line has gone
        n = static_cast<std::size_t>(got);
        return Read::Data;
    }
    void send(const std::uint8_t* chars, std::size_t n) override {
        while (n > 0) {
            const ssize_t put = ::write(1, chars, n);
            if (put <= 0) return;
            chars += put;
            n -= static_cast<std::size_t>(put);
        }
    }
    void status(char kind, std::uint32_t bytes, std::uint16_t code,
                const std::string& text) override {
        last = std::string(1, kind) + " " +
               (kind == 'Z' ? std::to_string(bytes) : std::to_string(code) + " " + text);
        ok = kind == 'Z';
    }
    std::string last = "none";
    bool ok = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: xmodem_peer send|receive FILE [SCALE [1k]]\n", stderr);
        return 2;
    }
    const bool send = !std::strcmp(argv[1], "send");
    const ULONG scale = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    const bool oneK = argc > 4 && !std::strcmp(argv[4], "1k");
    twy::PcFile file;
    if ((send ? file.openForReading(argv[2]) : file.create(argv[2])) != 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    FdLine line;
    const twy::XmodemTimings t = twy::XmodemTimings{}.scaled(scale ? scale : 1);
    if (send)
        twy::XmodemSend(line, file, oneK, t);
    else
        twy::XmodemReceive(line, file, t);
    std::fprintf(stderr, "%s\n", line.last.c_str());
    return line.ok ? 0 : 1;
}
