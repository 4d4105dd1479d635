// Reads a file through the hooks with its own idea of the position, so that nothing is read from
// outside the file whatever the stored offsets say: bytes past the end read as zero.
#ifndef YOLKA_PLAYER_FILE_READER_H
#define YOLKA_PLAYER_FILE_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "file_stream.h"

namespace yolka {

class Reader {
  public:
    explicit Reader(FileStream* stream) : stream_(stream) {
        stream_seek(stream_, 0, 2);
        size_ = std::max<int32_t>(stream_tell(stream_), 0);
        stream_seek(stream_, 0, 0);
    }

    int64_t size() const { return size_; }
    int64_t position() const { return position_; }
    bool at_end() const { return position_ >= size_; }
    void seek(int64_t position) { position_ = std::clamp<int64_t>(position, 0, size_); }
    void skip(int64_t count) { seek(position_ + count); }

    void read(void* destination, int64_t count) {
        auto* out = static_cast<uint8_t*>(destination);
        while (count > 0) {
            if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_length_) {
                const int64_t n = std::min(count, buffer_start_ + buffer_length_ - position_);
                std::memcpy(out, buffer_ + (position_ - buffer_start_), static_cast<size_t>(n));
                out += n;
                count -= n;
                position_ += n;
            } else if (count >= static_cast<int64_t>(sizeof buffer_)) {
                const int64_t got = fetch(out, count);
                out += got;
                count -= got;
                position_ += got;
                if (got == 0) break;
            } else {
                buffer_start_ = position_;
                buffer_length_ = fetch(buffer_, sizeof buffer_);
                if (buffer_length_ == 0) break;
            }
        }
        if (count > 0) std::memset(out, 0, static_cast<size_t>(count));
        position_ = std::min(position_ + count, size_);
    }

    uint8_t u8() {
        const int64_t at = position_ - buffer_start_;
        if (at >= 0 && at < buffer_length_) {  // the common case, one byte of a packed pattern
            ++position_;
            return buffer_[at];
        }
        uint8_t b[1];
        read(b, 1);
        return b[0];
    }
    // The bytes at the position that are already buffered, refilling the buffer when fewer than
    // `wanted` are; fewer come only at the end of the file. Moving past them is the caller's
    // (skip).
    const uint8_t* peek(int64_t wanted, int64_t& available) {
        const int64_t at = position_ - buffer_start_;
        if (at < 0 || buffer_length_ - at < wanted) {
            buffer_start_ = position_;
            buffer_length_ = fetch(buffer_, sizeof buffer_);
            available = buffer_length_;
            return buffer_;
        }
        available = buffer_length_ - at;
        return buffer_ + at;
    }
    uint16_t u16() {
        uint8_t b[2];
        read(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint32_t u32() {
        uint8_t b[4];
        read(b, 4);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }

  private:
    // Up to `count` bytes at the current position, never more than the hook claims or the file
    // holds.
    int64_t fetch(uint8_t* out, int64_t count) {
        count = std::min(count, size_ - position_);
        if (count <= 0) return 0;
        stream_seek(stream_, static_cast<int32_t>(position_), 0);
        const int32_t got = stream_read(out, static_cast<int32_t>(count), stream_);
        return std::clamp<int64_t>(got, 0, count);
    }

    FileStream* stream_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    uint8_t buffer_[4096];
    int64_t buffer_start_ = 0;
    int64_t buffer_length_ = 0;
};

}  // namespace yolka

#endif
