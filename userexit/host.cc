// kelpexit-host: calls the user exit as the network product does.
//
//   kelpexit-host PROGRAM [ARG...]     (at most nine arguments)
//
// Loads the module "KELPEXIT" by name, resolves the export "KELPEXIT" and calls
// it with PROGRAM and the arguments (stated lengths: their own). Prints the
// result and exits with it.
#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/standard_options.h"
#include "userexit/kelpexit.h"

namespace {

constexpr const char* kUsage =
    "usage: kelpexit-host PROGRAM [ARG...]\n"
    "Loads the user exit module KELPEXIT by name, calls its export KELPEXIT with\n"
    "PROGRAM and at most nine arguments, prints the result and exits with it. The\n"
    "exit runs \"C:\\GATWX PROGRAM ARG...\" through the command processor named by\n"
    "COMSPEC, else through cmdproc.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "kelpexit-host", kUsage);
        rc >= 0)
        return rc;
    if (argc < 2 || argc - 2 > KELPEXIT_MAX_ARGS) {
        std::fprintf(stderr, "usage: kelpexit-host PROGRAM [ARG...] (at most %u arguments)\n",
                     unsigned(KELPEXIT_MAX_ARGS));
        return 2;
    }
    KELPARGS args{};
    args.count = USHORT(argc - 2);
    for (int i = 0; i < args.count; ++i) {
        args.args[i] = argv[i + 2];
        args.lengths[i] = USHORT(std::strlen(argv[i + 2]));
    }

    char failed[256] = "";
    HMODULE module = 0;
    APIRET rc = DosLoadModule(failed, sizeof failed, "KELPEXIT", &module);
    if (rc != NO_ERROR) {
        std::fprintf(stderr, "kelpexit-host: cannot load KELPEXIT (%s): %u\n", failed, rc);
        return 1;
    }
    PFN address = nullptr;
    rc = DosQueryProcAddr(module, 0, "KELPEXIT", &address);
    if (rc != NO_ERROR) {
        std::fprintf(stderr, "kelpexit-host: no export KELPEXIT: %u\n", rc);
        DosFreeModule(module);
        return 1;
    }
    USHORT result = reinterpret_cast<PFNKELPEXIT>(address)(argv[1], &args);
    DosFreeModule(module);
    std::printf("KELPEXIT returned %u\n", unsigned(result));
    return result;
}
