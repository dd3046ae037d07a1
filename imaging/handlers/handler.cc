/*
 * Wraps the imaging library, the graphics engine and the user profile for the format procedures.
 * An error code is recorded against the format while the caller gets false or no bitmap, and the
 * same code later selects the message text from the module named in the handler table. A memory
 * space is opened once per object, bitmaps are selected into it, and its destructor undoes
 * whatever was reached. Properties travel as raw bytes and are accepted back only at their exact
 * size.
 */
#include "imaging/handlers/handler.h"

#include <limits>

#include "imaging/handlers/formats.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/bitmap_headers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/dev.h"
#include "platform/profile/profile.h"
#include "platform/window/win.h"

std::uint64_t gMaxLoadPels = std::numeric_limits<std::uint64_t>::max();

// Divides instead of multiplying, so huge sizes cannot overflow; testing cy first keeps zero out
// of the divisor. With a limit of 100 and cy 30, 100 / 30 gives 3, so cx 3 passes and 4 is
// refused.
bool LoadSizeAllowed(std::uint64_t cx, std::uint64_t cy) {
    return cx > 0 && cy > 0 && cx <= gMaxLoadPels / cy;
}

bool Fail(HFORMAT format, USHORT code) {
    PxlSetErrorCode(format, code);
    return false;
}

HBITMAP NoBitmap(HFORMAT format, USHORT code) {
    PxlSetErrorCode(format, code);
    return NULLHANDLE;
}

HAB AnchorOf(HFORMAT format) {
    HIAB instance = PxlQueryHiab(format);
    return instance != nullptr ? PxlQueryHab(instance) : 0;
}

HMODULE HandlerModule() {
    return HandlerTable()[0].hmod;
}

LONG LoadHandlerString(HAB hab, ULONG id, PSZ buffer, LONG size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Makes the buffer a valid empty string before the load is tried.
    buffer[0] = 0;
    return WinLoadString(hab, HandlerModule(), id, size, buffer);
}

BOOL ErrorText(HFORMAT format, USHORT code, PSZ buffer, USHORT size) {
    return LoadHandlerString(AnchorOf(format), code, buffer, size) > 0;
}

// Deselects the bitmap first and closes the context last, since the space is associated with it.
// Each handle is tested, so an open that stopped at NO_PS is cleaned up too.
MemorySpace::~MemorySpace() {
    if (selected_) GpiSetBitmap(ps_, NULLHANDLE);
    if (ps_ != NULLHANDLE) GpiDestroyPS(ps_);
    if (dc_ != NULLHANDLE) DevCloseDC(dc_);
}

MemorySpace::Result MemorySpace::open(HAB hab, LONG cx, LONG cy) {
    dc_ = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    if (dc_ == NULLHANDLE) return NO_DC;
    SIZEL size{cx, cy};
    ps_ = GpiCreatePS(hab, dc_, &size, PU_PELS | GPIA_ASSOC);
    return ps_ == NULLHANDLE ? NO_PS : OK;
}

bool MemorySpace::open(HFORMAT format, ULONG cx, ULONG cy, USHORT noPs) {
    switch (open(AnchorOf(format), static_cast<LONG>(cx), static_cast<LONG>(cy))) {
        case NO_DC:
            return Fail(format, FMTERR_DEVICECONTEXT);
        case NO_PS:
            return Fail(format, noPs);
        default:
            return true;
    }
}

// NULLHANDLE only deselects and returns false, which is not a failure in that case.
bool MemorySpace::select(HBITMAP bitmap) {
    if (selected_) GpiSetBitmap(ps_, NULLHANDLE);
    selected_ = GpiSetBitmap(ps_, bitmap) != HBM_ERROR && bitmap != NULLHANDLE;
    return selected_;
}

OwnedBitmap::~OwnedBitmap() {
    if (bitmap_ != NULLHANDLE) GpiDeleteBitmap(bitmap_);
}

void OwnedBitmap::reset(HBITMAP bitmap) {
    if (bitmap_ != NULLHANDLE) GpiDeleteBitmap(bitmap_);
    bitmap_ = bitmap;
}

bool QueryBitmap(HBITMAP bitmap, ULONG* cx, ULONG* cy, USHORT* bitCount) {
    BITMAPINFOHEADER2 header = PxlBitmapHeader(0, 0, 0);
    if (!GpiQueryBitmapInfoHeader(bitmap, &header)) return false;
    *cx = header.cx;
    *cy = header.cy;
    *bitCount = header.cBitCount;
    return true;
}

LONG ReadStoredProperties(const char* key, PVOID buffer, ULONG size) {
    // A longer entry fails the query (the buffer is too small), a shorter one reads short.
    ULONG got = size;
    return PrfQueryProfileData(HINI_USERPROFILE, kFormatInfoApp, key, buffer, &got) && got == size
               ? PXLPROP_DONE
               : PXLPROP_FAILED;
}

bool StoreProperties(const char* key, const void* buffer, ULONG size) {
    return PrfWriteProfileData(HINI_USERPROFILE, kFormatInfoApp, key, buffer, size) != 0;
}

// A null data pointer makes the profile call remove the key instead of writing it.
void DeleteStoredProperties(const char* key) {
    PrfWriteProfileData(HINI_USERPROFILE, kFormatInfoApp, key, nullptr, 0);
}
