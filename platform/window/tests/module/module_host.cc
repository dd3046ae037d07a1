// module_host: loads the module TSTMOD by name as an installed program would
// and prints its name and one of its strings.
#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/window/tests/module/tstmod.h"
#include "platform/window/win.h"

int main() {
    char failed[64] = "";
    HMODULE module = 0;
    if (APIRET rc = DosLoadModule(failed, sizeof failed, "TSTMOD", &module); rc != NO_ERROR) {
        std::printf("cannot load %s: %u\n", failed, rc);
        return 1;
    }
    char name[4096] = "";
    char text[64] = "";
    DosQueryModuleName(module, sizeof name, name);
    WinLoadString(0, module, TSTMOD_STRING, sizeof text, text);
    std::printf("loaded %s\n%s\n", name, text);
    return DosFreeModule(module) == NO_ERROR ? 0 : 1;
}
