// Starts a program with an exact argument vector (no shell, no word splitting)
// and waits for it. The user exit needs this because the command line must
// reach the command processor as one argument.
#pragma once

#include <string>
#include <vector>

namespace kelp {

struct SpawnResult {
    int error = 0;     ///< errno of a failed start (ENOENT, EACCES, ...), 0 when it ran
    int exitCode = 0;  ///< the program's exit code; 128 + signal when it was killed
};

/// Runs hostPath with argv (argv[0] included) in the inherited environment.
SpawnResult SpawnAndWait(const std::string& hostPath, const std::vector<std::string>& argv);

}  // namespace kelp
