// The properties blocks of the formats that have them, as the imaging
// library hands them over and the profile keeps them (little-endian, 16-bit
// fields unless stated), with their profile keys and sizes:
//   1.1 bitmap    "Tessaro 1.1 Format Bitmap"   4: bits per pel, grayscale flag
//   1.2 bitmap    "Tessaro 1.2 Format Bitmap" 252: six device forms of 42 bytes: name
//                 (32, NUL-terminated), display width, display height, bits
//                 per pel, grayscale flag, include flag
//   page segment  "Zeb Page Segment (PSEG)"    12: scale (32, 16.16), darkness (32),
//                                                  dither pattern handle (32)
//   PostScript    "Adobe Postscript"            4: colour mode (1 colour, 2 black
//                                                  and white), encapsulated flag
#pragma once

#include <array>

#include "imaging/shared/pxl.h"

constexpr const char* kBmp11Key = "Tessaro 1.1 Format Bitmap";
constexpr const char* kBmp12Key = "Tessaro 1.2 Format Bitmap";
constexpr const char* kPageSegmentKey = "Zeb Page Segment (PSEG)";
constexpr const char* kPostScriptKey = "Adobe Postscript";
constexpr ULONG kBmp11PropertiesSize = 4;
constexpr ULONG kDeviceFormSize = 42;
constexpr int kDeviceForms = 6;
constexpr ULONG kBmp12PropertiesSize = kDeviceFormSize * kDeviceForms;
constexpr ULONG kPageSegmentPropertiesSize = 12;
constexpr ULONG kPostScriptPropertiesSize = 4;

struct Bmp11Settings {
    USHORT bitsPerPel = 24;
    USHORT grey = 0;
};

struct DeviceForm {
    char name[32] = {};
    USHORT displayWidth = 0;
    USHORT displayHeight = 0;
    USHORT bitsPerPel = 4;
    USHORT grey = 0;
    USHORT include = 0;
};
using DeviceForms = std::array<DeviceForm, kDeviceForms>;

struct PageSegmentSettings {
    PXLDITHER dither{0x20000, 3};  ///< scale 2.0, darkness unchanged
    ULONG pattern = 0xFFFF0003u;   ///< predefined pattern 3 (diagonal, high)
};

constexpr USHORT PS_COLOR = 1;
constexpr USHORT PS_BLACKWHITE = 2;
struct PostScriptSettings {
    USHORT colorMode = PS_BLACKWHITE;
    USHORT encapsulated = 0;
};

Bmp11Settings ReadBmp11(const void* block);
void WriteBmp11(const Bmp11Settings& p, void* block);
DeviceForms ReadBmp12(const void* block);
void WriteBmp12(const DeviceForms& forms, void* block);
PageSegmentSettings ReadPageSegment(const void* block);
void WritePageSegment(const PageSegmentSettings& p, void* block);
PostScriptSettings ReadPostScript(const void* block);
void WritePostScript(const PostScriptSettings& p, void* block);

/// The defaults written at installation. The 1.1 default's bit count is
/// the display's, given here.
Bmp11Settings DefaultBmp11(USHORT displayBits);
DeviceForms DefaultBmp12();
