/*
 * Turns the names given by the user into a list of songs, each with its output path or the reason
 * it cannot be rendered. collect takes plain names as they are and searches folders, keeping files
 * that named_as_song or, failing that, looks_like_song accepts. song_stem supplies the base of the
 * output name, and a last pass marks songs whose outputs collide. load_failure words the message
 * for a song that did not load.
 */
#include "song_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace render {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 are where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Lower case, without the dot: each serves both as an extension and as a prefix.
const char* const tracker_names[] = {"xm", "mod", "s3m", "it"};

}  // namespace

// The status does not carry the system's reason, so the file is opened again to get it from errno.
// If that succeeds, the name is taken for a directory, which fopen can open for reading on Linux.
std::string load_failure(const fs::path& path, yolka_status status) {
    const std::string name = path.string();
    if (status == YOLKA_ERROR_OPEN) {
        FILE* probe = std::fopen(name.c_str(), "rb");
        const char* why = probe == nullptr ? std::strerror(errno) : "Is a directory";
        if (probe != nullptr) std::fclose(probe);
        return "cannot open " + name + ": " + why;
    }
    if (status == YOLKA_ERROR_FORMAT) return name + " is not an XM, MOD, S3M or IT file";
    return "cannot load " + name + ": " + yolka_load_error();
}

// "song.xm" and "mod.song" both give "song". Matching ignores case, but the stem keeps the case of
// the file name. A bare "mod." has nothing after its prefix, so it falls through to the ordinary
// stem and never gives an empty name.
std::string song_stem(const fs::path& song) {
    const std::string name = song.filename().string();
    const std::string extension = lower(song.extension().string());
    for (const char* tracker : tracker_names) {
        if (extension == std::string(".") + tracker) return song.stem().string();
        const std::string prefix = std::string(tracker) + ".";
        if (lower(name).rfind(prefix, 0) == 0 && name.size() > prefix.size()) {
            return name.substr(prefix.size());
        }
    }
    return song.extension().empty() ? name : song.stem().string();
}

namespace {

// "song.xm", "mod.song": the name says the file is a song.
bool named_as_song(const fs::path& song) {
    const std::string name = lower(song.filename().string());
    for (const char* tracker : tracker_names) {
        if (lower(song.extension().string()) == std::string(".") + tracker) return true;
        if (name.rfind(std::string(tracker) + ".", 0) == 0) return true;
    }
    return false;
}

// A file found in a folder is a song when the player takes its first bytes for one (a song
// cut short loads as far as it goes).
bool looks_like_song(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // At most the first 64 KiB are read; a shorter file gives what it has, and an empty or
    // unreadable one is no song.
    std::vector<char> head(1 << 16);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) return false;
    const yolka_options options{0, 0};
    yolka_player* player = yolka_load_memory(head.data(), got, &options, nullptr);
    yolka_free(player);
    return player != nullptr;
}

}  // namespace

std::vector<Song> collect(const std::vector<std::string>& names, bool recursive,
                          const std::optional<std::string>& output_dir, const Format& format) {
    std::vector<Song> songs;
    // The relative path carries subfolders over to the output: "a/b.xm" found under a folder goes
    // to "a/b" plus the format's extension inside output_dir. Without output_dir the output stays
    // empty.
    auto add = [&](const fs::path& file, const fs::path& relative, bool found) {
        Song song{file, {}, found, {}};
        if (output_dir) {
            fs::path name = relative.parent_path() / (song_stem(file) + format.extension);
            song.output = fs::path(*output_dir) / name;
        }
        songs.push_back(std::move(song));
    };
    for (const std::string& name : names) {
        std::error_code failure;
        // A name that does not exist also takes this branch, so it stays in the list instead of
        // vanishing.
        if (!fs::is_directory(name, failure)) {
            add(name, fs::path(name).filename(), false);
            continue;
        }
        std::vector<fs::path> files;
        auto take = [&](const fs::directory_entry& entry) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored)) files.push_back(entry.path());
        };
        const auto walk_options = fs::directory_options::skip_permission_denied;
        if (recursive) {
            for (const auto& entry :
                 fs::recursive_directory_iterator(name, walk_options, failure)) {
                take(entry);
            }
        } else {
            for (const auto& entry : fs::directory_iterator(name, walk_options, failure))
                take(entry);
        }
        if (failure) {
            // Named as a song that fails: the rest of the run goes on.
            songs.push_back({name, {}, false, "cannot read " + name + ": " + failure.message()});
            continue;
        }
        // Directory order is unspecified; sorting makes the list, and which of two colliding songs
        // wins, repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // A file that says it is a song is one, and is reported if it is broken.
            if (!named_as_song(file) && !looks_like_song(file)) continue;
            add(file, fs::relative(file, name), true);
        }
    }
    // Two songs for one file: the later ones fail.
    std::map<fs::path, size_t> first;
    // Songs that already failed have no output and must not claim one. emplace keeps the first
    // index for a path, so with "a.mod" before "a.xm" the second gets the failure, naming the
    // first. Normalizing makes "out/./a" and "out/a" the same key.
    for (size_t i = 0; i < songs.size() && output_dir; ++i) {
        if (!songs[i].failure.empty()) continue;
        const fs::path key = songs[i].output.lexically_normal();
        const auto [at, fresh] = first.emplace(key, i);
        if (!fresh) {
            songs[i].failure = songs[i].path.string() + " would be written to " +
                               songs[i].output.string() + " as " + songs[at->second].path.string() +
                               " is";
        }
    }
    return songs;
}

}  // namespace render
