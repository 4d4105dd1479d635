// Compares what the greeting played (raw 16-bit stereo from SDL's disk driver) with an offline
// render of the same song (raw PCM). The capture starts with the silence the device played
// before the music began and may end with silence after it stopped; both are left out, and
// the music in between must equal the render's start byte for byte.
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> read_all(const char* path) {
    std::vector<unsigned char> bytes;
    if (std::FILE* file = std::fopen(path, "rb")) {
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        std::fclose(file);
    }
    bytes.resize(bytes.size() / 4 * 4);  // whole stereo frames only
    return bytes;
}

bool silent_frame(const std::vector<unsigned char>& pcm, size_t at) {
    return (pcm[at] | pcm[at + 1] | pcm[at + 2] | pcm[at + 3]) == 0;
}

size_t first_sound(const std::vector<unsigned char>& pcm) {
    size_t at = 0;
    while (at < pcm.size() && silent_frame(pcm, at)) at += 4;
    return at;
}

size_t end_of_sound(const std::vector<unsigned char>& pcm) {
    size_t end = pcm.size();
    while (end >= 4 && silent_frame(pcm, end - 4)) end -= 4;
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pcm_compare CAPTURED.raw RENDERED.raw MIN_FRAMES\n");
        return 2;
    }
    const std::vector<unsigned char> captured = read_all(argv[1]);
    const std::vector<unsigned char> rendered = read_all(argv[2]);
    const long min_frames = std::atol(argv[3]);
    const size_t c0 = first_sound(captured), c1 = end_of_sound(captured);
    const size_t r0 = first_sound(rendered);
    if (c1 <= c0) {
        std::printf("the capture holds no sound\n");
        return 1;
    }
    const size_t length = c1 - c0;
    std::printf("capture: %zu bytes, %zu frames of silence before the music, %zu frames of music\n",
                captured.size(), c0 / 4, length / 4);
    if (static_cast<long>(length / 4) < min_frames) {
        std::printf("too little music captured (fewer than %ld frames)\n", min_frames);
        return 1;
    }
    if (rendered.size() - r0 < length) {
        std::printf("the render is shorter than the capture\n");
        return 1;
    }
    for (size_t i = 0; i < length; ++i) {
        if (captured[c0 + i] != rendered[r0 + i]) {
            std::printf("first difference at music frame %zu\n", i / 4);
            return 1;
        }
    }
    std::printf("the music equals the render for %zu frames\n", length / 4);
    return 0;
}
