// printf for programs linked with the client library: their output goes to
// the console. Built with -fno-builtin-printf so the compiler keeps the calls.
#include <cstdarg>

#include "console/client/murmur_client.h"

extern "C" {

__attribute__((visibility("default"))) int printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = murmur::MurmurVPrintf(format, args);
    va_end(args);
    return n;
}

__attribute__((visibility("default"))) int vprintf(const char* format, std::va_list args) {
    return murmur::MurmurVPrintf(format, args);
}

// The fortified forms a program built with _FORTIFY_SOURCE calls instead.
__attribute__((visibility("default"))) int __printf_chk(int, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = murmur::MurmurVPrintf(format, args);
    va_end(args);
    return n;
}

__attribute__((visibility("default"))) int __vprintf_chk(int, const char* format,
                                                         std::va_list args) {
    return murmur::MurmurVPrintf(format, args);
}

}  // extern "C"
