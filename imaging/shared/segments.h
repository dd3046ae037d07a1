// Whole segments from the system for the imaging family's larger buffers
// (instance records, line buffers, dialog data).
#pragma once

#include "platform/kernel/types.h"

/// size bytes of zeroed memory, or null.
PVOID PxlAllocSegment(ULONG size);
/// Releases a segment; a null pointer frees nothing and sounds two short
/// beeps (220 Hz, then 440 Hz), which point at a double release.
void PxlFreeSegment(PVOID segment);
