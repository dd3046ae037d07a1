/*
 * Walks the arguments once, pairing each option with the name after it, and passes the pair to the
 * install callback. The outcome becomes a message through the report callback and an exit code
 * that each later step overwrites.
 */
#include "imaging/installer/command_line.h"

#include "imaging/installer/messages.h"
#include "imaging/shared/pxl.h"

namespace {

// 'i' or 'u' for "-i", "/I", "-u" ...; 0 for anything else.
char OptionOf(const std::string& arg) {
    // Setting bit 0x20 folds case: 'I' is 0x49 and becomes 0x69, 'i'.
    if (arg.size() != 2 || (arg[0] != '-' && arg[0] != '/')) return 0;
    char c = static_cast<char>(arg[1] | 0x20);
    return c == 'i' || c == 'u' ? c : 0;
}

}  // namespace

int RunArguments(const std::vector<std::string>& args, const InstallCall& install,
                 const Report& report) {
    int code = EXIT_DONE;
    for (std::size_t i = 0; i < args.size(); ++i) {
        char option = OptionOf(args[i]);
        if (option == 0) {
            code = EXIT_NOT_AN_OPTION;
            continue;
        }
        const bool installing = option == 'i';
        // An option in the name's place counts as a missing name and isn't consumed: in "-i -u X"
        // the first fails and "-u X" still runs.
        if (i + 1 >= args.size() || OptionOf(args[i + 1]) != 0) {
            report(installing ? MSG_NO_INSTALL_NAME : MSG_NO_UNINSTALL_NAME, "");
            code = EXIT_FAILED;
            continue;
        }
        const std::string& library = args[++i];
        ULONG result = install(library, installing ? 1 : 0);
        if (result == PxlOwnError(PXLERR_NONE)) {
            report(installing ? MSG_INSTALLED : MSG_UNINSTALLED, library);
            code = EXIT_DONE;
        } else if (result == PxlOwnError(installing ? PXLINST_ALREADY : PXLINST_NOTINSTALLED)) {
            report(installing ? MSG_ALREADY_INSTALLED : MSG_NOT_INSTALLED, library);
            code = EXIT_ALREADY_OR_NOT_INSTALLED;
        } else {
            report(installing ? MSG_INSTALL_FAILED : MSG_UNINSTALL_FAILED, library);
            code = EXIT_FAILED;
        }
    }
    return code;
}
