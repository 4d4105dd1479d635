// Loading songs from bytes in memory in tests: file hooks over a byte vector that count their
// opens and closes, and readers for files and the corpus of real songs. Shared by every test
// program.
#ifndef YOLKA_TESTS_SONG_BYTES_H
#define YOLKA_TESTS_SONG_BYTES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_out.h"
#include "player/player.h"

namespace song_bytes {

struct State {
    std::vector<uint8_t> bytes;
    int opens = 0;
    int closes = 0;
};

inline State& state() {
    static State s;
    return s;
}

struct Handle {
    int32_t position;
};

inline void* open(const char* path) {
    if (std::strcmp(path, "missing") == 0) return nullptr;
    ++state().opens;
    return new Handle{0};
}
inline void close(void* handle) {
    ++state().closes;
    delete static_cast<Handle*>(handle);
}
inline int32_t read(void* buffer, int32_t size, void* handle) {
    auto* h = static_cast<Handle*>(handle);
    const auto& bytes = state().bytes;
    const int32_t n =
        std::clamp<int32_t>(static_cast<int32_t>(bytes.size()) - h->position, 0, std::max(size, 0));
    if (n > 0) std::memcpy(buffer, bytes.data() + h->position, static_cast<size_t>(n));
    h->position += n;
    return n;
}
inline void seek(void* handle, int32_t position, int32_t mode) {
    auto* h = static_cast<Handle*>(handle);
    const int64_t size = static_cast<int64_t>(state().bytes.size());
    int64_t p = h->position;
    if (mode == 0) p = position;
    if (mode == 1) p += position;
    if (mode == 2) p = size + position;
    h->position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, size));
}
inline int32_t tell(void* handle) {
    return static_cast<Handle*>(handle)->position;
}

inline void install() {
    module_set_file_callbacks(open, close, read, seek, tell);
}

// Loads a song from `bytes` through the hooks above (installed by this call).
inline Module* load(std::vector<uint8_t> bytes, SampleLoadCallback sample_loader = nullptr) {
    install();
    state().bytes = std::move(bytes);
    Module* song = module_load("song.xm", sample_loader);
    if (song != nullptr) fixture_out::keep(state().bytes);
    return song;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// The corpus songs, sorted; empty when the folder is missing or holds none (a test then fails).
inline std::vector<std::filesystem::path> corpus_songs() {
    std::vector<std::filesystem::path> songs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(YOLKA_CORPUS_DIR, error))
        if (entry.path().extension() == ".xm") songs.push_back(entry.path());
    std::sort(songs.begin(), songs.end());
    return songs;
}

}  // namespace song_bytes

#endif
