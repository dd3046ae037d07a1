// For LD_PRELOAD: the stdout calls a compiler makes of printf (puts for a
// constant line, putchar for one character) send exactly what printf would have.
#include <cstdio>
#include <cstring>

#include "console/client/murmur_client.h"

extern "C" {

__attribute__((visibility("default"))) int puts(const char* s) {
    std::size_t n = std::strlen(s);
    int rc = murmur::MurmurWrite(s, n);
    if (rc < 0) return EOF;
    rc = murmur::MurmurWrite("\n", 1);
    return rc < 0 ? EOF : int(n + 1);
}

__attribute__((visibility("default"))) int putchar(int c) {
    char ch = char(c);
    return murmur::MurmurWrite(&ch, 1) < 0 ? EOF : (unsigned char)ch;
}

}  // extern "C"
