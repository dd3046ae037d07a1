#include "imaging/installer/defaults.h"

#include "imaging/shared/dither_patterns.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/profile/profile.h"
#include "platform/window/msgbox.h"

namespace {

constexpr const char* kApp = "Paxelware";

// A key that is absent, holds nothing, or only an empty text.
bool Empty(const char* key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, kApp, key, &size) || size == 0) return true;
    char first = 1;
    ULONG one = 1;
    return size == 1 && PrfQueryProfileData(HINI_USERPROFILE, kApp, key, &first, &one) &&
           first == 0;
}

// The user profile's file name: its platform path where it lies on a
// mapped drive, else its host path (a name without a drive would be taken
// as a path on the current drive).
std::string UserProfileName() {
    char user[CCHMAXPATH], system[CCHMAXPATH];
    PRFPROFILE names{sizeof user, user, sizeof system, system};
    if (!PrfQueryProfile(0, &names)) return {};
    std::string name = user;
    if (name.size() >= 2 && name[1] == ':') return name;
    std::string host;
    return DrvHostOfName(name.c_str(), host) == NO_ERROR ? host : std::string();
}

}  // namespace

std::string DefaultLogFile(const std::string& profileName) {
    std::size_t cut = profileName.find_last_of('\\');
    if (cut == std::string::npos) cut = profileName.find_last_of('/');
    if (cut == std::string::npos) return {};
    return profileName.substr(0, cut + 1) + "PAXEL.LOG";
}

bool WriteDefaults() {
    if (Empty("Log file")) {
        std::string log = DefaultLogFile(UserProfileName());
        if (log.empty()) {
            WinAlarm(HWND_DESKTOP, WA_ERROR);
            return false;
        }
        PrfWriteProfileString(HINI_USERPROFILE, kApp, "Log file", log.c_str());
    }
    if (Empty("Dither patterns")) {
        const auto& patterns = DefaultDitherPatterns();
        PrfWriteProfileData(HINI_USERPROFILE, kApp, "Dither patterns", patterns.data(),
                            static_cast<ULONG>(patterns.size()));
    }
    return true;
}

void ForgetWhenNothingInstalled() {
    if (Empty("Installed DLLs")) PrfWriteProfileData(HINI_USERPROFILE, kApp, nullptr, nullptr, 0);
}
