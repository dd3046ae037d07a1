// Host commands of the "CMD" environment: each runs as a command line through
// the user's shell, as the platform's command processor ran them.
#pragma once

#include <string>

/// Runs text through the user's shell (SHELL when it names an executable file,
/// else /bin/sh) as "shell -c text", with the caller's standard handles, no
/// blocked signals and default signal actions; waits for it. Returns its exit
/// status (128 + n when signal n ended it), or -1 when no shell could start.
int RunShellCommand(const std::string& text);
