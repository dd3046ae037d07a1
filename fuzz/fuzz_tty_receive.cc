// Host bytes into the TTY receive handler: never a crash, never a position off the screen.
#include "fuzz/emulation_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzEmulation(114, data, size);
}
