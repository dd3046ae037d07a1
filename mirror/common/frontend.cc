// The profile is looked for in the current directory, then along DPATH.
#include "mirror/common/frontend.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mirror/common/cmdline.h"
#include "mirror/common/messages.h"
#include "mirror/common/profile_parse.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

// Opens an existing file and fails otherwise, so looking for a profile never creates one.
constexpr ULONG kReadFlags = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kReadMode = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

APIRET openProfile(const std::string& name, HFILE& file) {
    ULONG action = 0;
    return DosOpen(name.c_str(), &file, &action, 0, FILE_NORMAL, kReadFlags, kReadMode, nullptr);
}

// A plain name is looked for in the process's working directory, also when
// that lies outside every mapped drive.
std::string inWorkingDirectory(const std::string& name) {
    // Names that start with a slash or backslash, or carry a drive letter, are returned unchanged.
    // So is a plain name when the working directory cannot be read.
    const bool plain =
        !name.empty() && name[0] != '\\' && name[0] != '/' && !(name.size() >= 2 && name[1] == ':');
    char cwd[4096];
    if (!plain || ::getcwd(cwd, sizeof cwd) == nullptr) return name;
    return std::string(cwd) + "/" + name;
}

// Opens the profile, searching along DPATH when it is not in the current directory.
HFILE findProfile(std::string& name) {
    HFILE file = 0;
    const std::string here = inWorkingDirectory(name);
    if (openProfile(here, file) == NO_ERROR) {
        // The caller's name is replaced with the path that was opened, here and after the search,
        // so options.profileName ends up naming the file in use.
        name = here;
        return file;
    }
    PCSZ dpath = nullptr;
    const APIRET rc = DosScanEnv("DPATH", &dpath);
    if (rc != NO_ERROR) QvAbort(21, 21, {std::to_string(rc)});
    char found[1024] = {};
    if (DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "DPATH", name.c_str(),
                      reinterpret_cast<PBYTE>(found), sizeof found) != NO_ERROR) {
        QvAbort(22, 22, {name});
    }
    if (openProfile(found, file) != NO_ERROR) QvAbort(22, 22, {name});
    name = found;
    return file;
}

std::string readAll(HFILE file) {
    std::string text;
    char buffer[8192];
    for (;;) {
        ULONG got = 0;
        // A read error ends the loop just as the end of the file does, and the text gathered so
        // far is returned.
        if (DosRead(file, buffer, sizeof buffer, &got) != NO_ERROR || got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

void checkDrive(const std::string& drive) {
    FSALLOCATE info{};
    // Drives are numbered from 1, so "C:" gives 3. The letter must be upper case, which
    // QvParseCommandLine sees to.
    const APIRET rc = DosQueryFSInfo(ULONG(drive[0] - 'A' + 1), FSIL_ALLOC, &info, sizeof info);
    if (rc != NO_ERROR) QvAbort(7, 7, {drive, std::to_string(rc)});
}

}  // namespace

void QvStartup(int argc, const char* const* argv, QvOptions& options) {
    std::vector<QvNote> notes;
    const int stop = QvParseCommandLine(argc, argv, options, notes);
    for (const auto& note : notes) QvPutMessage(2, note);
    // The notes are printed before this exit because the last of them gives the reason for
    // stopping.
    if (stop != 0) std::exit(stop);

    if (options.profileName.empty()) options.profileName = "QV.PRO";
    const HFILE file = findProfile(options.profileName);
    const std::string text = readAll(file);
    DosClose(file);

    // The command line's notes are already printed; without clearing they would appear twice.
    notes.clear();
    QvParseProfile(text, options, notes);
    for (const auto& note : notes) QvPutMessage(2, note);

    checkDrive(options.sourceDrive);
    checkDrive(options.targetDrive);
    // Defaults are applied last, after the command line and the profile have both been read into
    // options.
    QvApplyDefaults(options);
}
