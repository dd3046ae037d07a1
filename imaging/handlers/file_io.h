// The one reader and the one writer of the handler library's formats. Every
// byte a reader takes from a file goes through FileReader, which never reads
// past the file's end and answers false (or -1) for what is not there; the
// little-endian and big-endian accessors read fixed byte blocks that the
// caller sized. FileWriter collects output in a buffer and writes it in large
// pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kernel/types.h"

/// Fields of byte blocks already read (the caller checked the block's size).
inline USHORT Le16(const BYTE* p) {
    return static_cast<USHORT>(p[0] | p[1] << 8);
}
inline ULONG Le32(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 |
           static_cast<ULONG>(p[2]) << 16 | static_cast<ULONG>(p[3]) << 24;
}
inline void PutLe16(BYTE* p, ULONG v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void PutLe32(BYTE* p, ULONG v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

/// Reads a file (or bytes in memory) through a buffer, from the position the
/// file had when the reader was made.
class FileReader {
  public:
    explicit FileReader(HFILE file);
    /// Reads bytes in memory instead of a file (tests, fuzz targets).
    FileReader(const BYTE* data, std::size_t size);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    /// The file's size when the reader was made.
    std::uint64_t size() const { return size_; }
    std::uint64_t tell() const { return bufferStart_ + at_; }
    /// Moves to an absolute position; false beyond the end (nothing moves).
    bool seek(std::uint64_t position);
    /// Exactly n bytes, or false (the bytes that were there are consumed).
    bool read(void* out, std::size_t n);
    /// Up to n bytes; how many were read.
    std::size_t readSome(void* out, std::size_t n);
    /// The next byte, -1 at the end.
    int get() {
        if (at_ < filled_) return view_[at_++];
        return refill() ? view_[at_++] : -1;
    }
    bool skip(std::uint64_t n) { return n <= size_ - tell() && seek(tell() + n); }
    /// True when the system refused a read (not merely the end of the data).
    bool failed() const { return failed_; }

  private:
    bool refill();

    HFILE file_ = 0;
    bool memory_ = false;
    const BYTE* view_ = nullptr;  // the bytes from bufferStart_ on: buffer_, or the memory read
    std::vector<BYTE> buffer_;
    std::uint64_t size_ = 0;
    std::uint64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    bool failed_ = false;
};

/// Writes a file through a buffer; the first failure sticks.
class FileWriter {
  public:
    explicit FileWriter(HFILE file) : file_(file) { buffer_.reserve(kSize); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool write(const void* data, std::size_t n);
    bool write(const std::vector<BYTE>& bytes) { return write(bytes.data(), bytes.size()); }
    bool text(const char* s);
    /// Writes what the buffer holds; false when any write failed.
    bool flush();
    bool ok() const { return ok_; }

  private:
    static constexpr std::size_t kSize = 1 << 16;
    bool put(const void* data, std::size_t n);

    HFILE file_;
    std::vector<BYTE> buffer_;
    bool ok_ = true;
};
