// The viewer's one dialog: the adapters to choose from and every field of
// the chosen one's status.
#pragma once

#include "lanstatus/dir_status.h"
#include "platform/window/win.h"

namespace lanpeek {

constexpr const char* kTitle = "LAN Adapter Lanpeek";
constexpr const char* kVersion = "Ver. 1.02";

/// Runs dialog 1259 modally on the desktop over the start-up probe.
void RunLanpeekDialog(const Probe& probe);

}  // namespace lanpeek
