// Receive-handler throughput of the ANSI, VT100 and KORDANC emulations against
// libvterm's screen fed the same host stream in the same run (MB/s, ratio).
//
//   bench_emulation [MEGABYTES] [--record DIR] [--stream FILE]
//
// Each stream is a host session of at least MEGABYTES (default 20): full
// screens of text with attribute changes, cursor addressing, erasing and
// scrolling in the emulation's own sequences. --record writes the streams to
// DIR; --stream measures a recorded file instead (every emulation and
// libvterm get its bytes). Bytes go in elements of 8, as the line-in thread
// hands them over, and in 4096-byte blocks; five runs each, best and spread.
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <vterm.h>

#include "terminal/emulation/colour_map.h"
#include "terminal/emulation/emulation.h"
#include "terminal/emulation/vio_screen.h"

namespace {

// A small deterministic generator, so every run sees the same session.
struct Random {
    std::uint32_t state = 12345;
    // A linear congruential step; the low bits of such a generator repeat quickly, so the state is
    // shifted right by 8 before the modulo. The result is 0 to n - 1, and n must not be 0.
    std::uint32_t next(std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

const char* const kWords[] = {"record", "FILE",   "update", "01/05/26", "balance", "ACCOUNT",
                              "total",  "123.45", "status", "OK",       "ledger",  "ENTER"};

// Appends whole words until the text is long enough, then cuts it to exactly length characters, so
// the last word may be broken off.
std::string words(Random& r, std::size_t length) {
    std::string s;
    while (s.size() < length) {
        // The 12 is the number of entries in kWords and has to follow it when words are added or
        // removed.
        s += kWords[r.next(12)];
        s += ' ';
    }
    s.resize(length);
    return s;
}

// Appends whole screens until size is reached, so the stream overshoots by up to one screen and
// never ends inside a sequence. The generator starts afresh in each call: equal arguments give
// equal bytes.
std::string ansiStream(std::size_t size, bool vt100) {
    Random r;
    std::string s;
    while (s.size() < size) {
        s += "\x1b[2J\x1b[H";
        for (int row = 1; row <= 24; ++row) {
            // Rows and columns count from 1 here. The start column is at most 20 and the text at
            // most 59 characters, so it ends by column 78.
            s += "\x1b[" + std::to_string(row) + ";" + std::to_string(1 + r.next(20)) + "H";
            // The VT100 stream switches only between bold and plain; the ANSI stream picks one of
            // eight foreground colours, 30 to 37, with bold.
            s += vt100 ? (r.next(3) == 0 ? "\x1b[1m" : "\x1b[0m")
                       : "\x1b[" + std::to_string(30 + r.next(8)) + ";1m";
            s += words(r, 20 + r.next(40));
            s += "\x1b[0m";
            if (r.next(4) == 0) s += "\x1b[K";
        }
        // The cursor is still on row 24, so on a screen of 24 rows each line end scrolls. The
        // first line continues after that row's text, the others start at the left edge with 30 to
        // 78 characters.
        for (int line = 0; line < 12; ++line) s += words(r, 30 + r.next(49)) + "\r\n";
        s += "\x1b[24;1H" + words(r, 70) + "\x1b[1A\x1b[5C\x1b[2D";
    }
    return s;
}

// Four bytes: escape, kind, row and column. Both positions count from 0 and are raised by 32 to
// keep them out of the control characters: row 23, column 75 become 55 and 107, the characters '7'
// and 'k'.
std::string addr(char kind, int row, int col) {
    return {'\x1b', kind, static_cast<char>(row + 32), static_cast<char>(col + 32)};
}

std::string kordancStream(std::size_t size) {
    Random r;
    std::string s;
    while (s.size() < size) {
        s += "\x1bK";
        for (int row = 0; row < 24; ++row) {
            s += addr('X', row, static_cast<int>(r.next(20)));
            s += "\x1b[2" + std::to_string(r.next(8)) + "m";
            s += words(r, 20 + r.next(40));
            if (r.next(3) == 0) s += "\x1b[3" + std::to_string(r.next(8)) + "m" + words(r, 8);
            if (r.next(4) == 0) s += "\x1bI";
            // The std::string comes first because adding a char to a bare literal would move the
            // pointer instead of appending.
            if (r.next(5) == 0) s += std::string("\x1b]") + static_cast<char>(32 + 10) + "-";
        }
        for (int line = 0; line < 12; ++line) s += words(r, 30 + r.next(49)) + "\r\n";
        s += addr('Y', 23, 75);
    }
    return s;
}

// Drops whatever the emulation sends back and its alarms, so no host side is needed while
// receiving is timed.
struct NullClient : emu::Client {
    void send(const char*, std::size_t) override {}
    void alarm() override {}
};

using Feed = std::function<void(const char*, std::size_t)>;

// Hands the stream over in order; the last piece may be short, so 20 bytes in chunks of 8 go as 8,
// 8 and 4. A chunk of 0 would never finish.
double secondsFor(const std::string& stream, std::size_t chunk, const Feed& feed) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < stream.size(); i += chunk)
        feed(stream.data() + i, std::min(chunk, stream.size() - i));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The start values lie outside any real rate, so the first run replaces both.
struct Figures {
    double best = 0, worst = 1e30;
};

// Calls make before each run and outside the timed part, so every run meets a new terminal and its
// construction costs nothing in the figures. A megabyte is 1,000,000 bytes.
Figures measure(const std::string& stream, std::size_t chunk, const std::function<Feed()>& make,
                int runs) {
    Figures f;
    for (int i = 0; i < runs; ++i) {
        const Feed feed = make();
        const double mbs = stream.size() / 1e6 / secondsFor(stream, chunk, feed);
        f.best = std::max(f.best, mbs);
        f.worst = std::min(f.worst, mbs);
    }
    return f;
}

struct Ours {
    HVPS hvps = 0;
    emu::VioScreen* screen = nullptr;
    NullClient client;
    emu::Shared shared;
    emu::ColourMap colours;
    std::unique_ptr<emu::Emulation> emulation;
    explicit Ours(std::uint16_t type) {
        VioCreatePS(&hvps, emu::kRows, emu::kCols, 0, 1, 0);
        screen = new emu::VioScreen(hvps);
        emulation = emu::MakeEmulation(type, *screen, client, shared, colours);
    }
    ~Ours() {
        // The emulation was given a reference to the screen, and the screen was built on the
        // presentation space, so they go in the reverse order of their creation.
        emulation.reset();
        delete screen;
        VioDestroyPS(hvps);
    }
};

struct Theirs {
    VTerm* vt = vterm_new(emu::kRows, emu::kCols);
    Theirs() {
        vterm_set_utf8(vt, 0);
        // Obtaining the screen attaches libvterm's cell buffer to the parser, so the figures
        // include keeping the screen contents; the reset prepares it for input.
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
    }
    ~Theirs() { vterm_free(vt); }
};

void compare(const char* name, std::uint16_t type, const std::string& stream) {
    constexpr int runs = 5;
    for (std::size_t chunk : {std::size_t(8), std::size_t(4096)}) {
        // These own the terminals because the feeds capture only raw pointers. Each make call
        // replaces the previous terminal, whose feed is gone by then.
        std::shared_ptr<Ours> ours;
        std::shared_ptr<Theirs> theirs;
        const Figures a = measure(
            stream, chunk,
            [&] {
                ours = std::make_shared<Ours>(type);
                return
                    [o = ours.get()](const char* p, std::size_t n) { o->emulation->receive(p, n); };
            },
            runs);
        ours.reset();
        const Figures b = measure(
            stream, chunk,
            [&] {
                theirs = std::make_shared<Theirs>();
                return [t = theirs.get()](const char* p, std::size_t n) {
                    vterm_input_write(t->vt, p, n);
                };
            },
            runs);
        theirs.reset();
        // The ratio compares the best runs of both sides; above 1 means ours is faster.
        std::printf(
            "%-8s %4zu-byte elements: ours %7.1f MB/s (%6.1f..%6.1f)   libvterm %7.1f MB/s "
            "(%6.1f..%6.1f)   ratio %.2f\n",
            name, chunk, a.best, a.worst, a.best, b.best, b.worst, b.best, a.best / b.best);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = 20;
    std::string recordDir, streamFile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--record") && i + 1 < argc)
            recordDir = argv[++i];
        else if (!std::strcmp(argv[i], "--stream") && i + 1 < argc)
            streamFile = argv[++i];
        else if (!std::strcmp(argv[i], "--help")) {
            std::puts("usage: bench_emulation [MEGABYTES] [--record DIR] [--stream FILE]");
            return 0;
        } else
            megabytes = std::strtoul(argv[i], nullptr, 10);
    }
    // Has to precede QGuiApplication, which chooses its platform when constructed. The final 0
    // keeps a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::size_t size = megabytes * 1000 * 1000;
    // With a recorded file nothing is generated and --record has no effect.
    if (!streamFile.empty()) {
        std::ifstream in(streamFile, std::ios::binary);
        const std::string stream((std::istreambuf_iterator<char>(in)), {});
        std::printf("stream %s: %zu bytes\n", streamFile.c_str(), stream.size());
        compare("ANSI", 110, stream);
        compare("VT100", 112, stream);
        compare("KORDANC", 111, stream);
        return 0;
    }
    // All three streams are built in memory before the first measurement, so neither generating
    // nor writing them is timed.
    const std::string ansi = ansiStream(size, false), vt100 = ansiStream(size, true),
                      kordanc = kordancStream(size);
    if (!recordDir.empty()) {
        std::ofstream(recordDir + "/ansi.stream", std::ios::binary) << ansi;
        std::ofstream(recordDir + "/vt100.stream", std::ios::binary) << vt100;
        std::ofstream(recordDir + "/kordanc.stream", std::ios::binary) << kordanc;
    }
    std::printf("streams of %zu, %zu and %zu bytes; best of 5 runs (slowest..fastest)\n",
                ansi.size(), vt100.size(), kordanc.size());
    compare("ANSI", 110, ansi);
    compare("VT100", 112, vt100);
    compare("KORDANC", 111, kordanc);
    return 0;
}
