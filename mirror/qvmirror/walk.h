// The walk of one RESTRICTDIR entry: source and target trees side by side,
// depth first, each directory before its subdirectories.
#pragma once

#include <string>

#include "mirror/common/options.h"
#include "mirror/qvmirror/wastebin.h"

/// Brings target:entry into line with source:entry. Returns 0; 10 when the
/// entry is not a directory on the source (nothing is done); 23 when a
/// directory could not be listed (it was reported and left as it was, and
/// the rest of the walk went on).
int QvWalk(const QvOptions& options, QvWastebin& wastebin, const std::string& entry);
