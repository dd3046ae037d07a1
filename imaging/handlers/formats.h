// The handler procedures of the eight formats and the table that lists them
// (format_table.cc), in table order:
//   0 "Tessaro 1.1 Bitmap"  bmp_1x.cc      4 "CompuServe GIF"  gif.cc
//   1 "Tessaro 1.2 Bitmap"  bmp_1x.cc      5 "Metafile"        metafile.cc
//   2 "Tessaro 2.0 Bitmap"  bmp_2x.cc      6 "PSEG"            page_segment.cc
//   3 "Windows 3.0 Bitmap"  bmp_2x.cc      7 "Postscript"      postscript.cc
// Properties and install notifications: properties.cc.
#pragma once

#include "imaging/shared/pxl.h"

constexpr USHORT kFormatCount = 8;

/// The library's table: kFormatCount entries in its data, their module words
/// written by the imaging library.
HANDLERENTRY* HandlerTable();

// Bitmap 1.1 and 1.2.
BOOL Bmp11Recognize(HFORMAT format, HFILE file);
HBITMAP Bmp11Load(HFORMAT format, HFILE file, PVOID loadParameter);
BOOL Bmp11Save(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);
BOOL Bmp12Recognize(HFORMAT format, HFILE file);
HBITMAP Bmp12Load(HFORMAT format, HFILE file, PVOID loadParameter);
BOOL Bmp12Save(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);

// Bitmap 2.0 and Windows 3.0 (one recognition and load for both).
BOOL Bmp20Recognize(HFORMAT format, HFILE file);
HBITMAP Bmp20Load(HFORMAT format, HFILE file, PVOID loadParameter);
BOOL Bmp20Save(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);

// GIF (read only).
BOOL GifInitialize(HFORMAT format);
BOOL GifTerminate(HFORMAT format);
BOOL GifRecognize(HFORMAT format, HFILE file);
HBITMAP GifLoad(HFORMAT format, HFILE file, PVOID loadParameter);

// Metafile.
BOOL MetafileRecognize(HFORMAT format, HFILE file);
HBITMAP MetafileLoad(HFORMAT format, HFILE file, PVOID loadParameter);
BOOL MetafileSave(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);

// Page segment and PostScript (write only).
BOOL PageSegmentSave(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);
BOOL PostScriptSave(HFORMAT format, HFILE file, PVOID properties, HBITMAP bitmap);

// Properties and install notifications (properties.cc).
LONG Bmp11Properties(HFORMAT format, PVOID buffer, USHORT action);
LONG Bmp12Properties(HFORMAT format, PVOID buffer, USHORT action);
LONG PageSegmentProperties(HFORMAT format, PVOID buffer, USHORT action);
LONG PostScriptProperties(HFORMAT format, PVOID buffer, USHORT action);
BOOL Bmp11Installed(HFORMAT format, USHORT installed);
BOOL Bmp12Installed(HFORMAT format, USHORT installed);
BOOL PageSegmentInstalled(HFORMAT format, USHORT installed);
BOOL PostScriptInstalled(HFORMAT format, USHORT installed);
