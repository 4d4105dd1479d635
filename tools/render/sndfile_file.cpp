// Audio files through libsndfile.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "audio_file.h"

namespace render {

namespace {

int sndfile_format(const Encoding& encoding) {
    switch (encoding.format->container) {
        case Container::wav:
            return SF_FORMAT_WAV | (encoding.float_samples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
        case Container::flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case Container::vorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case Container::opus:
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case Container::mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

SF_INFO sndfile_info(const Encoding& encoding) {
    SF_INFO info{};
    info.samplerate = encoding.rate;
    info.channels = 2;
    info.format = sndfile_format(encoding);
    return info;
}

int tag_string_type(const std::string& key) {
    static const std::map<std::string, int> types = {
        {"title", SF_STR_TITLE},         {"artist", SF_STR_ARTIST},
        {"album", SF_STR_ALBUM},         {"date", SF_STR_DATE},
        {"genre", SF_STR_GENRE},         {"tracknumber", SF_STR_TRACKNUMBER},
        {"comment", SF_STR_COMMENT},     {"encoder", SF_STR_SOFTWARE},
        {"copyright", SF_STR_COPYRIGHT}, {"license", SF_STR_LICENSE}};
    const auto found = types.find(key);
    return found == types.end() ? 0 : found->second;
}

// libsndfile's one dial for the lossy encoders is a compression level from 0 (best) to 1;
// each encoder spreads it over its own range. The bit rates asked for are set through it.
bool set_quality(SNDFILE* file, const Encoding& encoding) {
    double level = -1;
    int mode = -1;
    switch (encoding.format->container) {
        case Container::vorbis:
            level = 1.0 - encoding.quality / 10.0;
            break;
        case Container::opus:
            // 6..256 kbit/s a channel.
            level = (512.0 - (encoding.kbps > 0 ? encoding.kbps : default_opus_kbps)) / 500.0;
            break;
        case Container::mp3:
            // A constant rate: lame's 320 kbit/s down to 32.
            level = (320.0 - (encoding.kbps > 0 ? encoding.kbps : default_mp3_kbps)) / 288.0;
            mode = SF_BITRATE_MODE_CONSTANT;
            break;
        default:
            return true;
    }
    // Its answer says nothing (0 whether it took the mode or not): the test suite checks the
    // rates that come out.
    if (mode >= 0) sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    level = std::clamp(level, 0.0, 1.0);
    return sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) == SF_TRUE;
}

class SndFile : public AudioFile {
  public:
    explicit SndFile(SNDFILE* file) : file_(file) {}
    ~SndFile() override {
        if (file_ != nullptr) sf_close(file_);
    }
    bool write(const int16_t* stereo, size_t frames) override {
        ok_ = ok_ && sf_writef_short(file_, stereo, static_cast<sf_count_t>(frames)) ==
                         static_cast<sf_count_t>(frames);
        return ok_;
    }
    bool write(const float* stereo, size_t frames) override {
        ok_ = ok_ && sf_writef_float(file_, stereo, static_cast<sf_count_t>(frames)) ==
                         static_cast<sf_count_t>(frames);
        return ok_;
    }
    bool finish(std::string& why) override {
        std::string error = ok_ ? "" : sf_strerror(file_);
        const int closed = sf_close(file_);
        file_ = nullptr;
        if (error.empty() && closed != 0) error = sf_error_number(closed);
        if (error.empty()) error = extra_error();
        why = error;
        return error.empty();
    }

  protected:
    virtual std::string extra_error() { return ""; }
    SNDFILE* file_;
    bool ok_ = true;
};

// A WAV file for a stream that cannot seek. libsndfile writes a WAV's sizes into its header
// once the samples are in, seeking back to it; a pipe cannot go back. So the header it ends
// with for that many frames is made first, into memory, and sent in place of the one it
// starts with; its rewrite at the end must then be the same bytes.
struct StreamDevice {
    std::FILE* out = nullptr;  // null: keep only the header (the first run)
    std::vector<unsigned char> header;
    size_t header_size = 0;  // where the samples start; until known, all is header
    bool header_known = false;
    sf_count_t position = 0, length = 0, sent = 0;
    bool failed = false;
    std::string why;

    sf_count_t write(const unsigned char* bytes, sf_count_t count) {
        for (sf_count_t i = 0; i < count; ++i) {
            const sf_count_t at = position + i;
            if (!header_known || static_cast<size_t>(at) < header_size) {
                if (out == nullptr) {
                    if (header.size() <= static_cast<size_t>(at)) header.resize(at + 1);
                    header[at] = bytes[i];
                } else if (sent > 0 && header[at] != bytes[i]) {
                    fail("the header libsndfile ended with differs from the one sent");
                }
                continue;
            }
            if (out == nullptr) break;
            if (sent == 0) {
                if (std::fwrite(header.data(), 1, header_size, out) != header_size) fail_write();
                sent = static_cast<sf_count_t>(header_size);
            }
            if (at != sent) {
                fail("libsndfile went back into a stream");
                break;
            }
            const sf_count_t rest = count - i;
            if (std::fwrite(bytes + i, 1, rest, out) != static_cast<size_t>(rest)) fail_write();
            sent += rest;
            break;
        }
        position += count;
        length = std::max(length, position);
        return count;
    }
    void fail(const char* text) {
        if (!failed) why = text;
        failed = true;
    }
    void fail_write() { fail(std::strerror(errno)); }
};

sf_count_t device_length(void* data) {
    return static_cast<StreamDevice*>(data)->length;
}
sf_count_t device_seek(sf_count_t offset, int whence, void* data) {
    auto* device = static_cast<StreamDevice*>(data);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? device->position
                                                 : device->length;
    device->position = base + offset;
    return device->position;
}
sf_count_t device_read(void*, sf_count_t, void*) {
    return 0;
}
sf_count_t device_write(const void* bytes, sf_count_t count, void* data) {
    return static_cast<StreamDevice*>(data)->write(static_cast<const unsigned char*>(bytes), count);
}
sf_count_t device_tell(void* data) {
    return static_cast<StreamDevice*>(data)->position;
}
SF_VIRTUAL_IO stream_io = {device_length, device_seek, device_read, device_write, device_tell};

class SndStream : public SndFile {
  public:
    SndStream(SNDFILE* file, std::unique_ptr<StreamDevice> device)
        : SndFile(file), device_(std::move(device)) {}
    ~SndStream() override {
        if (file_ != nullptr) sf_close(file_);
        file_ = nullptr;
    }

  private:
    std::string extra_error() override {
        // No samples: the header alone.
        if (device_->sent == 0 && std::fwrite(device_->header.data(), 1, device_->header_size,
                                              device_->out) != device_->header_size) {
            device_->fail_write();
        }
        if (!device_->failed && std::fflush(device_->out) != 0) device_->fail_write();
        return device_->why;
    }
    std::unique_ptr<StreamDevice> device_;
};

SNDFILE* open_stream(StreamDevice& device, const Encoding& encoding) {
    SF_INFO info = sndfile_info(encoding);
    SNDFILE* file = sf_open_virtual(&stream_io, SFM_WRITE, &info, &device);
    if (file == nullptr) return nullptr;
    // A float file's peak chunk would depend on the samples (and holds the time of day).
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    device.header_size = static_cast<size_t>(device.position);
    return file;
}

}  // namespace

std::string check_encoding(const Encoding& encoding) {
    SF_INFO info = sndfile_info(encoding);
    // Opus' rates, which libsndfile's check lets through and its encoder refuses.
    const int rate = encoding.rate;
    const bool opus_rate =
        rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
    if (sf_format_check(&info) != SF_TRUE ||
        (encoding.format->container == Container::opus && !opus_rate)) {
        return std::string("libsndfile cannot write ") + encoding.format->name + " at " +
               std::to_string(encoding.rate) + " Hz";
    }
    return "";
}

std::unique_ptr<AudioFile> open_audio_file(int fd, const Encoding& encoding, const Tags& tags,
                                           std::string& why) {
    SF_INFO info = sndfile_info(encoding);
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        why = sf_strerror(nullptr);
        return nullptr;
    }
    // No peak chunk in a float file: it holds the time of day, and the same render must give
    // the same bytes. (The flag goes in the size argument.)
    if (encoding.float_samples) sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (!set_quality(file, encoding)) {
        why = "libsndfile does not take the quality asked for";
        sf_close(file);
        return nullptr;
    }
    // A WAV file stays the bare render: its samples, no tag chunks.
    if (encoding.format->container != Container::wav) {
        for (const auto& [key, value] : tags) {
            const int type = tag_string_type(key);
            if (type != 0 && !value.empty()) sf_set_string(file, type, value.c_str());
        }
    }
    return std::make_unique<SndFile>(file);
}

std::unique_ptr<AudioFile> open_audio_stream(std::FILE* out, const Encoding& encoding,
                                             uint64_t frames, std::string& why) {
    if (encoding.format->container != Container::wav) {
        why = "only WAV can be written to a stream";
        return nullptr;
    }
    // The header libsndfile ends with after `frames` frames of silence.
    StreamDevice first;
    SNDFILE* probe = open_stream(first, encoding);
    if (probe == nullptr) {
        why = sf_strerror(nullptr);
        return nullptr;
    }
    first.header_known = true;
    const std::vector<float> silence(2 * 65536, 0.0f);
    for (uint64_t done = 0; done < frames;) {
        const auto count = static_cast<sf_count_t>(std::min<uint64_t>(frames - done, 65536));
        if (sf_writef_float(probe, silence.data(), count) != count) break;
        done += static_cast<uint64_t>(count);
    }
    sf_close(probe);

    auto device = std::make_unique<StreamDevice>();
    device->out = out;
    device->header = first.header;
    SNDFILE* file = open_stream(*device, encoding);
    if (file == nullptr) {
        why = sf_strerror(nullptr);
        return nullptr;
    }
    if (device->header_size != first.header_size || first.header.size() < first.header_size) {
        sf_close(file);
        why = "libsndfile's header changed size";
        return nullptr;
    }
    device->header_known = true;
    return std::make_unique<SndStream>(file, std::move(device));
}

}  // namespace render
