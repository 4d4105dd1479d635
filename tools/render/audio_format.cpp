/*
 * Finds an output format by its name or by a file extension, without regard to case, and holds the
 * tag keys the command line accepts. Both lookups return pointers into one constant table, so a
 * result stays valid for the whole run and null means nothing matched.
 */
#include <algorithm>
#include <cctype>

#include "audio_file.h"

namespace render {

namespace {

// The lookups return row 2 directly for the extra names "vorbis" and ".oga", so Ogg Vorbis must
// stay third.
constexpr Format formats[] = {
    {Container::wav, "wav", ".wav", false},   {Container::flac, "flac", ".flac", false},
    {Container::vorbis, "ogg", ".ogg", true}, {Container::opus, "opus", ".opus", true},
    {Container::mp3, "mp3", ".mp3", true},
};

std::string lower(std::string_view text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

const Format* format_named(std::string_view name) {
    const std::string wanted = lower(name);
    if (wanted == "vorbis") return &formats[2];
    for (const Format& format : formats) {
        if (wanted == format.name) return &format;
    }
    return nullptr;
}

const Format* format_of_extension(std::string_view extension) {
    const std::string wanted = lower(extension);
    if (wanted == ".oga") return &formats[2];
    for (const Format& format : formats) {
        if (wanted == format.extension) return &format;
    }
    return nullptr;
}

const std::vector<std::string>& tag_keys() {
    static const std::vector<std::string> keys = {"title",     "artist",      "album",   "date",
                                                  "genre",     "tracknumber", "comment", "encoder",
                                                  "copyright", "license"};
    return keys;
}

}  // namespace render
