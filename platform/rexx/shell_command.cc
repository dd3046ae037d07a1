/*
 * Starts one shell per command with posix_spawn and blocks until it ends, folding exit status,
 * fatal signal or failure into one int.
 */
#include "platform/rexx/shell_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

std::string userShell() {
    const char* shell = std::getenv("SHELL");
    if (shell != nullptr && shell[0] == '/' && ::access(shell, X_OK) == 0) return shell;
    return "/bin/sh";
}

}  // namespace

int RunShellCommand(const std::string& text) {
    std::string shell = userShell();
    // Without a NUL, find gives npos and substr keeps the whole text.
    std::string command = text.substr(0, text.find('\0'));
    char* argv[] = {shell.data(), const_cast<char*>("-c"), command.data(), nullptr};

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    // Ignored signals and the blocked mask survive exec, so the command would otherwise inherit
    // the caller's.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, shell.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return -1;

    int status = 0;
    // A handled signal interrupts the wait; giving up then would leave the child unreaped.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Signal 15 gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
