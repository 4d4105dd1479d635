#include "song_loader.h"

#include <cstring>

#include "file_reader.h"
#include "xm_loader.h"

namespace yolka {

namespace {

enum class Kind { unknown, xm };

struct Detected {
    Kind kind = Kind::unknown;
};

// Only the content counts, never the file's name. The signatures at a fixed place come first
// (formats the player does not play yet, IT's "IMPM" and S3M's "SCRM", are known and refused, so
// that no other check mistakes them); the 15-sample MOD, which has no signature, only after
// every other has been ruled out.
Detected detect(FileStream* stream) {
    Reader in(stream);
    uint8_t head[1084] = {};
    in.read(head, sizeof head);
    Detected d;
    if (std::memcmp(head, "Extended Module: ", 17) == 0) {
        d.kind = Kind::xm;
        return d;
    }
    if (std::memcmp(head, "IMPM", 4) == 0 || std::memcmp(head + 0x2C, "SCRM", 4) == 0) return d;
    return d;
}

}  // namespace

LoadOutcome song_load(Module& module, FileStream* stream, SongText* text) {
    const Detected d = detect(stream);
    switch (d.kind) {
        case Kind::xm:
            return xm_load(module, stream, text);
        case Kind::unknown:
            break;
    }
    return LoadOutcome::not_xm;
}

}  // namespace yolka
