#include "song_loader.h"

#include <algorithm>
#include <cstring>

#include "file_reader.h"
#include "it_loader.h"
#include "mod_loader.h"
#include "s3m_loader.h"
#include "xm_loader.h"

namespace yolka {

namespace {

enum class Kind { unknown, xm, s3m, mod, it };

struct Detected {
    Kind kind = Kind::unknown;
    ModForm mod;
};

// Only the content counts, never the file's name. The signatures at a fixed place (XM, S3M, IT)
// come first; the 15-sample MOD, which has no signature, only after every other has been ruled
// out.
Detected detect(FileStream* stream) {
    Reader in(stream);
    uint8_t head[mod_header_bytes] = {};
    in.read(head, sizeof head);
    Detected d;
    if (std::memcmp(head, "Extended Module: ", 17) == 0) {
        d.kind = Kind::xm;
        return d;
    }
    if (is_s3m(head, static_cast<size_t>(std::min<int64_t>(in.size(), sizeof head)))) {
        d.kind = Kind::s3m;
        return d;
    }
    if (std::memcmp(head, "IMPM", 4) == 0) {
        d.kind = Kind::it;
        return d;
    }
    d.mod = mod_tagged_form(head);
    if (d.mod.channels == 0) d.mod = mod_soundtracker_form(head, in.size());
    if (d.mod.channels != 0) d.kind = Kind::mod;
    return d;
}

}  // namespace

LoadOutcome song_load(Module& module, FileStream* stream, SongText* text) {
    const Detected d = detect(stream);
    switch (d.kind) {
        case Kind::xm:
            return xm_load(module, stream, text);
        case Kind::s3m:
            return s3m_load(module, stream, text);
        case Kind::mod:
            return mod_load(module, stream, d.mod, text);
        case Kind::it:
            return it_load(module, stream, text);
        case Kind::unknown:
            break;
    }
    return LoadOutcome::not_xm;
}

}  // namespace yolka
