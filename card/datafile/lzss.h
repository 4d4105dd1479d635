// The LZSS compression of Allegro 4's packfiles ("slh!" files): a 4096-byte window that starts
// as zeros, matches of 3 to 18 bytes, flag bytes whose low bit comes first (1: a literal byte).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace yolka::datagen {

// The compressed stream, without the magic; the match search is the classic binary-tree one,
// so the bytes are the ones Allegro's own packer writes.
//
// With a memo, the packer's state is kept every few kilobytes; the next input that starts with
// the same bytes resumes from the last state within them (the maker page packs a card again
// after each keystroke, and mostly only the last object changed). The bytes are the same either
// way.
class LzssMemo {
  public:
    LzssMemo();
    ~LzssMemo();
    LzssMemo(const LzssMemo&) = delete;
    LzssMemo& operator=(const LzssMemo&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    friend std::string lzss_compress(std::string_view, LzssMemo*);
};

std::string lzss_compress(std::string_view input, LzssMemo* memo = nullptr);

}  // namespace yolka::datagen
