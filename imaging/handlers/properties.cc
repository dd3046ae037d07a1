// The properties procedures of the formats that have properties, and their
// install notifications, which write the defaults into the profile when
// the library is installed and delete them when it is removed. The
// protocol: a null buffer asks for the block's size; action 0 reads the
// block from the profile (PXLPROP_DONE only when the stored entry has
// exactly that size); action 1 runs the format's dialog on the block.
#include <vector>

#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"
#include "imaging/handlers/properties.h"
#include "imaging/handlers/property_dialogs.h"
#include "platform/graphics/dev.h"

namespace {

LONG Properties(PVOID buffer, USHORT action, const char* key, ULONG size, USHORT dialog) {
    if (buffer == nullptr) return static_cast<LONG>(size);
    switch (action) {
        case PXLPROP_QUERY:
            return ReadStoredProperties(key, buffer, size);
        case PXLPROP_DIALOG:
            return RunPropertiesDialog(dialog, buffer);
        default:
            return PXLPROP_FAILED;
    }
}

template <typename Write>
BOOL Installed(USHORT installed, const char* key, ULONG size, Write write) {
    if (installed == 0) {
        DeleteStoredProperties(key);
        return TRUE;
    }
    std::vector<BYTE> block(size);
    write(block.data());
    StoreProperties(key, block.data(), size);
    return TRUE;
}

}  // namespace

LONG Bmp11Properties(HFORMAT, PVOID buffer, USHORT action) {
    return Properties(buffer, action, kBmp11Key, kBmp11PropertiesSize, IDD_BMP11);
}

LONG Bmp12Properties(HFORMAT, PVOID buffer, USHORT action) {
    return Properties(buffer, action, kBmp12Key, kBmp12PropertiesSize, IDD_BMP12);
}

LONG PageSegmentProperties(HFORMAT, PVOID buffer, USHORT action) {
    return Properties(buffer, action, kPageSegmentKey, kPageSegmentPropertiesSize, IDD_PAGESEGMENT);
}

LONG PostScriptProperties(HFORMAT, PVOID buffer, USHORT action) {
    return Properties(buffer, action, kPostScriptKey, kPostScriptPropertiesSize, IDD_POSTSCRIPT);
}

BOOL Bmp11Installed(HFORMAT format, USHORT installed) {
    if (installed == 0) return Installed(0, kBmp11Key, kBmp11PropertiesSize, [](BYTE*) {});
    // The display's colour bit count, as a memory device context reports it.
    const HDC dc = DevOpenDC(AnchorOf(format), OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    if (dc == NULLHANDLE) return FALSE;
    LONG bits = 24;
    DevQueryCaps(dc, CAPS_COLOR_BITCOUNT, 1, &bits);
    DevCloseDC(dc);
    return Installed(1, kBmp11Key, kBmp11PropertiesSize, [bits](BYTE* block) {
        WriteBmp11(DefaultBmp11(static_cast<USHORT>(bits)), block);
    });
}

BOOL Bmp12Installed(HFORMAT, USHORT installed) {
    return Installed(installed, kBmp12Key, kBmp12PropertiesSize,
                     [](BYTE* block) { WriteBmp12(DefaultBmp12(), block); });
}

BOOL PageSegmentInstalled(HFORMAT, USHORT installed) {
    return Installed(installed, kPageSegmentKey, kPageSegmentPropertiesSize,
                     [](BYTE* block) { WritePageSegment(PageSegmentSettings{}, block); });
}

BOOL PostScriptInstalled(HFORMAT, USHORT installed) {
    return Installed(installed, kPostScriptKey, kPostScriptPropertiesSize,
                     [](BYTE* block) { WritePostScript(PostScriptSettings{}, block); });
}
