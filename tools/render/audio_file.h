// Audio files yolka-render writes: the formats, how they are encoded and tagged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render {

enum class Container { wav, flac, vorbis, opus, mp3 };

struct Format {
    Container container;
    const char* name;       // as --format takes it
    const char* extension;  // of the files written, with its dot
    bool lossy;
};

// Null when the name or the extension is none of ours.
const Format* format_named(std::string_view name);
const Format* format_of_extension(std::string_view extension);

constexpr int default_vorbis_quality = 6;
constexpr int default_opus_kbps = 128;
constexpr int default_mp3_kbps = 192;

struct Encoding {
    const Format* format = nullptr;
    int rate = 44100;
    bool float_samples = false;            // WAV: 32-bit float instead of 16-bit
    int quality = default_vorbis_quality;  // Vorbis, 0..10
    int kbps = 0;                          // Opus, MP3; 0: the format's default
};

// Tag keys, in the order --help lists them.
const std::vector<std::string>& tag_keys();

// Key (one of tag_keys()) and UTF-8 value; an empty value leaves the tag out.
using Tags = std::vector<std::pair<std::string, std::string>>;

// Why this build cannot write the encoding (a rate the format does not take, a format it
// lacks), or "" when it can.
std::string check_encoding(const Encoding& encoding);

class AudioFile {
  public:
    virtual ~AudioFile() = default;
    // Interleaved stereo frames. False once a write has failed.
    virtual bool write(const int16_t* stereo, size_t frames) = 0;
    virtual bool write(const float* stereo, size_t frames) = 0;
    // Completes the file; false with the reason when it could not be written whole.
    virtual bool finish(std::string& why) = 0;
};

// A file on the open descriptor `fd` (taken over: finish or destruction closes it).
std::unique_ptr<AudioFile> open_audio_file(int fd, const Encoding& encoding, const Tags& tags,
                                           std::string& why);

// A WAV file of exactly `frames` frames on a stream that cannot seek back (standard output).
std::unique_ptr<AudioFile> open_audio_stream(std::FILE* out, const Encoding& encoding,
                                             uint64_t frames, std::string& why);

}  // namespace render
