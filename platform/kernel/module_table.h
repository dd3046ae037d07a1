// Private to platform/kernel: the resource table of a loaded module.
#pragma once

#include "platform/kernel/resources.h"

/// The table module hmod (0: the program) exports; *table is null when it has
/// none. ERROR_INVALID_HANDLE for an unknown module.
APIRET ModuleResourceTable(HMODULE hmod, const RESOURCETABLE** table);
