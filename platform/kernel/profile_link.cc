// The one place where the kernel reads the system profile.
#include <string>

#include "platform/kernel/resolve.h"
#include "platform/profile/profile.h"

std::string SystemProfileValue(const char* app, const char* key) {
    char buf[4096];
    ULONG n = PrfQueryProfileString(HINI_SYSTEMPROFILE, app, key, "", buf, sizeof buf);
    return n > 1 ? std::string(buf) : std::string();
}
