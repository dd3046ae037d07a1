// Threads, priorities and critical sections.
#pragma once

#include "platform/kernel/types.h"

using PFNTHREAD = void (*)(ULONG_PTR arg);

constexpr ULONG CREATE_READY = 0;
constexpr ULONG CREATE_SUSPENDED = 1;
constexpr ULONG STACK_SPARSE = 0;
constexpr ULONG STACK_COMMITTED = 2;

/// Starts fn(arg) on a new thread with the given stack size (rounded up to the
/// system minimum). The thread id is stored in *tid. CREATE_SUSPENDED: the
/// thread waits for DosResumeThread before fn runs.
APIRET DosCreateThread(PTID tid, PFNTHREAD fn, ULONG_PTR arg, ULONG flags, ULONG stackSize);
/// Stops a thread of DosCreateThread until as many DosResumeThread calls; it
/// is stopped when the call returns. A thread cannot suspend itself
/// (ERROR_INVALID_THREADID). Whatever it holds stays held meanwhile.
APIRET DosSuspendThread(TID tid);
/// ERROR_NOT_FROZEN when the thread is not suspended.
constexpr APIRET ERROR_NOT_FROZEN = 90;
APIRET DosResumeThread(TID tid);
/// Waits for thread *tid to end (DCWW_WAIT) or checks it (DCWW_NOWAIT:
/// ERROR_THREAD_NOT_TERMINATED while it runs). A tid of 0 waits for any thread.
constexpr APIRET ERROR_THREAD_NOT_TERMINATED = 294;
APIRET DosWaitThread(PTID tid, ULONG option);
/// Ends the calling thread (EXIT_THREAD) or the process (EXIT_PROCESS) with result.
constexpr ULONG EXIT_THREAD = 0;
constexpr ULONG EXIT_PROCESS = 1;
[[noreturn]] void DosExit(ULONG action, ULONG result);

/// Priority: scope PRTYS_PROCESS / PRTYS_THREAD, class, delta -31..+31 within
/// the class. Mapped onto Linux nice values where permitted; a refused raise is
/// not an error (the platform's programs only ask, they never rely on it).
constexpr ULONG PRTYS_PROCESS = 0;
constexpr ULONG PRTYS_PROCESSTREE = 1;
constexpr ULONG PRTYS_THREAD = 2;
constexpr ULONG PRTYC_NOCHANGE = 0;
constexpr ULONG PRTYC_IDLETIME = 1;
constexpr ULONG PRTYC_REGULAR = 2;
constexpr ULONG PRTYC_TIMECRITICAL = 3;
constexpr ULONG PRTYC_FOREGROUNDSERVER = 4;
APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id);

/// Id of the calling thread (1 for the main thread) and of the process.
TID DosQueryThreadId();
PID DosQueryProcessId();

/// Process critical section: while a thread holds it, the layer's other
/// critical-section users wait. Nested enters count.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();

/// Suspends the calling thread for msec milliseconds (0 yields).
APIRET DosSleep(ULONG msec);
