// stageupd: applies the file updates staged in "COUSTAGE.LOG" beside the program.
// No options; silent when there is nothing to do.
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "stageupd/stage_update.h"

int main() {
    char name[4096];
    if (DosQueryModuleName(0, sizeof name, name) != NO_ERROR) return 0;
    std::string self;
    if (DrvHostOfName(name, self) != NO_ERROR) return 0;
    std::size_t slash = self.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : self.substr(0, slash);
    return stage::StageRun(directory, 1);
}
