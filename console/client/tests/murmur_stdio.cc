// Test program for the preloaded client: THREADS threads each write LINES
// lines "T<t> L<i> via <call> x..." to standard output, each line in pieces
// through another stdio call, so that only per-thread assembly keeps them whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void Piecewise(const char* head, const char* call, const std::string& tail, int variant) {
    switch (variant) {
        case 0:
            std::printf("%s", head);
            std::printf("via %s ", call);
            std::puts(tail.c_str());
            break;
        case 1:
            std::fputs(head, stdout);
            std::fprintf(stdout, "via %s ", call);
            std::fwrite(tail.data(), 1, tail.size(), stdout);
            std::fputc('\n', stdout);
            break;
        case 2:
            for (const char* p = head; *p; ++p) std::putchar(*p);
            std::printf("via %s ", call);
            for (char c : tail) putc(c, stdout);
            putc('\n', stdout);
            break;
        default:
            flockfile(stdout);
            for (const char* p = head; *p; ++p) putc_unlocked(*p, stdout);
            std::fprintf(stdout, "via %s ", call);
            for (char c : tail) putchar_unlocked(c);
            putchar_unlocked('\n');
            funlockfile(stdout);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int threads = std::atoi(argv[1]);
    int lines = std::atoi(argv[2]);
    static const char* const kCalls[] = {"printf_puts", "fputs_fwrite", "putchar_putc", "unlocked"};
    std::string tail(40, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i) {
                char head[32];
                std::snprintf(head, sizeof head, "T%d L%d ", t, i);
                Piecewise(head, kCalls[(t + i) % 4], tail, (t + i) % 4);
            }
        });
    }
    for (auto& w : workers) w.join();
    return 0;
}
