/*
 * Moves pels between a file and the bitmap selected into a presentation space, one buffer of whole
 * lines at a time. ReadLines and WriteLines size that buffer with LinesPerChunk and report a
 * failure through Fail at the point where it occurs. GreyPels24 works on 24-bit lines on their way
 * to the file, while GreyTable does the same to colour table entries.
 */
#include "imaging/handlers/scanlines.h"

#include <algorithm>
#include <memory>
#include <new>

#include "imaging/handlers/handler.h"

ULONG LinesPerChunk(ULONG lineBytes, ULONG height) {
    // Lines of 36 bytes go 1820 at a time; a line of 70000 bytes gives 0, which is raised to 1
    // below.
    const ULONG lines = lineBytes == 0 ? height : 65535 / lineBytes;
    return std::min(std::max<ULONG>(lines, 1), height);
}

bool ReadLines(HFORMAT format, FileReader& in, HPS ps, const BITMAPINFO2& info, ULONG height,
               bool topDown) {
    const ULONG lineBytes = BitmapLineBytes(info.cBitCount, info.cx);
    const ULONG chunk = LinesPerChunk(lineBytes, height);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[std::size_t{lineBytes} * chunk]);
    if (buffer == nullptr) return Fail(format, FMTERR_MEMORY);
    for (ULONG done = 0; done < height;) {
        const ULONG lines = std::min(chunk, height - done);
        if (!in.read(buffer.get(), std::size_t{lineBytes} * lines))
            return Fail(format, FMTERR_READ);
        if (!topDown) {
            if (GpiSetBitmapBits(ps, static_cast<LONG>(done), static_cast<LONG>(lines),
                                 buffer.get(), &info) != static_cast<LONG>(lines))
                return Fail(format, FMTERR_SETBITS);
        } else {
            for (ULONG i = 0; i < lines; ++i)
                if (GpiSetBitmapBits(ps, static_cast<LONG>(height - 1 - done - i), 1,
                                     buffer.get() + std::size_t{i} * lineBytes, &info) != 1)
                    return Fail(format, FMTERR_SETBITS);
        }
        done += lines;
    }
    return true;
}

bool WriteLines(HFORMAT format, FileWriter& out, HPS ps, BITMAPINFO2* info, ULONG height,
                bool grey) {
    SIZEL size{};
    GpiQueryPS(ps, &size);
    // The width comes from the page size of ps, not from info, so ps must have been created with
    // the bitmap's width.
    const ULONG width = static_cast<ULONG>(size.cx);
    const ULONG lineBytes = BitmapLineBytes(info->cBitCount, width);
    const ULONG chunk = LinesPerChunk(lineBytes, height);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[std::size_t{lineBytes} * chunk]);
    if (buffer == nullptr) return Fail(format, FMTERR_MEMORY);
    // At lower bit counts the pels are table indexes, whose mean would be meaningless.
    const bool greyPels = grey && info->cBitCount == 24;
    for (ULONG done = 0; done < height;) {
        const ULONG lines = std::min(chunk, height - done);
        if (GpiQueryBitmapBits(ps, static_cast<LONG>(done), static_cast<LONG>(lines), buffer.get(),
                               info) != static_cast<LONG>(lines))
            return Fail(format, FMTERR_QUERYBITS);
        if (greyPels)
            for (ULONG i = 0; i < lines; ++i)
                GreyPels24(buffer.get() + std::size_t{i} * lineBytes, width);
        if (!out.write(buffer.get(), std::size_t{lineBytes} * lines))
            return Fail(format, FMTERR_WRITE);
        done += lines;
    }
    // A write error that shows only when the writer is flushed is reported as well.
    return out.flush() || Fail(format, FMTERR_WRITE);
}

void GreyPels24(BYTE* line, ULONG width) {
    for (ULONG x = 0; x < width; ++x, line += 3) {
        // The sum is an int, so 3 x 255 fits; 10, 10, 11 gives 31 / 3 = 10, rounded down.
        const BYTE mean = static_cast<BYTE>((line[0] + line[1] + line[2]) / 3);
        line[0] = line[1] = line[2] = mean;
    }
}

void GreyTable(RGB2* table, ULONG entries) {
    for (ULONG i = 0; i < entries; ++i) {
        const BYTE mean = static_cast<BYTE>((table[i].bBlue + table[i].bGreen + table[i].bRed) / 3);
        table[i].bBlue = table[i].bGreen = table[i].bRed = mean;
    }
}
