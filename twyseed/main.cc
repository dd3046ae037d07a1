// twyseed: stores the sample terminal profiles for talkwyn, after the user
// confirms in its dialog.
#include "platform/kernel/standard_options.h"
#include "platform/window/win.h"
#include "twyseed/installer.h"

namespace {

constexpr char kUsage[] =
    "Usage: twyseed\n"
    "Adds six sample terminal profiles (dial-up services, bulletin boards and a\n"
    "plain TTY line) to talkwyn's profiles in the user profile, after asking.\n"
    "Profiles of the same names are replaced; others are left alone.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A negative value means that no standard option was given. Otherwise the program ends here,
    // before any window set-up.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "twyseed", kUsage, "1.5");
        rc >= 0)
        return rc;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // The result is not used: cancelling is a normal end and also exits with 0.
    seed::RunInstaller();
    // Taken down in reverse order, as the queue was created on the anchor block.
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
