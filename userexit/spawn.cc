/*
 * Starts a program directly from an argument vector, blocks until it ends and folds a failed
 * start, an exit code or a fatal signal into one result.
 */
#include "userexit/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kelp {

SpawnResult SpawnAndWait(const std::string& hostPath, const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    // The vector must end in a null pointer; the others borrow argv's strings.
    pointers.push_back(nullptr);

    SpawnResult result;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, hostPath.c_str(), nullptr, nullptr, pointers.data(), environ);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // An interrupted wait is simply repeated.
        if (errno != EINTR) {
            result.exitCode = -1;
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Signal 9 gives 137.
        result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace kelp
