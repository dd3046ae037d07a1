// stageupd: applies the file updates staged in "COUSTAGE.LOG" beside the program.
// No options; silent when there is nothing to do.
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "stageupd/stage_update.h"

int main() {
    char path[4096];
    if (DosQueryModuleName(0, sizeof path, path) != NO_ERROR) return 0;
    std::string directory(path);
    std::size_t slash = directory.find_last_of('/');
    directory = slash == std::string::npos ? "." : directory.substr(0, slash);
    if (directory.empty()) directory = "/";
    return stage::StageRun(directory, 1);
}
