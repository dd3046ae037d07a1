// Type checks of imaging handles that never fault: a handle is read only
// after the kernel has copied its header, so a wild, freed or misaligned
// address is refused like a record of the wrong type.
#pragma once

#include "imaging/shared/pxl.h"

/// The record type (PXLT_*) of handle, or 0 for null, unreadable memory or a
/// record without the signature.
USHORT PxlHandleType(const void* handle);

/// The instance that handle belongs to when it is a live record of type
/// (an instance for PXLT_INSTANCE), else null.
HIAB PxlCheckHandle(const void* handle, USHORT type);
