// Claims a session letter, prints it and holds it until standard input ends;
// prints "none" and exits 1 when every candidate is taken.
#include <unistd.h>

#include <cstdio>

#include "terminal/session/session.h"

int main(int argc, char** argv) {
    auto session = twy::Session::Claim(argc > 1 ? argv[1][0] : 0);
    if (!session) {
        std::puts("none");
        return 1;
    }
    std::printf("%c\n", session->letter());
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
