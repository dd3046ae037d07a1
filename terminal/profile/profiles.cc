/*
 * Stores terminal profiles as binary records under their names in the user profile, and loads,
 * lists and deletes them there. Saving takes the key from the record itself, so a rename before
 * SaveProfile() writes a second entry and leaves the first in place.
 */
#include "terminal/profile/profiles.h"

#include <algorithm>
#include <cstring>

#include "platform/profile/profile.h"

namespace twy {

bool LoadProfile(const std::string& name, ProfileRecord& record) {
    if (name.empty()) return false;
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, kProfileApp, name.c_str(), &size) || size == 0)
        return false;
    std::uint8_t buf[kProfileRecordSize];
    ULONG cb = sizeof buf;
    PrfQueryProfileData(HINI_USERPROFILE, kProfileApp, name.c_str(), buf, &cb);
    record.overlay(buf, std::min<ULONG>(cb, size));
    return true;
}

bool SaveProfile(ProfileRecord& record) {
    // Cleared in the caller's record too, and even when the empty name below makes the save fail.
    record.setWord(PRO_TRANSIENT, 0);
    const std::string name = record.name();
    if (name.empty()) return false;
    return PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, name.c_str(), record.data(),
                               static_cast<ULONG>(record.storedLength())) != 0;
}

bool SaveProfileAsDefault(ProfileRecord& record) {
    // Saved under its own name first, because setName() replaces that name. The second save is
    // tried even if this one fails, but the result is true only when both succeed.
    const bool saved = SaveProfile(record);
    record.setName("DEFAULT");
    return SaveProfile(record) && saved;
}

bool DeleteProfile(const std::string& name) {
    // Null data delete the key.
    return !name.empty() &&
           PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, name.c_str(), nullptr, 0) != 0;
}

bool InitializeProfiles() {
    // A null key removes every key of the application.
    PrfWriteProfileData(HINI_USERPROFILE, kProfileApp, nullptr, nullptr, 0);
    ProfileRecord def = ProfileRecord::Default();
    return SaveProfile(def);
}

std::vector<std::string> ListProfiles() {
    std::vector<std::string> names;
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, kProfileApp, nullptr, &size) || size == 0)
        return names;
    std::string buf(size, '\0');
    ULONG cb = size;
    if (!PrfQueryProfileData(HINI_USERPROFILE, kProfileApp, nullptr, buf.data(), &cb)) return names;
    // The names follow each other, each ended by a zero, with an empty one last: "A", 0, "_B", 0,
    // 0 is read at 0 and 2 and ends at 5. Keys with "_" are stepped over as well.
    for (std::size_t i = 0; i < cb && buf[i];) {
        const std::string name(buf.c_str() + i);
        if (name[0] != '_') names.push_back(name);
        i += name.size() + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ResetProfile(ProfileRecord& record) {
    record = ProfileRecord::Default();
}

}  // namespace twy
