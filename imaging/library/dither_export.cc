// _PXLDITHERIMAGE with the instance's patterns, the patterns' reading at
// start, and the reserved image operations.
#include <cstring>

#include "imaging/library/dither.h"
#include "imaging/library/dither_core.h"
#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/library/profile_entries.h"
#include "imaging/shared/pool.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kPatterns = "Dither patterns";

}  // namespace

// Copies the stored patterns into the instance's slots, from slot 0 on, each in a pool block of
// its own. If an allocation fails, the slots filled so far keep their patterns until
// FreeDitherPatterns releases them.
bool ReadDitherPatterns(HIAB instance) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, kPaxelware, kPatterns, &size) || size == 0)
        return false;
    auto* data = static_cast<BYTE*>(PoolAlloc(instance->generalPool, size));
    if (data == nullptr) return false;
    ULONG got = size;
    bool ok = PrfQueryProfileData(HINI_USERPROFILE, kPaxelware, kPatterns, data, &got) && got > 0;
    std::size_t slot = 0;
    for (const std::vector<USHORT>& parsed : ok ? ParseDitherPatterns(data, got, PXL_DITHER_SLOTS)
                                                : std::vector<std::vector<USHORT>>{}) {
        auto* pattern = static_cast<USHORT*>(PoolAlloc(instance->generalPool, 2 * parsed.size()));
        if (pattern == nullptr) {
            ok = false;
            break;
        }
        std::memcpy(pattern, parsed.data(), 2 * parsed.size());
        instance->ditherPatterns[slot++] = pattern;
    }
    // The raw data was only needed for parsing; the slots hold copies, so it is released on
    // success and failure alike.
    PoolFree(instance->generalPool, data);
    return ok;
}

void FreeDitherPatterns(HIAB instance) {
    for (USHORT*& pattern : instance->ditherPatterns) {
        if (pattern != nullptr) PoolFree(instance->generalPool, pattern);
        // Clearing the slot makes a second call harmless to it and lets ExpDitherImage report the
        // slot as having no pattern.
        pattern = nullptr;
    }
}

HBITMAP ExpDitherImage(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN handle) {
    if (settings == nullptr || handle == 0) {
        SetOwnError(instance, PXLERR_PARAMETER);
        return 0;
    }
    const USHORT* pattern = reinterpret_cast<const USHORT*>(handle);
    // A handle is either a slot number under the high word 0xFFFF or the address of a pattern:
    // 0xFFFF0002 means slot 2. The mask is built in the handle's own type, so bits above the low
    // 32, if the type has them, must be 0 for a slot.
    if ((handle & ~static_cast<PXLPATTERN>(0xFFFF)) == 0xFFFF0000u) {
        const ULONG slot = handle & 0xFFFF;
        pattern = slot < PXL_DITHER_SLOTS ? instance->ditherPatterns[slot] : nullptr;
    }
    if (pattern == nullptr || pattern[0] == 0) {  // no such slot, or a pattern of order 0
        SetOwnError(instance, PXLERR_PARAMETER);
        return 0;
    }
    // DitherBitmap expects a clamped darkness. The value is written back to the caller's
    // structure, so 9 comes back as 5.
    settings->darkness = dither::ClampDarkness(settings->darkness);
    USHORT error = 0;
    HBITMAP result = DitherBitmap(instance->hab, bitmap, *settings, pattern, &error);
    if (result == 0) SetOwnError(instance, error);
    return result;
}

// The reserved operations return 0 or null without touching the instance's error.
HBITMAP ExpHalftoneImage(HIAB, HBITMAP) {
    return 0;
}

HBITMAP ExpSmoothImage(HIAB, HBITMAP) {
    return 0;
}

HCOLORMAP ExpCreateColorMap(HIAB, USHORT, USHORT, USHORT, USHORT, USHORT) {
    return nullptr;
}

ULONG ExpMapImageColors(ULONG, HCOLORMAP) {
    return 0;
}

BOOL ExpDestroyColorMap(HCOLORMAP) {
    return 0;
}
