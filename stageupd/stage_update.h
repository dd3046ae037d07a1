// One run of the staged update: applies the actions of "COUSTAGE.LOG" in
// directory, records failures in "STAGEERR.LOG" there, removes the staging log.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace stage {

constexpr const char* kStagingLogName = "COUSTAGE.LOG";
constexpr const char* kFailureLogName = "STAGEERR.LOG";

/// Runs the update for the logs in directory (a host or platform path), printing
/// progress to out. Failures that STAGEERR.LOG cannot take go to err. Returns
/// the exit code (always 0).
int StageRun(const std::string& directory, HFILE out, HFILE err = 2);

}  // namespace stage
