// Must not compile: a library of the video layer's rank reaching the window
// layer's internals.
#include "platform/window/internal.h"

int probe() {
    return 0;
}
