// The page segment writer's parts below the save procedure
// (page_segment.cc), open to tests.
#pragma once

#include <vector>

#include "platform/kernel/types.h"

/// 0x5A, the length (data + 8, big-endian), type, flag 0, sequence 0, data.
std::vector<BYTE> StructuredField(const BYTE type[3], const std::vector<BYTE>& data);
/// Code page 037 for the text, with "[" 0xAD, "]" 0xBD and "^" 0x5F.
std::vector<BYTE> ToEbcdic(const char* text);
/// The image input descriptor for rows of bytesPerRow bytes.
std::vector<BYTE> ImageInputDescriptor(ULONG bytesPerRow, ULONG height);
/// Turns a queried 1-bit row into the raster's: inverted when asked, the
/// bits beyond the width cleared.
void MonochromeRow(BYTE* row, ULONG width, bool invert);
