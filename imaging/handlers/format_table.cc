// The format table PXLQUERYHANDLERINFO hands out: eight entries, version
// 1.00 each, every one with the shared error-text procedure.
#include <cstdio>

#include "imaging/handlers/formats.h"
#include "imaging/handlers/handler.h"

namespace {

struct Row {
    const char* shortName;
    const char* description;
    const char* author;
    const char* extension;
    USHORT flags;
};

HANDLERENTRY MakeEntry(const Row& row) {
    HANDLERENTRY e{};
    std::snprintf(e.info.szShortName, sizeof e.info.szShortName, "%s", row.shortName);
    std::snprintf(e.info.szDescription, sizeof e.info.szDescription, "%s", row.description);
    std::snprintf(e.info.szAuthor, sizeof e.info.szAuthor, "%s", row.author);
    std::snprintf(e.info.szExtension, sizeof e.info.szExtension, "%s", row.extension);
    e.info.usVersionMajor = 1;
    e.info.usVersionMinor = 0;
    e.info.fsProperties = row.flags;
    e.pfnErrorText = ErrorText;
    return e;
}

constexpr const char* kBitmapTeam = "Tessaro imaging team, bitmap formats";

HANDLERENTRY gTable[kFormatCount] = {
    [] {
        HANDLERENTRY e = MakeEntry({"Tessaro 1.1 Bitmap", "Tessaro 1.1 Bitmap File Format",
                                    kBitmapTeam, "BMP", PXLFMT_RASTER});
        e.pfnRecognize = Bmp11Recognize;
        e.pfnLoad = Bmp11Load;
        e.pfnSave = Bmp11Save;
        e.pfnProperties = Bmp11Properties;
        e.pfnInstallNotify = Bmp11Installed;
        return e;
    }(),
    [] {
        HANDLERENTRY e = MakeEntry({"Tessaro 1.2 Bitmap", "Tessaro 1.2 Bitmap File Format",
                                    kBitmapTeam, "BMP", PXLFMT_RASTER});
        e.pfnRecognize = Bmp12Recognize;
        e.pfnLoad = Bmp12Load;
        e.pfnSave = Bmp12Save;
        e.pfnProperties = Bmp12Properties;
        e.pfnInstallNotify = Bmp12Installed;
        return e;
    }(),
    [] {
        HANDLERENTRY e = MakeEntry({"Tessaro 2.0 Bitmap", "Tessaro 2.0 Bitmap File Format",
                                    kBitmapTeam, "BMP", PXLFMT_RASTER});
        e.pfnRecognize = Bmp20Recognize;
        e.pfnLoad = Bmp20Load;
        e.pfnSave = Bmp20Save;
        return e;
    }(),
    [] {
        HANDLERENTRY e = MakeEntry({"Windows 3.0 Bitmap", "Windows 3.0 Bitmap File Format",
                                    kBitmapTeam, "BMP", PXLFMT_RASTER});
        e.pfnRecognize = Bmp20Recognize;
        e.pfnLoad = Bmp20Load;
        return e;
    }(),
    [] {
        HANDLERENTRY e = MakeEntry({"CompuServe GIF", "CompuServe Graphics Interchange Format",
                                    "Tessaro imaging team, GIF reader", "GIF", PXLFMT_RASTER});
        e.pfnInitialize = GifInitialize;
        e.pfnTerminate = GifTerminate;
        e.pfnRecognize = GifRecognize;
        e.pfnLoad = GifLoad;
        return e;
    }(),
    [] {
        HANDLERENTRY e = MakeEntry({"Metafile", "Tessaro Metafile",
                                    "Tessaro imaging team, metafiles", "MET", PXLFMT_COMPOSITE});
        e.pfnRecognize = MetafileRecognize;
        e.pfnLoad = MetafileLoad;
        e.pfnSave = MetafileSave;
        return e;
    }(),
    [] {
        HANDLERENTRY e =
            MakeEntry({"PSEG", "Zeb Page Segment", "Tessaro imaging team, page segments", "PSG",
                       PXLFMT_COMPOSITE});
        e.pfnSave = PageSegmentSave;
        e.pfnProperties = PageSegmentProperties;
        e.pfnInstallNotify = PageSegmentInstalled;
        return e;
    }(),
    [] {
        HANDLERENTRY e =
            MakeEntry({"Postscript", "Adobe Postscript Language",
                       "Tessaro imaging team, PostScript writer", "PS", PXLFMT_COMPOSITE});
        e.pfnSave = PostScriptSave;
        e.pfnProperties = PostScriptProperties;
        e.pfnInstallNotify = PostScriptInstalled;
        return e;
    }(),
};

}  // namespace

HANDLERENTRY* HandlerTable() {
    return gTable;
}
