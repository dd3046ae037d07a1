// What the fuzz targets of the format handler library share: the window
// system started once without a display, bitmaps limited to a few million
// pels (a file may ask for more; the readers refuse it as the engine would,
// before allocating), and the input as an open file handle.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz/font_leaks.h"
#include "imaging/handlers/handler.h"
#include "platform/window/window.h"

inline void StartHandlerFuzzing() {
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WinInitialize(0);
        gMaxLoadPels = std::uint64_t{1} << 22;
        return true;
    }();
    (void)started;
}

/// The bytes as a file positioned at 0 (close it after use); -1 on failure.
inline int FileOf(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz", 0);
    if (fd < 0) return -1;
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

/// Deletes what a load returned.
inline void Drop(HBITMAP bitmap) {
    if (bitmap != NULLHANDLE) GpiDeleteBitmap(bitmap);
}
