// The LZSS compression of Allegro 4's packfiles ("slh!" files): a 4096-byte window that starts
// as zeros, matches of 3 to 18 bytes, flag bytes whose low bit comes first (1: a literal byte).
#pragma once

#include <string>
#include <string_view>

namespace yolka::datagen {

// The compressed stream, without the magic; the match search is the classic binary-tree one,
// so the bytes are the ones Allegro's own packer writes.
std::string lzss_compress(std::string_view input);

}  // namespace yolka::datagen
