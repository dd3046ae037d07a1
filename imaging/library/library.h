// What the library's parts share inside the module: the instance's error
// field, the registry's steps at start and end, the dither patterns and the
// string table.
#pragma once

#include "imaging/shared/pxl.h"

constexpr const char* kPaxelware = "Paxelware";  ///< the profile application

/// Stores one of the library's own codes in the instance.
inline void SetOwnError(HIAB instance, USHORT code) {
    instance->error = PxlOwnError(code);
}

/// Registers the libraries of "Installed DLLs"; false only when memory ran out.
bool RegisterInstalledHandlers(HIAB instance);
/// Calls every format's termination procedure, then releases the handler
/// libraries and frees the format records.
void UnregisterHandlers(HIAB instance);

/// Reads up to 12 patterns of "Dither patterns"; false when the entry is
/// missing or empty or memory runs out.
bool ReadDitherPatterns(HIAB instance);
void FreeDitherPatterns(HIAB instance);

/// Copies string id of the library into buffer (at most size bytes with the
/// NUL); the length, 0 when there is no such string or no room.
LONG LoadLibraryString(HAB hab, HMODULE module, ULONG id, PSZ buffer, USHORT size);
