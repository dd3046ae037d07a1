// The one place where the kernel reads the system profile.
#include <string>

#include "platform/kernel/resolve.h"

std::string SystemProfileValue(const char* app, const char* key) {
    (void)app;
    (void)key;
    return {};
}
