// Asynchronous timers that post or clear a semaphore.
#pragma once

#include "platform/kernel/types.h"

/// One shot: after msec posts the event semaphore hev (an HEV).
APIRET DosAsyncTimer(ULONG msec, HEV hev, PHTIMER timer);
/// Repeating: every msec posts hev until stopped.
APIRET DosStartTimer(ULONG msec, HEV hev, PHTIMER timer);
/// 16-bit forms: clear the system semaphore hsem once / every msec.
APIRET DosTimerAsync(ULONG msec, HSEM hsem, PHTIMER timer);
APIRET DosTimerStart(ULONG msec, HSEM hsem, PHTIMER timer);
APIRET DosStopTimer(HTIMER timer);
