// Pipes, handle duplication, program execution and the process's own module.
#pragma once

#include "platform/kernel/types.h"

/// Anonymous pipe; both ends are HFILEs.
APIRET DosCreatePipe(PHFILE readEnd, PHFILE writeEnd, ULONG size);
/// Duplicates old; *newHandle 0xFFFFFFFF allocates a new handle, otherwise that
/// handle is closed first and reused (as dup2).
APIRET DosDupHandle(HFILE old, PHFILE newHandle);
/// Inheritance and other handle state: OPEN_FLAGS_NOINHERIT.
APIRET DosSetFHState(HFILE file, ULONG state);
/// OPEN_FLAGS_NOINHERIT and the access mode (OPEN_ACCESS_*) of a handle.
APIRET DosQueryFHState(HFILE file, PULONG state);

struct RESULTCODES {
    ULONG codeTerminate;  ///< TC_EXIT 0, TC_HARDERROR 1, TC_TRAP 2, TC_KILLPROCESS 3
    ULONG codeResult;     ///< exit code (or pid for EXEC_ASYNC/EXEC_ASYNCRESULT)
};
constexpr ULONG TC_EXIT = 0;
constexpr ULONG TC_HARDERROR = 1;
constexpr ULONG TC_TRAP = 2;
constexpr ULONG TC_KILLPROCESS = 3;
constexpr ULONG EXEC_SYNC = 0;
constexpr ULONG EXEC_ASYNC = 1;
constexpr ULONG EXEC_ASYNCRESULT = 2;
/// Runs program (platform or host path). args is the platform's argument block:
/// the program name, NUL, the argument string, NUL, NUL; the argument string is
/// split on blanks (double quotes group) into the child's argv. env is a list of
/// NUL-terminated "VAR=value" strings ending with an empty string, or null to
/// inherit. The child inherits handles not marked OPEN_FLAGS_NOINHERIT.
/// On failure the failing name goes into objName.
APIRET DosExecPgm(PCHAR objName, LONG cbObjName, ULONG flags, PCSZ args, PCSZ env,
                  RESULTCODES* result, PCSZ program);
constexpr ULONG DCWA_PROCESS = 0;
constexpr ULONG DCWA_PROCESSTREE = 1;
/// Waits for child pid (0: any child); ERROR_CHILD_NOT_COMPLETE with DCWW_NOWAIT
/// while it runs, ERROR_NO_CHILD_PROCESS when there is none.
APIRET DosWaitChild(ULONG action, ULONG option, RESULTCODES* result, PPID pidOut, PID pid);
constexpr ULONG DKP_PROCESSTREE = 0;
constexpr ULONG DKP_PROCESS = 1;
/// Asks the process to end (SIGTERM); ERROR_INVALID_PROCID when there is none.
APIRET DosKillProcess(ULONG action, PID pid);
