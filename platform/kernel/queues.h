// Named queues "\QUEUES\...": the creating process owns the queue and is its
// only reader; any process of the user may open it and write. Elements carry
// a request word, a length and a data address. An address inside shared memory
// (a named segment or a giveable object) travels as its token and arrives as
// the reader's own address for the same bytes.
#pragma once

#include "platform/kernel/threads.h"  // DCWW_WAIT, DCWW_NOWAIT
#include "platform/kernel/types.h"

constexpr ULONG QUE_FIFO = 0;
constexpr ULONG QUE_LIFO = 1;
constexpr ULONG QUE_PRIORITY = 2;
constexpr ULONG QUE_NOCONVERT_ADDRESS = 0;
constexpr ULONG QUE_CONVERT_ADDRESS = 4;

struct REQUESTDATA {
    PID pid;       ///< process that wrote the element
    ULONG ulData;  ///< the writer's request word
};

/// ERROR_QUE_DUPLICATE when the name exists; ERROR_QUE_INVALID_NAME for a bad name.
APIRET DosCreateQueue(PHQUEUE hq, ULONG priority, PCSZ name);
/// ERROR_QUE_NAME_NOT_EXIST when no process owns the name; *ownerPid is the owner.
APIRET DosOpenQueue(PPID ownerPid, PHQUEUE hq, PCSZ name);
APIRET DosCloseQueue(HQUEUE hq);
/// Appends an element. Never loses one: blocks briefly when the owner lags.
APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID data, ULONG priority);
/// Owner only. element 0 takes the first; wait DCWW_WAIT (0) waits without limit,
/// DCWW_NOWAIT (1) returns ERROR_QUE_EMPTY. hev is unused unless wait is DCWW_NOWAIT.
APIRET DosReadQueue(HQUEUE hq, REQUESTDATA* request, PULONG cbData, PPVOID data, ULONG element,
                    BOOL32 wait, PBYTE priority, HEV hev);
/// Owner only: looks at an element without removing it. *element 0 = first;
/// on return it names the element for a following DosPeekQueue or DosReadQueue.
APIRET DosPeekQueue(HQUEUE hq, REQUESTDATA* request, PULONG cbData, PPVOID data, PULONG element,
                    BOOL32 wait, PBYTE priority, HEV hev);
/// Exact: takes in every waiting element, so a reader that only asks whether
/// more wait, during a burst, peeks instead (which keeps the owner's memory bounded).
APIRET DosQueryQueue(HQUEUE hq, PULONG count);
/// Owner only: discards every element.
APIRET DosPurgeQueue(HQUEUE hq);
