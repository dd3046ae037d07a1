/*
 * Buffers file input and output over the Dos calls. FileReader keeps a window of the file that
 * starts at bufferStart_, holds filled_ bytes and is consumed up to at_; for a file, the system's
 * pointer stands at the window's end, so refill can simply read on. A reader over memory uses the
 * same fields with the whole block as its window. FileWriter collects small writes and passes them
 * on in order. In both classes an error sticks, and later calls fail.
 */
#include "imaging/handlers/file_io.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

constexpr std::size_t kReadBuffer = 1 << 16;

}  // namespace

// The size comes from moving to the end and back, so reading begins where the handle already
// stood.
FileReader::FileReader(HFILE file) : file_(file), buffer_(kReadBuffer) {
    view_ = buffer_.data();
    ULONG here = 0, end = 0;
    if (DosSetFilePtr(file, 0, FILE_CURRENT, &here) != NO_ERROR ||
        DosSetFilePtr(file, 0, FILE_END, &end) != NO_ERROR ||
        DosSetFilePtr(file, static_cast<LONG>(here), FILE_BEGIN, &here) != NO_ERROR) {
        failed_ = true;
        return;
    }
    size_ = end;
    bufferStart_ = here;
}

FileReader::FileReader(const BYTE* data, std::size_t size)
    : memory_(true), view_(data), size_(size), filled_(size) {}

// Call it only when the window is used up: it steps over all filled_ bytes, read or not.
bool FileReader::refill() {
    if (memory_ || failed_) return false;
    bufferStart_ += filled_;
    at_ = filled_ = 0;
    if (bufferStart_ >= size_) return false;
    ULONG got = 0;
    const ULONG want =
        static_cast<ULONG>(std::min<std::uint64_t>(buffer_.size(), size_ - bufferStart_));
    if (DosRead(file_, buffer_.data(), want, &got) != NO_ERROR) {
        failed_ = true;
        return false;
    }
    filled_ = got;
    return got > 0;
}

bool FileReader::seek(std::uint64_t position) {
    if (position > size_ || failed_) return false;
    // The window's end counts as inside: the next read finds at_ equal to filled_ and refills from
    // there.
    if (position >= bufferStart_ && position <= bufferStart_ + filled_) {
        at_ = static_cast<std::size_t>(position - bufferStart_);
        return true;
    }
    ULONG now = 0;
    if (DosSetFilePtr(file_, static_cast<LONG>(position), FILE_BEGIN, &now) != NO_ERROR) {
        failed_ = true;
        return false;
    }
    bufferStart_ = position;
    at_ = filled_ = 0;
    return true;
}

std::size_t FileReader::readSome(void* out, std::size_t n) {
    auto* to = static_cast<BYTE*>(out);
    std::size_t done = 0;
    while (done < n && !failed_) {
        if (at_ == filled_) {
            // With 30000 bytes left in the window, a request for 100000 copies those, then reads
            // the other 70000 directly, as that is at least the 65536 of the buffer.
            if (!memory_ && n - done >= buffer_.size()) {  // straight into the caller's memory
                bufferStart_ += filled_;
                at_ = filled_ = 0;
                const ULONG want =
                    static_cast<ULONG>(std::min<std::uint64_t>(n - done, size_ - bufferStart_));
                ULONG got = 0;
                if (want == 0) break;
                if (DosRead(file_, to + done, want, &got) != NO_ERROR) failed_ = true;
                bufferStart_ += got;
                done += got;
                if (got < want) break;
                continue;
            }
            if (!refill()) break;
        }
        const std::size_t take = std::min(n - done, filled_ - at_);
        std::memcpy(to + done, view_ + at_, take);
        at_ += take;
        done += take;
    }
    return done;
}

bool FileReader::read(void* out, std::size_t n) {
    return readSome(out, n) == n;
}

// Pieces of at most 1 GiB keep each count within a ULONG; a short write counts as a failure.
bool FileWriter::put(const void* data, std::size_t n) {
    const auto* from = static_cast<const BYTE*>(data);
    while (ok_ && n > 0) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
        ULONG written = 0;
        ok_ = DosWrite(file_, from, piece, &written) == NO_ERROR && written == piece;
        from += piece;
        n -= piece;
    }
    return ok_;
}

bool FileWriter::write(const void* data, std::size_t n) {
    if (!ok_) return false;
    if (buffer_.size() + n > kSize) {
        // Buffered bytes must go out first, or a large block written directly would land ahead of
        // them.
        if (!flush()) return false;
        if (n >= kSize) return put(data, n);
    }
    const auto* from = static_cast<const BYTE*>(data);
    buffer_.insert(buffer_.end(), from, from + n);
    return true;
}

bool FileWriter::text(const char* s) {
    return write(s, std::strlen(s));
}

bool FileWriter::flush() {
    if (ok_ && !buffer_.empty()) put(buffer_.data(), buffer_.size());
    // Emptied even after a failure; ok_ keeps the loss visible to later calls.
    buffer_.clear();
    return ok_;
}
