/*
 * Wraps the kernel's page allocation so that callers test one pointer instead of a return code,
 * and a null release never reaches DosFreeMem.
 */
#include "imaging/shared/segments.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/tones.h"

PVOID PxlAllocSegment(ULONG size) {
    PVOID p = nullptr;
    if (DosAllocMem(&p, size, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return nullptr;
    return p;
}

void PxlFreeSegment(PVOID segment) {
    if (segment == nullptr) {
        DosBeep(220, 50);
        DosBeep(440, 50);
        return;
    }
    DosFreeMem(segment);
}
