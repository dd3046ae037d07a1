// The one place where the kernel reads the system profile, and the profile
// names in the platform's path form (which needs the drive map).
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/resolve.h"
#include "platform/profile/profile.h"

std::string SystemProfileValue(const char* app, const char* key) {
    char buf[4096];
    ULONG n = PrfQueryProfileString(HINI_SYSTEMPROFILE, app, key, "", buf, sizeof buf);
    return n > 1 ? std::string(buf) : std::string();
}

namespace {

// The name of a profile file: absolute, then in the platform's form.
std::string profileName(HINI ini) {
    std::string path = PrfProfileFile(ini);
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) path = JoinHost(cwd, path);
    }
    return DrvNameOf(path);
}

bool copyName(const std::string& name, PSZ buffer, ULONG* cch) {
    ULONG size = *cch;
    *cch = static_cast<ULONG>(name.size() + 1);
    if (buffer == nullptr || size < *cch) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

}  // namespace

BOOL PrfQueryProfile(HAB, PPRFPROFILE profile) {
    if (profile == nullptr) return FALSE;
    bool user =
        copyName(profileName(HINI_USERPROFILE), profile->pszUserName, &profile->cchUserName);
    bool sys = copyName(profileName(HINI_SYSTEMPROFILE), profile->pszSysName, &profile->cchSysName);
    return user && sys ? TRUE : FALSE;
}
