// stageupd: applies the file updates staged in "COUSTAGE.LOG" beside the program.
// No options; silent when there is nothing to do.
#include <string>
#include <string_view>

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
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "stageupd", kUsage); rc >= 0)
        return rc;
    char path[4096];
    if (DosQueryModuleName(0, sizeof path, path) != NO_ERROR) return 0;
    std::string_view self(path);
    std::size_t slash = self.find_last_of('/');
    std::string directory = slash == std::string_view::npos ? std::string(".")
                            : slash == 0                    ? std::string("/")
                                                            : std::string(self.substr(0, slash));
    return stage::StageRun(directory, 1);
}
