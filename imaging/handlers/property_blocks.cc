// The byte forms of the properties blocks (properties.h).
#include <cstdio>
#include <cstring>

#include "imaging/handlers/file_io.h"
#include "imaging/handlers/properties.h"

// Converts the settings structures to and from byte blocks with fields at fixed offsets, so the
// layout does not depend on how the compiler pads a structure. Each reader and its writer share
// the same offsets and must change together. Neither checks the block's length or the values'
// ranges: the caller must supply a block of the full size that properties.h gives. The two default
// functions only fill structures, which a writer must still turn into bytes.
Bmp11Settings ReadBmp11(const void* block) {
    const auto* p = static_cast<const BYTE*>(block);
    return {Le16(p), Le16(p + 2)};
}

void WriteBmp11(const Bmp11Settings& s, void* block) {
    auto* p = static_cast<BYTE*>(block);
    PutLe16(p, s.bitsPerPel);
    PutLe16(p + 2, s.grey);
}

DeviceForms ReadBmp12(const void* block) {
    DeviceForms forms;
    for (int i = 0; i < kDeviceForms; ++i) {
        // Form i starts at 42 * i: form 2 at byte 84, its display width at 84 + 32 = 116.
        const BYTE* p = static_cast<const BYTE*>(block) + i * kDeviceFormSize;
        DeviceForm& f = forms[i];
        std::memcpy(f.name, p, sizeof f.name);
        // A stored name may fill all 32 bytes without a NUL, so the last byte is forced to end it.
        f.name[sizeof f.name - 1] = 0;
        f.displayWidth = Le16(p + 32);
        f.displayHeight = Le16(p + 34);
        f.bitsPerPel = Le16(p + 36);
        f.grey = Le16(p + 38);
        f.include = Le16(p + 40);
    }
    return forms;
}

void WriteBmp12(const DeviceForms& forms, void* block) {
    for (int i = 0; i < kDeviceForms; ++i) {
        BYTE* p = static_cast<BYTE*>(block) + i * kDeviceFormSize;
        const DeviceForm& f = forms[i];
        // Clearing first keeps the buffer's old bytes out of the tail of a short name; copying at
        // most 31 bytes leaves the final NUL.
        std::memset(p, 0, 32);
        std::memcpy(p, f.name, strnlen(f.name, sizeof f.name - 1));
        PutLe16(p + 32, f.displayWidth);
        PutLe16(p + 34, f.displayHeight);
        PutLe16(p + 36, f.bitsPerPel);
        PutLe16(p + 38, f.grey);
        PutLe16(p + 40, f.include);
    }
}

PageSegmentSettings ReadPageSegment(const void* block) {
    const auto* p = static_cast<const BYTE*>(block);
    PageSegmentSettings s;
    s.dither.scale = static_cast<FIXED>(Le32(p));
    s.dither.darkness = static_cast<LONG>(Le32(p + 4));
    s.pattern = Le32(p + 8);
    return s;
}

void WritePageSegment(const PageSegmentSettings& s, void* block) {
    auto* p = static_cast<BYTE*>(block);
    PutLe32(p, static_cast<ULONG>(s.dither.scale));
    // The cast keeps the bit pattern, so a negative darkness survives the round trip through
    // ReadPageSegment.
    PutLe32(p + 4, static_cast<ULONG>(s.dither.darkness));
    PutLe32(p + 8, s.pattern);
}

PostScriptSettings ReadPostScript(const void* block) {
    const auto* p = static_cast<const BYTE*>(block);
    return {Le16(p), Le16(p + 2)};
}

void WritePostScript(const PostScriptSettings& s, void* block) {
    auto* p = static_cast<BYTE*>(block);
    PutLe16(p, s.colorMode);
    PutLe16(p + 2, s.encapsulated);
}

Bmp11Settings DefaultBmp11(USHORT displayBits) {
    return {displayBits, 0};
}

DeviceForms DefaultBmp12() {
    struct Row {
        const char* name;
        USHORT cx, cy, bits;
    };
    // Every row must be filled in: a missing one would pass a null name to snprintf below.
    static const Row kRows[kDeviceForms] = {
        {"Independent", 0, 0, 4},
        {"EGA", 640, 350, 4},
        {"VGA", 640, 480, 4},
        {"Super VGA", 1024, 768, 8},
        {"Extended Graphics", 1024, 768, 8},
        {"High Resolution", 1024, 1024, 8},
    };
    DeviceForms forms;
    for (int i = 0; i < kDeviceForms; ++i) {
        std::snprintf(forms[i].name, sizeof forms[i].name, "%s", kRows[i].name);
        forms[i].displayWidth = kRows[i].cx;
        forms[i].displayHeight = kRows[i].cy;
        forms[i].bitsPerPel = kRows[i].bits;
        // Only the first form starts out included; grey keeps its initial 0.
        forms[i].include = i == 0;
    }
    return forms;
}
