// Appends little-endian fields to a file being written: what the XM and S3M writers share.
#ifndef SONGWRITER_BYTE_OUT_H
#define SONGWRITER_BYTE_OUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace songwriter {

class ByteOut {
  public:
    explicit ByteOut(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    size_t size() const { return bytes_.size(); }
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // `width` bytes of the text, cut or padded.
    void text(const std::string& s, size_t width, char pad = 0) {
        for (size_t i = 0; i < width; ++i) u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
    }
    void bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // Pads with zeros or cuts back so that the structure begun at `start` is `length` bytes long:
    // what follows then starts where the stored size says, as a reader will look for it.
    void fit(size_t start, size_t length) { bytes_.resize(start + length, 0); }
    // Pads to the next paragraph, where an S3M parapointer can name it.
    size_t align() {
        while (bytes_.size() % 16 != 0) u8(0);
        return bytes_.size();
    }
    void put_u16(size_t at, uint16_t v) {
        bytes_.at(at) = static_cast<uint8_t>(v);
        bytes_.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }

  private:
    std::vector<uint8_t>& bytes_;
};

}  // namespace songwriter

#endif
