// KELPEXIT: builds the command line and runs it through the command processor.
//
// The processor is the program named by COMSPEC (a platform or host path),
// started with "/c" and the whole line as its second argument. When COMSPEC is
// unset, or its program is missing or may not be run, the fallback is our own
// command processor "cmdproc" in the directory this library was loaded from,
// else, installed (PREFIX/lib/tessaro), in PREFIX/bin.
#include "userexit/kelpexit.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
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

void RunThroughProcessor(const std::string& line) {
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec) {
        std::string host;
        if (DrvResolve(comspec, host) == NO_ERROR) {
            kelp::SpawnResult result = kelp::SpawnAndWait(host, {comspec, "/c", line});
            if (!MissingOrDenied(result.error)) return;
        }
    }
    const std::string here = LibraryDirectory();
    for (const std::string& dir : {here, here + "/../../bin"}) {
        std::string fallback = dir + "/" + kFallbackProcessor;
        if (!MissingOrDenied(kelp::SpawnAndWait(fallback, {fallback, "/c", line}).error)) return;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) USHORT KELPEXIT(PCSZ program,
                                                                  const KELPARGS* args) {
    KELPARGS none{};
    std::string line;
    if (!kelp::BuildCommandLine(program, args ? *args : none, line)) return 0;
    RunThroughProcessor(line);
    return 0;
}
