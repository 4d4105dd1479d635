// 16-bit WAV files for the builds without libsndfile (the Windows one): the format the
// player's checks compare across systems, and only that.
#include <cerrno>
#include <cstring>
#include <limits>

#include "audio_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace render {

namespace {

// Low byte first whatever the host's byte order, as WAV requires: 0x1234 is stored as 34 12.
void put_u16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put_u32(unsigned char* at, uint32_t value) {
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}

void wav_header(unsigned char* header, uint64_t frames, uint32_t rate) {
    // A frame is two 16-bit samples, so 4 bytes. 100 frames give 400 data bytes and a RIFF size of
    // 436, which counts the 44-byte header without its first 8.
    const auto data_bytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 2);
    put_u32(header + 24, rate);
    put_u32(header + 28, rate * 4);
    put_u16(header + 32, 4);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_bytes);
}

// Call start once, then write, then finish. The first failure is kept in error_ and decides what
// finish returns, even if later writes succeed. With own_ set the object closes out_; otherwise
// the stream stays open for its owner.
class WavFile : public AudioFile {
  public:
    WavFile(std::FILE* out, bool own, uint32_t rate) : out_(out), own_(own), rate_(rate) {}
    ~WavFile() override {
        // Covers a file dropped before finish, which sets out_ to null after closing.
        if (own_ && out_ != nullptr) std::fclose(out_);
    }
    bool start(uint64_t frames) {
        unsigned char header[44];
        wav_header(header, frames, rate_);
        return record(std::fwrite(header, 1, sizeof header, out_) == sizeof header);
    }
    bool write(const int16_t* stereo, size_t frames) override {
        std::vector<unsigned char> bytes(frames * 4);
        for (size_t i = 0; i < frames * 2; ++i) {
            // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE, stored as FE
            // FF.
            put_u16(bytes.data() + i * 2, static_cast<uint16_t>(stereo[i]));
        }
        frames_ += frames;
        return record(std::fwrite(bytes.data(), 4, frames, out_) == frames);
    }
    bool write(const float*, size_t) override { return record(false); }
    bool finish(std::string& why) override {
        if (own_) {
            // The sizes, now that they are known.
            unsigned char header[44];
            wav_header(header, frames_, rate_);
            // Overwrites the header that start wrote with the frames counted by write, so an owned
            // file must be seekable.
            record(std::fseek(out_, 0, SEEK_SET) == 0 &&
                   std::fwrite(header, 1, sizeof header, out_) == sizeof header);
            // Closing flushes what is still buffered, so a full disk may show only here.
            record(std::fclose(out_) == 0);
            out_ = nullptr;
        } else {
            // The header of a borrowed stream stays as start wrote it; there is no seeking back.
            record(std::fflush(out_) == 0);
        }
        why = error_;
        return error_.empty();
    }

  private:
    bool record(bool ok) {
        if (!ok && error_.empty()) error_ = errno != 0 ? std::strerror(errno) : "write failed";
        return ok;
    }
    std::FILE* out_;
    bool own_;
    uint32_t rate_;
    uint64_t frames_ = 0;
    std::string error_;
};

}  // namespace

// An empty result means the encoding is accepted; both open functions rely on that.
std::string check_encoding(const Encoding& encoding) {
    if (encoding.format->container != Container::wav || encoding.float_samples) {
        return std::string("this build writes 16-bit WAV only, not ") +
               (encoding.float_samples ? "float WAV" : encoding.format->name);
    }
    return "";
}

// The descriptor passes to the returned object only once fdopen succeeds; before that, a failure
// leaves it open for the caller. The tags are ignored.
std::unique_ptr<AudioFile> open_audio_file(int fd, const Encoding& encoding, const Tags&,
                                           std::string& why) {
    why = check_encoding(encoding);
    if (!why.empty()) return nullptr;
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        why = std::strerror(errno);
        return nullptr;
    }
    auto file = std::make_unique<WavFile>(out, true, static_cast<uint32_t>(encoding.rate));
    // The zero sizes hold the header's place until finish. On failure errno is read before the
    // return destroys file, whose fclose could change it.
    if (!file->start(0)) {
        why = std::strerror(errno);
        return nullptr;
    }
    return file;
}

// The frame count must be right beforehand, since it goes into the header for good.
std::unique_ptr<AudioFile> open_audio_stream(std::FILE* out, const Encoding& encoding,
                                             uint64_t frames, std::string& why) {
    why = check_encoding(encoding);
    if (!why.empty()) return nullptr;
#ifdef _WIN32
    // In text mode Windows would write each 0x0A byte as 0x0D 0x0A and shift the samples after it.
    _setmode(_fileno(out), _O_BINARY);
#endif
    auto file = std::make_unique<WavFile>(out, false, static_cast<uint32_t>(encoding.rate));
    if (!file->start(frames)) {
        why = std::strerror(errno);
        return nullptr;
    }
    return file;
}

}  // namespace render
