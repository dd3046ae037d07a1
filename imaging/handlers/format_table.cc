// The format table PXLQUERYHANDLERINFO hands out: eight entries, version
// 1.00 each, every one with the shared error-text procedure.
#include <cstdio>

#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"

namespace {

// One format: its texts and flags, then its procedures (null when absent).
struct Row {
    // These four texts share one type and are matched by position in the brace lists below, so
    // swapping two of them still compiles and puts the wrong text in the entry.
    const char* shortName;
    const char* description;
    const char* author;
    const char* extension;
    USHORT flags;
    // Only the GIF row sets this and terminate; the pair creates and destroys the work area its
    // loads take memory from.
    PFNPXLINIT initialize;
    PFNPXLTERM terminate;
    // Null together with load in the two write-only rows, PSEG and Postscript.
    PFNPXLRECOGNIZE recognize;
    PFNPXLLOAD load;
    PFNPXLSAVE save;
    // Goes with installed: each row below gives both or neither.
    PFNPXLPROPERTIES properties;
    PFNPXLINSTALL installed;
};

// Starts from a zeroed entry, so what is not assigned here, such as the module word HandlerModule
// reads, begins as zero. Because of the snprintf calls the table is filled at run time during
// static initialisation, and a static initialiser in another source file may find it still empty.
HANDLERENTRY MakeEntry(const Row& row) {
    HANDLERENTRY e{};
    // A text longer than its field is cut to fit and still ends in a zero byte.
    std::snprintf(e.info.szShortName, sizeof e.info.szShortName, "%s", row.shortName);
    std::snprintf(e.info.szDescription, sizeof e.info.szDescription, "%s", row.description);
    std::snprintf(e.info.szAuthor, sizeof e.info.szAuthor, "%s", row.author);
    std::snprintf(e.info.szExtension, sizeof e.info.szExtension, "%s", row.extension);
    e.info.usVersionMajor = 1;
    e.info.usVersionMinor = 0;
    e.info.fsProperties = row.flags;
    e.pfnInitialize = row.initialize;
    e.pfnTerminate = row.terminate;
    e.pfnRecognize = row.recognize;
    e.pfnLoad = row.load;
    e.pfnSave = row.save;
    e.pfnProperties = row.properties;
    // Not part of the row: the codes are string ids in one module, so a single procedure serves
    // every format.
    e.pfnErrorText = ErrorText;
    e.pfnInstallNotify = row.installed;
    return e;
}

constexpr const char* kBitmapTeam = "Tessaro imaging team, bitmap formats";

// clang-format off
HANDLERENTRY gTable[kFormatCount] = {
    MakeEntry({"Tessaro 1.1 Bitmap", "Tessaro 1.1 Bitmap File Format", kBitmapTeam, "BMP",
               PXLFMT_RASTER, nullptr, nullptr, Bmp11Recognize, Bmp11Load, Bmp11Save,
               Bmp11Properties, Bmp11Installed}),
    MakeEntry({"Tessaro 1.2 Bitmap", "Tessaro 1.2 Bitmap File Format", kBitmapTeam, "BMP",
               PXLFMT_RASTER, nullptr, nullptr, Bmp12Recognize, Bmp12Load, Bmp12Save,
               Bmp12Properties, Bmp12Installed}),
    MakeEntry({"Tessaro 2.0 Bitmap", "Tessaro 2.0 Bitmap File Format", kBitmapTeam, "BMP",
               PXLFMT_RASTER, nullptr, nullptr, Bmp20Recognize, Bmp20Load, Bmp20Save,
               nullptr, nullptr}),
    MakeEntry({"Windows 3.0 Bitmap", "Windows 3.0 Bitmap File Format", kBitmapTeam, "BMP",
               PXLFMT_RASTER, nullptr, nullptr, Bmp20Recognize, Bmp20Load, nullptr,
               nullptr, nullptr}),
    MakeEntry({"CompuServe GIF", "CompuServe Graphics Interchange Format",
               "Tessaro imaging team, GIF reader", "GIF",
               PXLFMT_RASTER, GifInitialize, GifTerminate, GifRecognize, GifLoad, nullptr,
               nullptr, nullptr}),
    MakeEntry({"Metafile", "Tessaro Metafile", "Tessaro imaging team, metafiles", "MET",
               PXLFMT_COMPOSITE, nullptr, nullptr, MetafileRecognize, MetafileLoad, MetafileSave,
               nullptr, nullptr}),
    MakeEntry({"PSEG", "Zeb Page Segment", "Tessaro imaging team, page segments", "PSG",
               PXLFMT_COMPOSITE, nullptr, nullptr, nullptr, nullptr, PageSegmentSave,
               PageSegmentProperties, PageSegmentInstalled}),
    MakeEntry({"Postscript", "Adobe Postscript Language",
               "Tessaro imaging team, PostScript writer", "PS",
               PXLFMT_COMPOSITE, nullptr, nullptr, nullptr, nullptr, PostScriptSave,
               PostScriptProperties, PostScriptInstalled}),
};
// clang-format on

}  // namespace

// Hands out the table itself, not a copy, so a module word written through this pointer is what
// HandlerModule later finds in entry 0.
HANDLERENTRY* HandlerTable() {
    return gTable;
}
