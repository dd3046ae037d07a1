// The wastebin on the target: a flat directory that receives removed files and
// keeps them for the wastebin age.
#pragma once

#include <string>

#include "mirror/common/options.h"
#include "platform/kernel/types.h"

/// Deletes the wastebin's files older than the age (all of them for age 0),
/// reporting each.
void QvAgeWastebin(const QvOptions& options);

/// Creates the wastebin unless it exists (message 25 on failure).
void QvCreateWastebin(const QvOptions& options);

/// Moves the target file path (named name) into the wastebin and stamps it with
/// the current date. size is its listed size, for the report.
void QvMoveToWastebin(const QvOptions& options, const std::string& path, const std::string& name,
                      ULONG size);
