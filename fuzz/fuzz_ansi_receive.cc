// Host bytes into the ANSI receive handler: never a crash, never a position off the screen.
#include "fuzz/emulation_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzEmulation(110, data, size);
}
