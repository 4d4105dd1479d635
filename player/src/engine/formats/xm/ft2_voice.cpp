// FastTracker 2's voice update: the greeting's, then the two sides' gains by FastTracker 2's
// equal-power pan law instead of the linear one.
#include <algorithm>
#include <cmath>

#include "ft2_rules.h"
#include "mixer.h"
#include "replay.h"

namespace yolka {

namespace {

// sqrt(i / 256) / sqrt(2) in 16.16 for i = 0..256: side gains at pan p are [256 - p] and [p].
// The centre plays at half the volume on each side, as the linear law's does: a song keeps the
// loudness other players give it, where the law's full scale would be 3 dB louder and clip.
struct PanLaw {
    int64_t gain[257];
    PanLaw() {
        for (int i = 0; i <= 256; ++i) {
            gain[i] = std::lround(std::sqrt(static_cast<double>(i) / 512.0) * 65536.0);
        }
    }
};
const PanLaw pan_law;

}  // namespace

void ft2_update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                      const StepScale& steps) {
    update_voice(channel, row_sample, module, steps);
    if ((channel.update_flags & (UPDATE_VOLUME | UPDATE_PAN)) == 0) return;
    MixVoice& v = *channel.voice;
    const int32_t p = std::clamp(v.mix_pan, 0, 255);
    const int64_t vol = v.mix_volume;
    // Rounded: voice volumes have about 127 steps, and truncation would tilt every law's side.
    v.left_target = static_cast<int32_t>((vol * pan_law.gain[256 - p] + 32768) >> 16);
    v.right_target = static_cast<int32_t>((vol * pan_law.gain[p] + 32768) >> 16);
}

}  // namespace yolka
