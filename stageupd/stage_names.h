// Platform paths of the staging log turned into host paths, once per line.
//
// Finding a name without regard to case means reading its directory; a run
// that creates thousands of files in one directory would read it again for
// every new name. The names of each directory are therefore read once per
// run and kept up to date with the files the run itself creates, so that
// each line costs the same however many came before.
#pragma once

#include <string>

namespace stage {

/// The host path of path (a platform or host path): an existing entry under
/// its spelling on disk, else the name as written. path itself when its
/// directory does not resolve, so that the file calls report the error.
std::string HostName(const std::string& path);

/// Tells HostName that the run created host.
void NameCreated(const std::string& host);

/// Whether the two paths name the same existing file (links, hard links and
/// other spellings included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace stage
