// twyseed: stores the sample terminal profiles for talkwyn, after the user
// confirms in its dialog.
#include <cstdio>
#include <cstring>

#include "platform/window/win.h"
#include "twyseed/installer.h"

int main(int argc, char** argv) {
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(
            "Usage: twyseed\n"
            "Adds six sample terminal profiles (dial-up services, bulletin boards and a\n"
            "plain TTY line) to talkwyn's profiles in the user profile, after asking.\n"
            "Profiles of the same names are replaced; others are left alone.\n",
            stdout);
        return 0;
    }
    if (argc > 1 && !std::strcmp(argv[1], "--version")) {
        std::puts("twyseed 1.5");
        return 0;
    }
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    seed::RunInstaller();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
