// Terminal profiles in the user profile, application "TALKWYN": one binary
// record per profile name, stored with its stored length; keys beginning
// with "_" hold the window's settings and are no profiles.
#pragma once
#include <string>
#include <vector>

#include "terminal/shared/profile_record.h"

namespace twy {

constexpr char kProfileApp[] = "TALKWYN";

/// Reads the profile name (at most 690 bytes) over the record; false, with the
/// record unchanged, when there is no such profile.
bool LoadProfile(const std::string& name, ProfileRecord& record);
/// Clears the transient word and writes the record under its own name.
bool SaveProfile(ProfileRecord& record);
/// Saves the record, then renames it "DEFAULT" and writes it under that name too.
bool SaveProfileAsDefault(ProfileRecord& record);
bool DeleteProfile(const std::string& name);
/// Removes the whole application (profiles and window settings) and writes
/// the built-in record under "DEFAULT".
bool InitializeProfiles();
/// Profile names, without the "_" keys, sorted ascending.
std::vector<std::string> ListProfiles();
/// The built-in record over the record.
void ResetProfile(ProfileRecord& record);

}  // namespace twy
