// Dynamic modules: shared objects found by name along a library path.
//
// A module name "PAXEL16" (or "paxel16", "PAXEL16.DLL") matches, case-
// insensitively, lib<name>.so or <name>.so in the directories of the
// environment variable TESSARO_LIBPATH (":"-separated), then the directory of
// the running program. A name with a path is loaded from there.
#pragma once

#include "platform/kernel/types.h"

using PFN = void (*)();

/// On failure the name that failed goes into failName (up to cbFail bytes).
APIRET DosLoadModule(PSZ failName, ULONG cbFail, PCSZ moduleName, PHMODULE module);
APIRET DosFreeModule(HMODULE module);
/// Resolves a procedure by name (ordinal unused unless name is null: ERROR_PROC_NOT_FOUND).
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address);
/// Full host path of a module; module 0 is the running program.
APIRET DosQueryModuleName(HMODULE module, ULONG cb, PCHAR buffer);
APIRET DosQueryModuleHandle(PCSZ moduleName, PHMODULE module);
