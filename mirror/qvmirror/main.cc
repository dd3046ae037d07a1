// qvmirror: makes the target drive a mirror of the source drive. Removed files
// go to the wastebin on the target, where they stay for the wastebin age.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mirror/common/frontend.h"
#include "mirror/common/messages.h"
#include "mirror/qvmirror/copy.h"
#include "mirror/qvmirror/walk.h"
#include "mirror/qvmirror/wastebin.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

int main(int argc, char** argv) {
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);

    QvOptions options;
    QvStartup(argc, argv, options);

    QvAgeWastebin(options);
    if (!QvAllocateCopyBuffer()) {
        QvPutMessage(2, 20);
        std::fflush(stdout);
        return 1;
    }
    QvCreateWastebin(options);

    for (const auto& entry : options.lists[RESTRICTDIR]) {
        const std::string dir =
            entry == "\\" ? options.sourceDrive + "\\" : options.sourceDrive + entry;
        FILESTATUS3 info{};
        if (DosQueryPathInfo(dir.c_str(), FIL_STANDARD, &info, sizeof info) != NO_ERROR ||
            !(info.attrFile & FILE_DIRECTORY)) {
            QvPutMessage(2, 10, {dir});
            continue;
        }
        const int rc = QvWalk(options, entry);
        if (rc != 0) {
            std::fflush(stdout);
            return rc;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
