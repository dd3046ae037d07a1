// Compiles: the public headers a program sees.
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "platform/window/win.h"

int main() {
    return 0;
}
