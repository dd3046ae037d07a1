#include "debugger/engine/macro_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool readable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Current directory first, then each PATH entry (":" or ";" separated).
std::optional<std::string> searchPath(const std::string& name) {
    if (readable(name)) return name;
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find_first_of(":;", start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
            if (readable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> locateMacro(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find_first_of("\\/:") != std::string::npos && readable(name)) return name;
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
