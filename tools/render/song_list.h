// The songs of a run: the files named and those found in folders, and their output names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio_file.h"
#include "yolka/yolka.h"

namespace render {

struct Song {
    std::filesystem::path path;
    std::filesystem::path output;  // "-" for standard output
    bool found = false;            // found in a folder rather than named
    std::string failure;           // known before rendering (two songs for one file)
};

// Why a song did not load, in words that name the file.
std::string load_failure(const std::filesystem::path& path, yolka_status status);

// The song's name without what says it is a song: "song.xm" and Amiga's "mod.song" are "song".
std::string song_stem(const std::filesystem::path& song);

// The files named, and the files in the folders named (their subfolders too when
// `recursive`) that the player knows by their content or whose names say they are songs, in
// name order. With an output folder, each goes there as its stem and the format's extension
// (under the subfolder it was found in); a second song for one file fails, and so does a
// folder that cannot be read.
std::vector<Song> collect(const std::vector<std::string>& names, bool recursive,
                          const std::optional<std::string>& output_dir, const Format& format);

}  // namespace render
