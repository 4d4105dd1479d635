// The Windows output: waveOut itself. The ring goes to the device as one buffer that loops
// without end, and the device's own byte count is the play position.
#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

#include "audio_device.h"

namespace yolka {
namespace {

class WaveOutAudioDevice final : public AudioDevice {
  public:
    ~WaveOutAudioDevice() override { close(); }

    bool open() override {
        if (device_ != nullptr) return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = 44100;
        format.nAvgBytesPerSec = 44100 * 4;
        format.nBlockAlign = 4;
        format.wBitsPerSample = 16;
        format.cbSize = 0;
        HWAVEOUT handle = nullptr;
        if (waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return false;
        }
        device_ = handle;
        return true;
    }

    bool play(const int16_t* ring, uint32_t ring_bytes) override {
        if (device_ == nullptr || prepared_ || ring == nullptr || ring_bytes < 4) return false;
        header_ = WAVEHDR{};
        // The device only reads the buffer; the header's field is not const.
        header_.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(ring));
        header_.dwBufferLength = ring_bytes;
        header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header_.dwLoops = 0xFFFFFFFFu;
        if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            return false;
        }
        prepared_ = true;
        if (waveOutWrite(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            reset();
            return false;
        }
        return true;
    }

    uint32_t position_bytes() override {
        if (device_ == nullptr || !prepared_) return 0;
        MMTIME time{};
        time.wType = TIME_BYTES;
        if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR) return last_;
        // A driver may answer in another unit than asked; frames are four bytes here.
        if (time.wType == TIME_BYTES) {
            last_ = time.u.cb;
        } else if (time.wType == TIME_SAMPLES) {
            last_ = time.u.sample * 4u;
        }
        return last_;
    }

    void reset() override {
        if (device_ == nullptr || !prepared_) return;
        // After the reset the device has let go of the header and no longer reads the ring.
        waveOutReset(device_);
        waveOutUnprepareHeader(device_, &header_, sizeof header_);
        prepared_ = false;
        last_ = 0;
    }

    void close() override {
        if (device_ == nullptr) return;
        reset();
        waveOutClose(device_);
        device_ = nullptr;
    }

  private:
    HWAVEOUT device_ = nullptr;
    WAVEHDR header_{};
    bool prepared_ = false;
    uint32_t last_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> make_waveout_audio_device() {
    return std::make_unique<WaveOutAudioDevice>();
}

std::unique_ptr<AudioDevice> make_platform_audio_device() {
    return make_waveout_audio_device();
}

}  // namespace yolka
