/*
 * Tries the names in ascending order and stops at the first result other than a name collision, be
 * it success or another error.
 */
#include "imaging/shared/numbered_sem.h"

#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores.h"

APIRET CreateNumberedSem(PCSZ library, PHSEM sem) {
    for (int n = 0; n < kNumberedSemCount; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "\\SEM\\%s\\SEM%d", library, n);
        APIRET rc = DosCreateSem(CSEM_NOEXCLUSIVE, sem, name);
        if (rc != ERROR_ALREADY_EXISTS) return rc;
    }
    return ERROR_TOO_MANY_SEMAPHORES;
}
