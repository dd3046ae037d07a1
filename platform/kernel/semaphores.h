// Semaphores: the 32-bit event, mutex and wait-for-any semaphores, and the
// 16-bit system semaphores named "\SEM\...". Named forms work between processes.
#pragma once

#include "platform/kernel/types.h"

constexpr ULONG DC_SEM_SHARED = 0x01;

// Event semaphores. name may be null (private) or "\SEM32\...".
APIRET DosCreateEventSem(PCSZ name, PHEV hev, ULONG attr, BOOL32 posted);
APIRET DosOpenEventSem(PCSZ name, PHEV hev);
APIRET DosCloseEventSem(HEV hev);
/// ERROR_ALREADY_POSTED when already posted (the post still counts).
APIRET DosPostEventSem(HEV hev);
/// Stores the post count since the last reset; ERROR_ALREADY_RESET when not posted.
APIRET DosResetEventSem(HEV hev, PULONG postCount);
/// ERROR_TIMEOUT when timeout (msec, or SEM_INDEFINITE_WAIT) runs out.
APIRET DosWaitEventSem(HEV hev, ULONG timeout);
APIRET DosQueryEventSem(HEV hev, PULONG postCount);

// Mutex semaphores (recursive for the owning thread).
APIRET DosCreateMutexSem(PCSZ name, PHMTX hmtx, ULONG attr, BOOL32 owned);
APIRET DosOpenMutexSem(PCSZ name, PHMTX hmtx);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout);
/// ERROR_NOT_OWNER when the caller does not own it.
APIRET DosReleaseMutexSem(HMTX hmtx);

// Wait-for-any / wait-for-all over event semaphores.
struct SEMRECORD {
    ULONG hsemCur;  ///< an HEV
    ULONG ulUser;   ///< reported by DosWaitMuxWaitSem
};
constexpr ULONG DCMW_WAIT_ANY = 0x02;
constexpr ULONG DCMW_WAIT_ALL = 0x04;
APIRET DosCreateMuxWaitSem(PCSZ name, PHMUX hmux, ULONG count, const SEMRECORD* records,
                           ULONG attr);
APIRET DosCloseMuxWaitSem(HMUX hmux);
APIRET DosWaitMuxWaitSem(HMUX hmux, ULONG timeout, PULONG user);

// 16-bit system semaphores, named "\SEM\..." and visible to every process of
// the user. A set semaphore blocks DosSemWait until it is cleared; request
// takes ownership (waiting while another owner holds it).
constexpr USHORT CSEM_PRIVATE = 0;
constexpr USHORT CSEM_PUBLIC = 1;
constexpr USHORT CSEM_NOEXCLUSIVE = 1;  ///< any process may modify it
constexpr USHORT CSEM_EXCLUSIVE = 0;
/// ERROR_ALREADY_EXISTS when the name exists.
APIRET DosCreateSem(USHORT noExclusive, PHSEM hsem, PCSZ name);
/// ERROR_SEM_NOT_FOUND when the name does not exist.
APIRET DosOpenSem(PHSEM hsem, PCSZ name);
APIRET DosCloseSem(HSEM hsem);
APIRET DosSemSet(HSEM hsem);
APIRET DosSemClear(HSEM hsem);
/// timeout in msec: -1 waits for ever, 0 returns at once (ERROR_SEM_TIMEOUT).
APIRET DosSemRequest(HSEM hsem, LONG timeout);
APIRET DosSemWait(HSEM hsem, LONG timeout);
/// Sets the semaphore, then waits until it is cleared.
APIRET DosSemSetWait(HSEM hsem, LONG timeout);
