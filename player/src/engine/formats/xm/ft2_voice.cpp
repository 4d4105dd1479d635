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

// On the linear table the pitch comes round every 32 octaves: from the period 23040 (30
// octaves below the period 0) on, a period plays as the one 24576 below it, the pitch jumping
// from next to nothing to 8 octaves above C-4's and falling again as the period grows.
int32_t linear_wrap(int32_t period) {
    constexpr int32_t round = 32 * 768;
    constexpr int32_t first = 30 * 768;
    return period < first ? 0 : (period - first) / round * round + round;
}

}  // namespace

void ft2_update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                      const StepScale& steps) {
    // The linear frequency reads the period as 4608 - period + period_offset.
    const int32_t wrap = (module.flags & 1) != 0 ? linear_wrap(channel.period) : 0;
    channel.period_offset += wrap;
    update_voice(channel, row_sample, module, steps);
    channel.period_offset -= wrap;
    if ((channel.update_flags & (UPDATE_VOLUME | UPDATE_PAN)) == 0) return;
    MixVoice& v = *channel.voice;
    const int32_t p = std::clamp(v.mix_pan, 0, 255);
    const int64_t vol = v.mix_volume;
    // Rounded: voice volumes have about 127 steps, and truncation would tilt every law's side.
    v.left_target = static_cast<int32_t>((vol * pan_law.gain[256 - p] + 32768) >> 16);
    v.right_target = static_cast<int32_t>((vol * pan_law.gain[p] + 32768) >> 16);
}

}  // namespace yolka
