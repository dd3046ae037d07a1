// Bounds-checked byte reader and writer for the formats that cross files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// Reads and writes byte sequences in a stated byte order, whatever the host's own order. A
// ByteReader walks over memory it does not own and remembers its first failed read: from then on
// reads give 0 or a null pointer and remaining() is 0, so a caller can parse a whole record and
// test ok() once at the end. A ByteWriter appends to a vector of its own, which bytes() hands out
// by reference.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    std::uint8_t u8() { return need(1) ? data_[pos_++] : 0; }
    std::uint16_t le16() {
        if (!need(2)) return 0;
        std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t le32() {
        std::uint32_t lo = le16();
        std::uint32_t hi = le16();
        return lo | (hi << 16);
    }
    std::uint16_t be16() {
        if (!need(2)) return 0;
        std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    const std::uint8_t* bytes(std::size_t n) {
        if (!need(n)) return nullptr;
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    void skip(std::size_t n) { bytes(n); }

  private:
    // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n. A failed check leaves pos_ where it was.
    bool need(std::size_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
  public:
    std::vector<std::uint8_t>& bytes() { return out_; }
    void u8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void le16(std::uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void le32(std::uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    }
    void be16(std::uint32_t v) {
        u8((v >> 8) & 0xFF);
        u8(v & 0xFF);
    }
    void raw(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }

  private:
    std::vector<std::uint8_t> out_;
};

}  // namespace gfx
