// Command-line file names (see host_path.h).
#include "printmon/host_path.h"

#include <unistd.h>

namespace quill {

// Makes a relative name absolute by putting the working directory in front; empty, rooted and
// drive names come back unchanged.
std::string CommandLinePath(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return name;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return name;
    std::string path = std::string(cwd) + "/" + name;
    // DOCS\A.TXT becomes DOCS/A.TXT behind the directory.
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace quill
