// Fuzzes the platform-path parser, the wildcard matcher and resolution of a
// path against a small drive of its own (read-only look-ups only).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/drives.h"
#include "platform/kernel/path_parse.h"

namespace {

std::string gRoot;

void removeDrive() {
    for (const char* rel : {"/Dir/File.Txt", "/dir.txt"}) ::unlink((gRoot + rel).c_str());
    for (const char* rel : {"/Dir/Sub", "/Dir", ""}) ::rmdir((gRoot + rel).c_str());
}

void makeDrive() {
    static bool done = false;
    if (done) return;
    done = true;
    char tmpl[] = "/tmp/fuzz-path-XXXXXX";
    const char* root = ::mkdtemp(tmpl);
    if (root == nullptr) return;
    std::string r = gRoot = root;
    std::atexit(removeDrive);
    ::mkdir((r + "/Dir").c_str(), 0700);
    ::mkdir((r + "/Dir/Sub").c_str(), 0700);
    ::close(::open((r + "/Dir/File.Txt").c_str(), O_CREAT | O_WRONLY, 0600));
    ::close(::open((r + "/dir.txt").c_str(), O_CREAT | O_WRONLY, 0600));
    ::setenv("TESSARO_DRIVE_F", root, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    makeDrive();
    std::string_view all(reinterpret_cast<const char*>(data), size);
    ParsedPath parsed;
    ParsePath(all, parsed);
    ParsePath(all, parsed, true);
    // The first line is a pattern, the rest a name.
    std::size_t nl = all.find('\n');
    if (nl != std::string_view::npos) MatchWildcard(all.substr(0, nl), all.substr(nl + 1));
    // Resolve below the fuzz drive, never a host path.
    std::string path = "F:";
    path.append(all.substr(0, all.find('\0')));
    if (path.size() > 2 && path[2] == '/') path[2] = '\\';
    std::string host;
    DrvResolve(path.c_str(), host);
    DrvPlatformPath(host);
    return 0;
}
