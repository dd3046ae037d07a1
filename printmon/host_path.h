// File names typed on a command line: a relative name is relative to the
// shell's working directory, as users of a command expect; drive paths
// ("C:\X", "\X") go through the drive map, host paths stay as they are.
#pragma once

#include <string>

namespace quill {

/// name as DosOpen should see it.
std::string CommandLinePath(const std::string& name);

}  // namespace quill
