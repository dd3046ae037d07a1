// Profile files on disk: cached reads and atomic, locked rewrites.
//
// Next to each profile file FILE lives FILE.lock. Writers hold an exclusive
// flock on it while they re-read FILE, change it, write FILE.tmp, fsync it and
// rename it over FILE, then bump the 64-bit generation count stored in the
// lock file. Readers take the shared lock only when they must read the file
// again: a parsed copy is kept per path and reused while the file's identity
// (device, inode, size, modification and change times) and the generation
// count are unchanged. Since the file is only ever replaced by rename, a
// reader always sees a whole file, old or new, even if a writer dies.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/profile/profile_text.h"

namespace tessaro::profile {

/// The contents of the profile file at path (empty when it does not exist);
/// nullptr when it exists but cannot be read.
std::shared_ptr<const Contents> readProfile(const std::string& path);

/// Runs change on the latest contents of path under the exclusive lock and,
/// when it returns true, writes them back. False when the file cannot be
/// read, locked or written (the file is then unchanged).
bool updateProfile(const std::string& path, const std::function<bool(Contents&)>& change);

/// The user and system profile paths from TESSARO_USER_PROFILE and
/// TESSARO_SYSTEM_PROFILE, else $XDG_CONFIG_HOME/tessaro/{user,system}.ini
/// ($HOME/.config when XDG_CONFIG_HOME is unset).
std::string userProfilePath();
std::string systemProfilePath();

/// Test hook: called once per write after half of the temporary file has
/// been written, before it is renamed (a test kills the process there).
void setWriteHook(void (*hook)());

}  // namespace tessaro::profile
