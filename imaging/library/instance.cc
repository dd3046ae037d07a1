// Instances: set-up and tear-down, status, error codes and their texts.
#include <cstring>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/pool.h"
#include "imaging/shared/segments.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"

namespace {

// The high word 0xFF00 sends ExpQueryErrorString to the library's own strings instead of a
// format's error text.
constexpr ULONG kOk = 0xFF00F000u;

void FreeRecord(HIAB instance) {
    instance->type = 0;
    instance->signature = 0;
    PxlFreeSegment(instance);
}

// Undoes a partial set-up: handlers, patterns, pools, the record.
void Discard(HIAB instance) {
    // Handlers go first, so their termination procedures run while the pools still exist; the
    // record goes last because it holds the pool pointers.
    UnregisterHandlers(instance);
    FreeDitherPatterns(instance);
    if (instance->generalPool != nullptr) PoolDestroy(instance->generalPool);
    if (instance->formatPool != nullptr) PoolDestroy(instance->formatPool);
    FreeRecord(instance);
}

}  // namespace

ULONG ExpInitialize(HAB hab, PHIAB out, HMODULE module) {
    if (out == nullptr) return PxlOwnError(PXLERR_PARAMETER);
    *out = nullptr;
    auto* instance = static_cast<HIAB>(PxlAllocSegment(sizeof(PXLINSTANCE)));
    if (instance == nullptr) return PxlOwnError(PXLERR_NOMEMORY);
    // Zeroing lets Discard tell which pools were created when set-up stops halfway.
    std::memset(instance, 0, sizeof *instance);
    instance->type = PXLT_INSTANCE;
    instance->signature = PXL_SIGNATURE;
    instance->module = module;
    instance->hab = hab;
    instance->error = kOk;
    // The first step that fails stops the rest; a missing list of dither patterns also ends the
    // start with PXLERR_INIT.
    if (PoolCreate(nullptr, &instance->formatPool) != 0 ||
        PoolCreate(nullptr, &instance->generalPool) != 0 || !RegisterInstalledHandlers(instance) ||
        !ReadDitherPatterns(instance)) {
        Discard(instance);
        return PxlOwnError(PXLERR_INIT);
    }
    // Handlers are initialised only once the steps above have succeeded, and the caller gets the
    // instance after that.
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        HFORMAT format = instance->formats[i];
        if (format->entry.pfnInitialize != nullptr) format->entry.pfnInitialize(format);
    }
    *out = instance;
    return kOk;
}

BOOL ExpTerminate(HIAB instance) {
    Discard(instance);
    return TRUE;
}

HAB ExpQueryHab(HIAB instance) {
    return instance->hab;
}

ULONG ExpQueryStatus(HIAB instance) {
    return instance->status | static_cast<ULONG>(instance->flags) << 16;
}

ULONG ExpQueryErrorCode(HIAB instance) {
    // Reading takes the error away: a second call returns kOk until another error is stored.
    ULONG error = instance->error;
    instance->flags &= ~PXLF_HANDLERERROR;
    instance->error = kOk;
    return error;
}

LONG ExpQueryErrorString(HIAB instance, PSZ buffer, USHORT size) {
    HMODULE self;
    if (DosQueryModuleHandle("PAXEL16", &self) != NO_ERROR) return -1;
    // The code is consumed here even when the buffer proves unusable, but stays when the module
    // lookup above failed.
    ULONG error = ExpQueryErrorCode(instance);
    if (buffer == nullptr || size == 0) return -1;
    const auto code = static_cast<USHORT>(error & 0xFFFF);
    // Other high words are a format's index: 0x00020005 is code 5 of format 2, as ExpSetErrorCode
    // packs it.
    const auto high = static_cast<USHORT>(error >> 16);
    LONG length;
    if (high == 0xFF00) {
        length = LoadLibraryString(instance->hab, self, code, buffer, size);
    } else if (high >= instance->formatCount ||
               instance->formats[high]->entry.pfnErrorText == nullptr) {
        length = LoadLibraryString(instance->hab, self, PXLERR_INTERNAL, buffer, size);
    } else {
        HFORMAT format = instance->formats[high];
        // A handler that reports success without writing then counts as an empty text, which ends
        // in -1.
        buffer[0] = 0;
        length = format->entry.pfnErrorText(format, code, buffer, size)
                     ? static_cast<LONG>(strnlen(buffer, size))
                     : 0;
        if (length == size) {  // the handler filled the buffer without a NUL
            buffer[size - 1] = 0;
            length = size - 1;
        }
    }
    return length > 0 ? length : -1;
}

BOOL ExpSetErrorCode(HFORMAT format, USHORT code) {
    LONG index = PxlQueryFormatIndex(format);
    if (index < 0) return FALSE;
    HIAB instance = format->instance;
    // This flag makes ExpLoadImage and ExpSaveImage keep the handler's code when it fails, rather
    // than store PXLERR_LOAD or PXLERR_SAVE over it.
    instance->flags |= PXLF_HANDLERERROR;
    instance->error = static_cast<ULONG>(index) << 16 | code;
    return TRUE;
}

HIAB ExpQueryHiab(HFORMAT format) {
    return format->instance;
}
