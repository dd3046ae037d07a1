// Must not compile: a program reaching the graphics engine's Qt bridge.
#include "platform/graphics/qt_bridge.h"

int main() {
    return 0;
}
