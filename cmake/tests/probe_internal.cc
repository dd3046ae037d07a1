// Must not compile: a program reaching into the kernel's internals.
#include "platform/kernel/resolve.h"

int main() {
    return 0;
}
