// Dynamic modules: shared objects found by name along a library path.
//
// A module name "PAXEL16" (or "paxel16", "PAXEL16.DLL") matches, case-
// insensitively, lib<name>.so or <name>.so in the directories of the
// environment variable TESSARO_LIBPATH (":"-separated), then the directory of
// the running program, then <program directory>/../lib/tessaro (an installed
// tree). A name with a path is loaded from there ("C:\APPS\PAXEL16.DLL" names
// the module PAXEL16 in that directory).
#pragma once

#include "platform/kernel/types.h"

using PFN = void (*)();

/// On failure the name that failed goes into failName (up to cbFail bytes).
APIRET DosLoadModule(PSZ failName, ULONG cbFail, PCSZ moduleName, PHMODULE module);
APIRET DosFreeModule(HMODULE module);
/// Resolves a procedure by name (ordinal unused unless name is null: ERROR_PROC_NOT_FOUND).
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address);
/// Full name of a module in the platform's path form (DrvNameOf): its
/// directory, a backslash and the module name with ".DLL" ("C:\TESSARO\PXLFMT16.DLL";
/// no drive when the file lies on no mapped drive). Module 0 is the running
/// program, under its own file name. ERROR_BAD_LENGTH when cb is too small.
APIRET DosQueryModuleName(HMODULE module, ULONG cb, PCHAR buffer);
APIRET DosQueryModuleHandle(PCSZ moduleName, PHMODULE module);
