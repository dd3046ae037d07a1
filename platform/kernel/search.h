// Search along a directory list, shared by DosSearchPath and DosExecPgm.
#pragma once

#include <string>

#include "platform/kernel/types.h"

/// found: the platform path (or host path for a host entry); host: the host path.
APIRET SearchList(ULONG control, const std::string& list, const std::string& name,
                  bool wantExecutable, std::string& found, std::string& host);
