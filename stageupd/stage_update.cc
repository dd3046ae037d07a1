/*
 * Finds the staging log, cuts it into lines and carries them out one after another, reading 4096
 * bytes at a time. StageRun opens the handles and closes the two logs; Updater borrows them and
 * turns each line into a copy, a delete or nothing. A failed action is recorded and the next line
 * still runs, so one bad file does not stop the update. Failure text goes to the failure log, or
 * to err when that log cannot be opened or written.
 */
#include "stageupd/stage_update.h"

#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "stageupd/log_line.h"
#include "stageupd/stage_files.h"
#include "stageupd/stage_names.h"

namespace stage {

namespace {

// Repeats until the whole text is out, because a write may take only part of it. A write that
// succeeds with a count of zero counts as failure; otherwise the loop would never end.
bool Print(HFILE file, std::string_view text) {
    while (!text.empty()) {
        ULONG written = 0;
        if (::DosWrite(file, text.data(), ULONG(text.size()), &written) != NO_ERROR ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// The existing file directory\name found whatever the case of its name (attributes:
// normal, read-only, hidden, archive); empty when there is none.
std::string FindFile(const std::string& directory, const char* name) {
    std::string path = directory + "/" + name;
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    if (::DosFindFirst(path.c_str(), &dir, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED, &found,
                       sizeof found, &count, FIL_STANDARD) == NO_ERROR) {
        ::DosFindClose(dir);
        if (count == 0) return {};
        return directory + "/" + std::string(found.achName, found.cchName);
    }
    // The kernel's find does not search host directories: take the name as written.
    FILESTATUS3 status{};
    // A platform directory whose find failed ends here with an empty result. For a host directory,
    // system files and directories are turned down, in line with the attribute mask given to the
    // find above.
    if (!directory.starts_with('/') ||
        ::DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
        (status.attrFile & (FILE_SYSTEM | FILE_DIRECTORY)) != 0) {
        return {};
    }
    return path;
}

bool OpenFailureLog(const std::string& directory, HFILE* file) {
    std::string name = FindFile(directory, kFailureLogName);
    if (name.empty()) name = directory + "/" + kFailureLogName;
    ULONG action = 0;
    if (::DosOpen(name.c_str(), file, &action, 0, FILE_ARCHIVED,
                  OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR) {
        return false;
    }
    // An existing log is opened without being emptied, so the position must move to its end or the
    // new lines would overwrite those of earlier runs.
    ULONG position = 0;
    ::DosSetFilePtr(*file, 0, FILE_END, &position);
    return true;
}

class Updater {
  public:
    Updater(HFILE out, HFILE err, HFILE failures, bool haveFailures, std::string failureLog)
        : out_(out),
          err_(err),
          failures_(failures),
          haveFailures_(haveFailures),
          failureLog_(std::move(failureLog)) {}

    // Lines must come in log order, since a later action may depend on an earlier one. A line with
    // a bad status is reported by number and never parsed, so no action is taken on part of a
    // path.
    void run(const LogLine& line) {
        if (line.status != LineStatus::Ok) {
            const char* why = line.status == LineStatus::TooLong ? "longer than 255 characters"
                                                                 : "holds a NUL character";
            fail(" - Ignored line " + std::to_string(line.number) + " of " + kStagingLogName +
                 ": " + why + "\n");
            return;
        }
        StageAction action = ParseLogLine(line.text);
        switch (action.kind) {
            case ActionKind::Copy:
                copy(action);
                break;
            case ActionKind::Delete:
                remove(action);
                break;
            case ActionKind::Ignored:
                break;
        }
    }

    // A failure the log cannot take is not lost: it goes to err, after a
    // line that says why.
    void fail(const std::string& text) {
        // The log is tried again for each failure, even after an earlier write to it failed; only
        // the explanation on err is limited to one.
        if (haveFailures_ && Print(failures_, text)) return;
        if (!toldErr_) {
            Print(err_, "stageupd: cannot write " + failureLog_ + "; its lines follow\n");
            toldErr_ = true;
        }
        Print(err_, text);
    }

  private:
    // A failed update keeps its staged file, the only copy of the update.
    // So does a staged file that is the destination itself (another
    // spelling, a link): there is nothing to copy, and deleting it would
    // delete the destination.
    void copy(const StageAction& action) {
        Print(out_, "Updating '" + action.target + "'.....");
        const std::string source = HostName(action.source);
        const std::string target = HostName(action.target);
        // SameFile has to come first: it is false when either file is missing, so a new target or
        // an absent source still reaches FileCopy, which decides the result.
        const bool ok = !SameFile(source, target) &&
                        FileCopy(source.c_str(), target.c_str(), action.code.c_str());
        Print(out_, ok ? "Successful\n" : "Failed\n");
        if (ok) {
            // Later lines may name this file in another case, and a listing read before the copy
            // would not hold it.
            NameCreated(target);
            FileDelete(source.c_str());
            return;
        }
        fail("- Failed updating '" + action.target + "'\n");
        FILESTATUS3 status{};
        // The second line is written only if the staged file is there; when the copy failed
        // because it was missing, the first line stands alone.
        if (::DosQueryPathInfo(source.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
            fail(" - Staged file kept: '" + action.source + "'\n");
        }
    }

    void remove(const StageAction& action) {
        Print(out_, "Deleting '" + action.target + "'.....");
        bool ok = FileDelete(HostName(action.target).c_str());
        Print(out_, ok ? "Successful\n" : "Failed\n");
        if (!ok) fail(" - Failed deleting '" + action.target + "'\n");
    }

    HFILE out_;
    HFILE err_;
    HFILE failures_;
    bool haveFailures_;
    std::string failureLog_;
    bool toldErr_ = false;
};

}  // namespace

int StageRun(const std::string& directory, HFILE out, HFILE err) {
    // Holds the spelling found on disk, which both the open and the final removal use. With no
    // log, the run ends before it prints anything or creates a failure log.
    std::string logName = FindFile(directory, kStagingLogName);
    if (logName.empty()) return 0;

    Print(out, "Gatewick for Windows file update program running....\n");

    HFILE failures = 0;
    bool haveFailures = OpenFailureLog(directory, &failures);
    Updater updater(out, err, failures, haveFailures,
                    directory + (directory.starts_with('/') ? "/" : "\\") + kFailureLogName);

    HFILE log = 0;
    ULONG action = 0;
    if (::DosOpen(logName.c_str(), &log, &action, 0, FILE_NORMAL,
                  OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR) {
        // The log is kept: its actions were not carried out.
        Print(out, "Couldn't open log file, no files updated.\n");
        updater.fail("  COUSTAGE.LOG missing\n");
        if (haveFailures) ::DosClose(failures);
        return 0;
    }

    LogLineSplitter splitter;
    std::vector<LogLine> lines;
    char buffer[4096];
    for (;;) {
        ULONG got = 0;
        if (::DosRead(log, buffer, sizeof buffer, &got) != NO_ERROR || got == 0) break;
        splitter.feed(std::string_view(buffer, got), lines);
        for (const LogLine& line : lines) updater.run(line);
        // feed adds to the vector, so lines already carried out must go or they would run again
        // after the next read.
        lines.clear();
    }
    // Yields a last line that has no line end, which feed alone does not hand over.
    splitter.finish(lines);
    for (const LogLine& line : lines) updater.run(line);

    ::DosClose(log);
    if (haveFailures) ::DosClose(failures);
    // Failed actions do not keep the log, so the next run does not repeat them. The log is closed
    // before it is removed.
    FileDelete(logName.c_str());
    return 0;
}

}  // namespace stage
