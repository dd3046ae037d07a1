// pxlinsta: installs and removes format handler libraries of the imaging
// library and writes its defaults. Without arguments it shows the
// librarian's window; with arguments it runs without one:
//   pxlinsta [-i|/i LIBRARY] [-u|/u LIBRARY] ...
// exit code of the last argument: 0 done, 3 already installed or not
// installed, 2 not an option, 4 any other failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/installer/command_line.h"
#include "imaging/installer/defaults.h"
#include "imaging/installer/librarian.h"
#include "imaging/installer/messages.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/pool.h"
#include "platform/kernel/standard_options.h"
#include "platform/window/window.h"

namespace {

// The exit codes and option forms described here have to be kept in step with RunArguments.
constexpr const char* kUsage =
    "Usage: pxlinsta [-i LIBRARY] [-u LIBRARY] ...\n"
    "Installs (-i or /i) and removes (-u or /u) format handler libraries of the\n"
    "imaging library, in the order given, and writes the library's defaults\n"
    "(\"Log file\", \"Dither patterns\") to the user profile application\n"
    "\"Paxelware\", which is deleted when no library remains installed.\n"
    "LIBRARY is a module name (PXLFMT16, or pxlfmt16.dll), found along\n"
    "TESSARO_LIBPATH and beside the program.\n"
    "Exit code (of the last argument): 0 done, 3 already installed or not\n"
    "installed, 2 not an option, 4 any other failure.\n"
    "Without arguments the librarian's window lists the installed libraries,\n"
    "installs and removes them and shows the formats each one offers.\n";

// Reports a result on the command line: the two success messages go to stdout, the rest to stderr,
// so that scripts can separate them. An empty library name is left out of the line.
void Say(USHORT message, const std::string& library) {
    const bool success = message == MSG_INSTALLED || message == MSG_UNINSTALLED;
    std::FILE* to = success ? stdout : stderr;
    if (library.empty()) {
        std::fprintf(to, "pxlinsta: %s\n", InstallerText(message));
    } else {
        std::fprintf(to, "pxlinsta: %s: %s\n", library.c_str(), InstallerText(message));
    }
}

}  // namespace

// Window and command line share one setup and teardown; only the middle part differs. After the
// display check, every path runs through the cleanup at the end, including a failed
// initialization.
int main(int argc, char** argv) {
    // --help and --version, before anything else happens.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "pxlinsta", kUsage); rc >= 0)
        return rc;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool window = args.empty();
    // The command line needs no display; the window does.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        // Without a display only the window has to give up. Command line runs go on with the
        // offscreen platform, which must be chosen before WinInitialize.
        if (window) {
            std::fputs("pxlinsta: the librarian's window needs a display (see pxlinsta --help)\n",
                       stderr);
            return EXIT_FAILED;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Done in both modes before the library starts; ForgetWhenNothingInstalled takes the defaults
    // away again if no library is installed at the end.
    WriteDefaults();
    HIAB instance = nullptr;
    HPOOL pool = nullptr;
    int code = EXIT_FAILED;
    // If PxlInitialize fails, PoolCreate is not called and pool stays null, which is why the
    // cleanup tests both handles.
    if (PxlInitialize(hab, &instance) != PxlOwnError(PXLERR_NONE) ||
        PoolCreate(nullptr, &pool) != 0) {
        if (window)
            ShowInstallerMessage(HWND_DESKTOP, MSG_INIT_FAILED);
        else
            Say(MSG_INIT_FAILED, "");
    } else if (window) {
        code = EXIT_DONE;
        // A copy, since later InstallerText calls reuse the buffer while init still points to the
        // title.
        const std::string title = InstallerText(STR_TITLE);
        HELPINIT init{};
        init.phtHelpTable = kLibrarianHelp;
        init.pszHelpWindowTitle = title.c_str();
        init.pszHelpLibraryName = "PXLINSTA.HLP";
        HWND help = WinCreateHelpInstance(hab, &init);
        // Not fatal: the librarian runs with its Help button disabled.
        if (help == NULLHANDLE) ShowInstallerMessage(HWND_DESKTOP, MSG_HELP_INIT_FAILED);
        RunLibrarian(hab, instance, &help);
        // RunLibrarian sets help to 0 if it has already destroyed the instance, so it is not
        // destroyed twice.
        if (help != NULLHANDLE) WinDestroyHelpInstance(help);
    } else {
        // The two callbacks do the installing and the reporting, so the argument handling itself
        // needs neither the instance nor a window.
        code = RunArguments(
            args,
            [instance](const std::string& library, USHORT install) {
                return PxlInstallHandler(instance, library.c_str(), install);
            },
            Say);
    }
    // Has to follow all installing and removing, as it judges by the "Installed DLLs" entry they
    // leave behind.
    ForgetWhenNothingInstalled();
    if (pool != nullptr) PoolDestroy(pool);
    if (instance != nullptr) PxlTerminate(instance);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
