// KELPEXIT: builds the command line and runs it through the command processor.
//
// The processor is the program named by COMSPEC (a platform or host path),
// started with "/c" and the whole line as its second argument. When COMSPEC is
// unset, or its program is missing or may not be run, the fallback is our own
// command processor "cmdproc" in the directory this library was loaded from,
// else in the programs' directory of an installed tree (lib/tessaro/../../bin).
#include "userexit/kelpexit.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "userexit/command_line.h"
#include "userexit/spawn.h"

namespace {

constexpr const char* kFallbackProcessor = "cmdproc";

// Directory of the file this library was loaded from.
std::string LibraryDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KELPEXIT), &info) == 0 || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool MissingOrDenied(int error) {
    return error == ENOENT || error == EACCES || error == ENOTDIR;
}

// The host passes one argument of at most this many bytes, its NUL included.
constexpr std::size_t kLongestArgument = 32 * 4096;

// 0 when the processor ran (whatever its result), else the errno that kept
// it from starting.
int RunThroughProcessor(const std::string& line) {
    if (line.size() + 1 > kLongestArgument) return E2BIG;
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec) {
        std::string host;
        if (DrvResolve(comspec, host) == NO_ERROR) {
            kelp::SpawnResult result = kelp::SpawnAndWait(host, {comspec, "/c", line});
            if (!MissingOrDenied(result.error)) return result.error;
        }
    }
    int error = 0;
    for (const char* dir : {"/", "/../../bin/"}) {
        std::string fallback = LibraryDirectory() + dir + kFallbackProcessor;
        error = kelp::SpawnAndWait(fallback, {fallback, "/c", line}).error;
        if (!MissingOrDenied(error)) return error;
    }
    return error;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) USHORT KELPEXIT(PCSZ program,
                                                                  const KELPARGS* args) {
    KELPARGS none{};
    std::string line;
    if (!kelp::BuildCommandLine(program, args ? *args : none, line)) return 0;
    const int error = RunThroughProcessor(line);
    if (error == 0) return 0;
    if (error == E2BIG) {
        std::fprintf(stderr,
                     "KELPEXIT: the command line of %zu bytes is too long to run (at most %zu)\n",
                     line.size(), kLongestArgument - 1);
    } else {
        std::fprintf(stderr, "KELPEXIT: the command processor cannot be started: %s\n",
                     std::strerror(error));
    }
    return KELPEXIT_FAILED;
}
