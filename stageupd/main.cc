// stageupd: applies the file updates staged in "COUSTAGE.LOG" beside the program.
// No options but --help and --version; silent when there is nothing to do.
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/standard_options.h"
#include "stageupd/stage_update.h"

namespace {

constexpr const char* kUsage =
    "usage: stageupd\n"
    "Applies the file updates staged in COUSTAGE.LOG in the program's own folder\n"
    "(one action a line: Copy|STAGED|DESTINATION|ATTRIBUTES or Delete|FILE), records\n"
    "the failures in STAGEERR.LOG there and removes COUSTAGE.LOG. Without\n"
    "COUSTAGE.LOG it does nothing.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A negative result means that no standard option was answered and the run goes on; zero or
    // more is the exit code.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "stageupd", kUsage); rc >= 0)
        return rc;
    char name[4096];
    if (DosQueryModuleName(0, sizeof name, name) != NO_ERROR) return 0;
    std::string self;
    // The module name is turned into a host path first, because the folder is cut off at a forward
    // slash below.
    if (DrvHostOfName(name, self) != NO_ERROR) return 0;
    std::size_t slash = self.find_last_of('/');
    // "/opt/tool/stageupd" gives "/opt/tool". A slash at position 0 needs its own case, since
    // cutting there would leave an empty name instead of the root, and a bare name means the
    // current folder.
    std::string directory = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : self.substr(0, slash);
    return stage::StageRun(directory, 1);
}
