// Where DosGetMessage finds a message file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::msg {

/// The host directories named by a DPATH value: ";"-separated platform paths
/// ("C:\MSG;D:\") when the value has a ';', a backslash or a drive letter,
/// else ":"-separated host directories. Unresolvable entries are left out.
std::vector<std::string> dpathDirectories(std::string_view dpath);

/// The host path of message file name: a name holding '/' is a host path, one
/// with a drive letter or backslash a platform path; a bare name is looked up
/// in the current directory, along DPATH, in the program's directory and in
/// <program's directory>/../share/tessaro (an installed suite), matching the name
/// case-insensitively. nullopt when it is nowhere.
std::optional<std::string> findMessageFile(const std::string& name);

}  // namespace tessaro::msg
