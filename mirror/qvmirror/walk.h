// The walk of one RESTRICTDIR entry: source and target trees side by side,
// depth first, each directory before its subdirectories.
#pragma once

#include <string>

#include "mirror/common/options.h"

/// Brings target:entry into line with source:entry. Returns 0, or 23 when a
/// directory listing failed (the run then ends with that code).
int QvWalk(const QvOptions& options, const std::string& entry);
