// IT 2.14 and 2.15 sample compression: blocks of at most 0x8000 bytes of output, each a 16-bit
// byte count and an LSB-first bit stream of deltas whose width changes as the stream says.
#include <cstdint>
#include <vector>

#include "file_reader.h"
#include "it_loader.h"

namespace yolka {

namespace {

// Borrows the block's bytes, which must outlive it. A read that would pass the end fails whole,
// leaving the position and `value` as they were.
class BitStream {
  public:
    BitStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    // False when the block has no more bits.
    bool read(int width, uint32_t& value) {
        if (static_cast<uint64_t>(bit_) + static_cast<uint64_t>(width) > uint64_t{size_} * 8) {
            return false;
        }
        value = 0;
        for (int i = 0; i < width; ++i, ++bit_) {
            value |= static_cast<uint32_t>((data_[bit_ >> 3] >> (bit_ & 7)) & 1) << i;
        }
        return true;
    }

  private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t bit_ = 0;
};

}  // namespace

uint32_t it_decompress(Reader& in, int16_t* out, uint32_t frames, bool sixteen_bit, bool it215) {
    const int n = sixteen_bit ? 16 : 8;
    const int top = n + 1;
    // Counted in frames: 0x4000 frames of two bytes and 0x8000 of one both come to 0x8000 bytes.
    const uint32_t per_block = sixteen_bit ? 0x4000 : 0x8000;
    std::vector<uint8_t> block;
    uint32_t done = 0;
    while (done < frames && !in.at_end()) {
        const uint16_t bytes = in.u16();
        block.assign(bytes, 0);
        in.read(block.data(), bytes);
        BitStream bits(block.data(), bytes);
        const uint32_t count = frames - done < per_block ? frames - done : per_block;
        // The width and both sums start afresh here, so nothing decoded in one block carries into
        // the next.
        int width = top;
        uint32_t d1 = 0;
        uint32_t d2 = 0;
        uint32_t made = 0;
        while (made < count) {
            uint32_t v = 0;
            // The widest form can ask for a width anywhere from 0 to 255, so the width is checked
            // before it is used; a bad one ends the decoding with the frames made so far.
            if (width < 1 || width > top || !bits.read(width, v)) return done + made;
            if (width <= 6) {
                if (v == 1u << (width - 1)) {
                    uint32_t w = 0;
                    if (!bits.read(sixteen_bit ? 4 : 3, w)) return done + made;
                    const int next = static_cast<int>(w) + 1;
                    // A change here cannot name the current width, so codes from it upwards mean
                    // one more: at width 5, w = 4 gives next = 5 and so width 6.
                    width = next >= width ? next + 1 : next;
                    continue;
                }
            } else if (width < top) {
                // For 8-bit data at width 7 the border is 63 - 4 = 59: values 60 to 67 are width
                // codes 1 to 8, and the rest are deltas.
                const uint32_t border = ((1u << (width - 1)) - 1) - (sixteen_bit ? 8u : 4u);
                if (v > border && v <= border + (sixteen_bit ? 16u : 8u)) {
                    const int next = static_cast<int>(v - border);
                    width = next >= width ? next + 1 : next;
                    continue;
                }
            } else {
                if ((v & (1u << n)) != 0) {
                    // With 8-bit data, read at width 9, a v of 0x106 has bit 8 set and gives
                    // (0x106 + 1) & 0xFF = 7.
                    width = static_cast<int>((v + 1) & 0xFF);
                    continue;
                }
            }
            // Sign-extend from the width (the widest keeps only its low n bits).
            const int bits_in = width < top ? width : n;
            const int shift = 32 - bits_in;
            const int32_t delta = static_cast<int32_t>(v << shift) >> shift;
            d1 += static_cast<uint32_t>(delta);
            d2 += d1;
            const uint32_t value = it215 ? d2 : d1;
            out[done + made] = sixteen_bit
                                   ? static_cast<int16_t>(static_cast<uint16_t>(value))
                                   : static_cast<int16_t>(static_cast<uint16_t>(value << 8));
            ++made;
        }
        done += made;
    }
    return done;
}

}  // namespace yolka
