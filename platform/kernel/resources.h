// Resources of a module: strings, messages, menus, accelerator tables, dialog
// templates, pointers, icons, bitmaps and data of the module's own types,
// found through the module handle (0: the program itself).
//
// A module carries its resources as one table, exported under a fixed name
// and written in one of its sources:
//
//   static const unsigned char kProlog[] = {...};
//   TESSARO_RESOURCES(
//       StringResource(IDS_TITLE, "Chromax"),
//       DataResource(256, 3, kProlog, sizeof kProlog),
//       MenuResource(ID_MAIN, kMainMenu),          // platform/window/winres.h
//       DialogResource(ID_ABOUT, kAboutDialog));
//
// A program's table may also live in a static library the program links
// (every executable pulls the table in and exports it); a loaded module's
// table must be in one of the module's own sources. One table per module.
#pragma once

#include <string_view>

#include "platform/kernel/types.h"

// Resource types; a module's own types count from 256.
constexpr USHORT RT_POINTER = 1;  ///< pointers and icons
constexpr USHORT RT_BITMAP = 2;
constexpr USHORT RT_MENU = 3;
constexpr USHORT RT_DIALOG = 4;
constexpr USHORT RT_STRING = 5;
constexpr USHORT RT_ACCELTABLE = 8;
constexpr USHORT RT_RCDATA = 9;
constexpr USHORT RT_MESSAGE = 10;

// What a resource's data is.
constexpr USHORT RF_BYTES = 0;   ///< size bytes (strings without their NUL, images as files)
constexpr USHORT RF_RECORD = 1;  ///< a record of the layer that loads the type (menus, dialogs)
constexpr USHORT RF_XPM = 2;     ///< an image as XPM rows (const char* const[]), size 0

/// One resource of a module's table.
struct RESOURCE {
    USHORT type;
    USHORT id;
    USHORT form;  ///< RF_*
    const void* data;
    ULONG size;
};

/// The table a module exports as TessaroResources.
struct RESOURCETABLE {
    ULONG count;
    const RESOURCE* entries;
};

/// The module's resource table, exported under the name TessaroResources.
#define TESSARO_RESOURCES(...)                                              \
    namespace {                                                             \
    const RESOURCE kTessaroResourceEntries[] = {__VA_ARGS__};               \
    }                                                                       \
    extern "C" __attribute__((visibility("default"), used))                 \
    const RESOURCETABLE TessaroResources = {                                \
        sizeof kTessaroResourceEntries / sizeof kTessaroResourceEntries[0], \
        kTessaroResourceEntries}

/// A string of the string table (WinLoadString).
constexpr RESOURCE StringResource(USHORT id, std::string_view text) {
    return {RT_STRING, id, RF_BYTES, text.data(), static_cast<ULONG>(text.size())};
}
/// A text of the message table (WinLoadMessage).
constexpr RESOURCE MessageResource(USHORT id, std::string_view text) {
    return {RT_MESSAGE, id, RF_BYTES, text.data(), static_cast<ULONG>(text.size())};
}
/// Bytes of any type (DosGetResource): RT_RCDATA or a type from 256.
constexpr RESOURCE DataResource(USHORT type, USHORT id, const void* data, ULONG size) {
    return {type, id, RF_BYTES, data, size};
}
constexpr RESOURCE DataResource(USHORT type, USHORT id, std::string_view bytes) {
    return {type, id, RF_BYTES, bytes.data(), static_cast<ULONG>(bytes.size())};
}
/// A bitmap (GpiLoadBitmap, SS_BITMAP): an image file (BMP, PNG, ...) ...
constexpr RESOURCE BitmapResource(USHORT id, const void* file, ULONG size) {
    return {RT_BITMAP, id, RF_BYTES, file, size};
}
/// ... or XPM rows.
constexpr RESOURCE BitmapResource(USHORT id, const char* const* xpm) {
    return {RT_BITMAP, id, RF_XPM, xpm, 0};
}
/// A pointer or icon (WinLoadPointer, FCF_ICON, SS_ICON) as XPM rows; the hot
/// spot is the XPM's own (its values line "w h colours chars x y"), else the
/// centre.
constexpr RESOURCE PointerResource(USHORT id, const char* const* xpm) {
    return {RT_POINTER, id, RF_XPM, xpm, 0};
}
/// ... or an image file, the hot spot at its centre.
constexpr RESOURCE PointerResource(USHORT id, const void* file, ULONG size) {
    return {RT_POINTER, id, RF_BYTES, file, size};
}

/// A copy of resource type/id of module hmod (0: the program) in *data, to be
/// released with DosFreeResource. ERROR_INVALID_HANDLE for an unknown module,
/// ERROR_INVALID_PARAMETER for a resource the module does not have (or one
/// that is a record, not bytes).
APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID data);
APIRET DosFreeResource(PVOID data);
/// Size in bytes of resource type/id; the same errors as DosGetResource.
APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG size);

/// The entry type/id of module hmod's table, for the layers that load records
/// and images (window, graphics); the same errors as DosGetResource. The entry
/// points into the module: use it before the module may be freed.
APIRET ResFind(HMODULE hmod, ULONG type, ULONG id, const RESOURCE** entry);
