// The scan-line transfer of the bitmap readers and writers: padded lines,
// bottom line first, moved between file and bitmap in chunks of at most
// 65535 bytes (but always at least one line, so wide bitmaps move too), and
// the grey conversions of the writers.
#pragma once

#include "imaging/handlers/file_io.h"
#include "imaging/shared/pxl.h"
#include "platform/graphics/bitmap.h"

/// Lines per chunk: 65535 / line size, at least 1 and at most height.
ULONG LinesPerChunk(ULONG lineBytes, ULONG height);

/// Reads height lines of info's format (bit count, colour table) from in
/// into the bitmap selected into ps, from line 0 up; topDown: the file's
/// first line is the top one. False after reporting 5 (buffer), 2 (read)
/// or 10 (transfer).
bool ReadLines(HFORMAT format, FileReader& in, HPS ps, const BITMAPINFO2& info, ULONG height,
               bool topDown);

/// Writes the lines of the bitmap selected into ps at info->cBitCount from
/// line 0 up; grey turns 24-bit pels grey. False after reporting 5 (buffer),
/// 9 (query) or 3 (write).
bool WriteLines(HFORMAT format, FileWriter& out, HPS ps, BITMAPINFO2* info, ULONG height,
                bool grey);

/// Each 24-bit pel's components become their mean (b + g + r) / 3.
void GreyPels24(BYTE* line, ULONG width);
/// Each entry's components become their mean.
void GreyTable(RGB2* table, ULONG entries);
