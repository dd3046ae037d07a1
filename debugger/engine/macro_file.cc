#include "debugger/engine/macro_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

// The host path of a platform (or host) path that names a readable file.
std::optional<std::string> readableFile(const std::string& path) {
    std::string host;
    if (DrvResolve(path.c_str(), host) != NO_ERROR) return std::nullopt;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(host.c_str(), R_OK) != 0)
        return std::nullopt;
    return host;
}

// The platform's path search along the current directory and then the
// directories of "PATH"; names match in any case. The current directory is the
// host's (the shell's), also where no drive maps it.
std::optional<std::string> searchPath(const std::string& name) {
    ULONG maxPath = 260;
    DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, &maxPath, sizeof maxPath);
    std::vector<BYTE> found(maxPath + 5);
    std::string list;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        list = cwd;
        std::free(cwd);
    }
    if (const char* path = std::getenv("PATH")) list += std::string(":") + path;
    if (DosSearchPath(SEARCH_PATH | SEARCH_IGNORENETERRS, list.c_str(), name.c_str(), found.data(),
                      ULONG(found.size())) != NO_ERROR)
        return std::nullopt;
    return readableFile(reinterpret_cast<const char*>(found.data()));
}

}  // namespace

std::optional<std::string> locateMacro(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find_first_of("\\/:") != std::string::npos) {
        // A relative name is relative to the shell's current directory.
        bool relative = name[0] != '/' && name[0] != '\\' && name.find(':') == std::string::npos;
        std::string path = name;
        if (relative)
            if (char* cwd = ::getcwd(nullptr, 0)) {
                path = std::string(cwd) + "/" + name;
                std::free(cwd);
            }
        if (auto direct = readableFile(path)) return direct;
    }
    if (auto found = searchPath(name)) return found;
    return searchPath(name + ".CMD");
}

std::optional<std::string> readMacro(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0 || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return std::nullopt;
    }
    std::string text(size_t(size), ' ');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got != text.size()) return std::nullopt;
    for (char& c : text)
        if (c == 0x1A || c == 0) c = ' ';
    return text;
}
