// System semaphores named "\SEM\<library>\SEMn": the first n from 0 to 99
// that no process of the user holds yet.
#pragma once

#include "platform/kernel/types.h"

constexpr int kNumberedSemCount = 100;

/// Creates the semaphore (clear); ERROR_TOO_MANY_SEMAPHORES when all 100
/// names are held, else the creation's error.
APIRET CreateNumberedSem(PCSZ library, PHSEM sem);
