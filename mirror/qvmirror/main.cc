// qvmirror: makes the target drive a mirror of the source drive. Removed files
// go to the wastebin on the target, where they stay for the wastebin age.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "mirror/common/frontend.h"
#include "mirror/common/messages.h"
#include "mirror/qvmirror/copy.h"
#include "mirror/qvmirror/walk.h"
#include "mirror/qvmirror/wastebin.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/standard_options.h"

namespace {

constexpr const char* kUsage =
    "usage: qvmirror SOURCE: TARGET: [@NAME.PRO] [/V] [/Q]\n"
    "Makes drive TARGET: a mirror of drive SOURCE:, copying what is new or changed\n"
    "and moving what the source no longer has into TARGET:\\WASTEBIN, where it stays\n"
    "for the wastebin age (7 days). Each action is reported on standard output\n"
    "(qvstat counts them). The profile (\"QV.PRO\" unless named, see qv.pro(5)) is\n"
    "looked for in the current directory, then along DPATH; it must exist, even empty.\n"
    "  /V, /Q     accepted (they tune qvstat, which reads this report)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Drive letters map to directories through TESSARO_DRIVE_<letter> or the system\n"
    "profile's \"Drives\" application.\n";

// When one drive's directory lies inside the other's, that part of the tree is
// protected: the walk would otherwise copy the target into itself, or move the
// source's own files into the wastebin.
void protectNestedDrives(QvOptions& options) {
    std::error_code ec;
    const auto canonical = [&](char letter) {
        const std::string root = DrvHostRoot(letter);
        return root.empty() ? std::string() : std::filesystem::weakly_canonical(root, ec).string();
    };
    const std::string s = canonical(options.sourceDrive[0]);
    const std::string t = canonical(options.targetDrive[0]);
    if (s.empty() || t.empty() || s == t) return;
    for (const auto& [outer, inner] : {std::pair{s, t}, std::pair{t, s}}) {
        const std::string prefix = outer == "/" ? outer : outer + "/";
        if (inner.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rel = "\\" + inner.substr(prefix.size());
        for (char& c : rel) {
            if (c == '/') c = '\\';
        }
        QvAddListValue(options, PROTECTDIR, rel);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "qvmirror", kUsage); rc >= 0)
        return rc;
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);

    QvOptions options;
    QvStartup(argc, argv, options);
    protectNestedDrives(options);

    QvWastebin wastebin(options);
    wastebin.age();
    if (!QvAllocateCopyBuffer()) {
        QvPutMessage(2, 20);
        std::fflush(stdout);
        return 1;
    }
    wastebin.create();

    // A directory that could not be listed does not stop the walk; the run
    // still ends with 23 to say so.
    int code = 0;
    for (const auto& entry : options.lists[RESTRICTDIR]) {
        const int rc = QvWalk(options, wastebin, entry);
        if (rc == 10) {
            std::fflush(stdout);
            QvPutMessage(
                2, 10, {entry == "\\" ? options.sourceDrive + "\\" : options.sourceDrive + entry});
        }
        if (rc == 23) code = 23;
    }
    if (std::fflush(stdout) != 0 && code == 0) code = 1;
    return code;
}
