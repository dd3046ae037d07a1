// What the formats of the handler library "PXLFMT16" share: their error
// codes (texts in the module's string table), the anchor and module a
// procedure works with, a memory device context with its presentation
// space, and the profile keys behind the formats' properties.
#pragma once

#include <cstdint>

#include "imaging/shared/pxl.h"

/// The library's error codes, reported with _PXLSETERRORCODE.
enum FormatError : USHORT {
    FMTERR_NOPROPERTIES = 0,
    FMTERR_OPEN = 1,
    FMTERR_READ = 2,
    FMTERR_WRITE = 3,
    FMTERR_SEEK = 4,
    FMTERR_MEMORY = 5,
    FMTERR_DEVICECONTEXT = 6,
    FMTERR_PRESSPACE = 7,
    FMTERR_CREATEBITMAP = 8,
    FMTERR_QUERYBITS = 9,
    FMTERR_SETBITS = 10,
    FMTERR_COLORS = 11,
    FMTERR_NODISPLAYFORM = 12,
    FMTERR_NOFORMS = 13,
    FMTERR_24BITDISPLAY = 14,
    FMTERR_BITMAPFORMAT = 15,
    FMTERR_ENCODING = 16,
    FMTERR_BOUNDARY = 17,
    FMTERR_COMPRESSION = 18,
    FMTERR_PIF = 19,
};

// Strings of the module besides the error texts.
constexpr USHORT FMTSTR_GENERATED = 2048;  ///< first comment of a page segment
constexpr USHORT FMTSTR_CREDIT1 = 2049;
constexpr USHORT FMTSTR_CREDIT2 = 2050;

/// The profile application of the formats' properties.
constexpr const char* kFormatInfoApp = "Paxelware Format Info";

/// Reports code for format through the imaging library; returns false.
bool Fail(HFORMAT format, USHORT code);
/// The same for the load procedures: returns no bitmap.
HBITMAP NoBitmap(HFORMAT format, USHORT code);
/// The anchor of the format's instance (0 when there is none).
HAB AnchorOf(HFORMAT format);
/// The library's own module: the module word of its table's first entry,
/// which the imaging library fills in at registration.
HMODULE HandlerModule();

/// Loads string id of the module into buffer; its length, 0 for none.
LONG LoadHandlerString(HAB hab, ULONG id, PSZ buffer, LONG size);

/// The error-text procedure of every format.
BOOL ErrorText(HFORMAT format, USHORT code, PSZ buffer, USHORT size);

/// Bitmaps larger than this many pels are refused by the readers before
/// anything is allocated, as if the graphics engine had refused them (error
/// 8). The engine's own limit holds anyway; fuzz targets lower this one.
extern std::uint64_t gMaxLoadPels;
bool LoadSizeAllowed(std::uint64_t cx, std::uint64_t cy);

/// A memory device context with a presentation space, released (and any
/// bitmap deselected) on destruction.
class MemorySpace {
  public:
    enum Result { OK, NO_DC, NO_PS };
    MemorySpace() = default;
    MemorySpace(const MemorySpace&) = delete;
    MemorySpace& operator=(const MemorySpace&) = delete;
    ~MemorySpace();
    /// Opens the context and a space of cx x cy pels.
    Result open(HAB hab, LONG cx, LONG cy);
    /// The same with the anchor of the format; false after reporting 6 (no
    /// context) or noPs (no space).
    bool open(HFORMAT format, ULONG cx, ULONG cy, USHORT noPs = FMTERR_PRESSPACE);
    bool select(HBITMAP bitmap);
    HPS ps() const { return ps_; }
    HDC dc() const { return dc_; }

  private:
    HDC dc_ = NULLHANDLE;
    HPS ps_ = NULLHANDLE;
    bool selected_ = false;
};

/// A bitmap deleted on destruction unless released.
class OwnedBitmap {
  public:
    explicit OwnedBitmap(HBITMAP bitmap = NULLHANDLE) : bitmap_(bitmap) {}
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    ~OwnedBitmap();
    HBITMAP get() const { return bitmap_; }
    void reset(HBITMAP bitmap);
    HBITMAP release() {
        HBITMAP b = bitmap_;
        bitmap_ = NULLHANDLE;
        return b;
    }

  private:
    HBITMAP bitmap_;
};

/// Width, height and bit count of a bitmap; false for a bad handle.
bool QueryBitmap(HBITMAP bitmap, ULONG* cx, ULONG* cy, USHORT* bitCount);

// Profile-backed properties: one key per format in kFormatInfoApp.
/// PXLPROP_DONE when exactly size bytes were read into buffer, else PXLPROP_FAILED.
LONG ReadStoredProperties(const char* key, PVOID buffer, ULONG size);
bool StoreProperties(const char* key, const void* buffer, ULONG size);
void DeleteStoredProperties(const char* key);
