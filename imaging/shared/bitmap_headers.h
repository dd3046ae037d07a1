// The long bitmap header and information block of a bitmap size and bit
// count (16-byte fixed part, one plane), as the imaging family creates,
// queries and transfers bitmaps.
#pragma once

#include <memory>

#include "platform/graphics/bitmap.h"

inline BITMAPINFOHEADER2 PxlBitmapHeader(ULONG cx, ULONG cy, USHORT bitCount) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = cx;
    header.cy = cy;
    header.cPlanes = 1;
    header.cBitCount = bitCount;
    return header;
}

/// On the heap: the block holds a 256-entry colour table.
inline std::unique_ptr<BITMAPINFO2> PxlBitmapInfo(ULONG cx, ULONG cy, USHORT bitCount) {
    auto info = std::make_unique<BITMAPINFO2>();
    *info = BITMAPINFO2{};
    info->cbFix = 16;
    info->cx = cx;
    info->cy = cy;
    info->cPlanes = 1;
    info->cBitCount = bitCount;
    return info;
}
