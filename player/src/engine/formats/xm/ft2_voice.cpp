// FastTracker 2's voice update: the greeting's, then the two sides' gains by FastTracker 2's
// equal-power pan law instead of the linear one.
#include <algorithm>
#include <cmath>

#include "format.h"
#include "ft2_rules.h"
#include "mixer.h"
#include "mod_loader.h"
#include "mod_periods.h"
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

// ProTracker's periods of the octave C-1..B-1 (FastTracker 2's C-5..B-5) at its finetunes
// -8..7: each an eighth of a semitone, the note's -8 next to the note below's 0.
constexpr int32_t protracker_periods[12][16] = {
    {907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814},
    {856, 850, 844, 838, 832, 826, 820, 814, 808, 802, 796, 791, 785, 779, 774, 768},
    {808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725},
    {762, 757, 752, 746, 741, 736, 730, 725, 720, 715, 709, 704, 699, 694, 689, 684},
    {720, 715, 709, 704, 699, 694, 689, 684, 678, 675, 670, 665, 660, 655, 651, 646},
    {678, 675, 670, 665, 660, 655, 651, 646, 640, 636, 632, 628, 623, 619, 614, 610},
    {640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580, 575},
    {604, 601, 597, 592, 588, 584, 580, 575, 570, 567, 563, 559, 555, 551, 547, 543},
    {570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513},
    {538, 535, 532, 528, 524, 520, 516, 513, 508, 505, 502, 498, 494, 491, 487, 484},
    {508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457},
    {480, 477, 474, 470, 467, 463, 460, 457, 453, 450, 447, 443, 440, 437, 434, 431},
};

// 2^(a / 12) for a = 0..11 and 2^(b / 768) for b = 0..63, in 2.30: the linear table's
// frequency for any period, as one product, without a library call.
constexpr int64_t semitone_ratios[12] = {1073741824, 1137589835, 1205234447, 1276901417,
                                         1352829926, 1433273380, 1518500250, 1608794974,
                                         1704458901, 1805811301, 1913190429, 2026954652};
constexpr int64_t fine_ratios[64] = {
    1073741824, 1074711351, 1075681754, 1076653033, 1077625190, 1078598223, 1079572136, 1080546928,
    1081522600, 1082499153, 1083476588, 1084454905, 1085434106, 1086414191, 1087395161, 1088377016,
    1089359758, 1090343388, 1091327906, 1092313312, 1093299609, 1094286796, 1095274874, 1096263845,
    1097253708, 1098244466, 1099236118, 1100228665, 1101222108, 1102216449, 1103211687, 1104207825,
    1105204861, 1106202798, 1107201636, 1108201375, 1109202018, 1110203564, 1111206014, 1112209370,
    1113213631, 1114218799, 1115224875, 1116231859, 1117239753, 1118248556, 1119258271, 1120268897,
    1121280436, 1122292888, 1123306254, 1124320536, 1125335733, 1126351846, 1127368878, 1128386827,
    1129405696, 1130425485, 1131446194, 1132467826, 1133490379, 1134513856, 1135538257, 1136563583};

using u128 = unsigned __int128;

// The voice's frequency in 65536ths of a hertz, held inside [floor, ceiling].
u128 exact_frequency(const MusicChannel& ch, const Module& module, u128 floor, u128 ceiling) {
    if ((module.flags & 1) == 0) {
        const int64_t pitch = static_cast<int64_t>(ch.period) + ch.period_offset;
        if (pitch <= 0) return floor;
        // A clock of 2^31 at most, so this divides in 64 bits (a 128-bit division is a call).
        const u128 f = (static_cast<uint64_t>(format_of(module).amiga_clock) << 16) /
                       static_cast<uint64_t>(pitch);
        return std::clamp(f, floor, ceiling);
    }
    // 8363 * 2^(units / 768) hertz: 2^octave times a ratio of the octave's 768 steps.
    // On this table the offset raises the pitch as it grows, as in the greeting's update.
    const int64_t units = 4608 - static_cast<int64_t>(ch.period) + ch.period_offset;
    const int64_t octave = units >= 0 ? units / 768 : -((-units + 767) / 768);
    const int64_t step = units - octave * 768;
    const u128 ratio = static_cast<u128>(semitone_ratios[step / 64] * fine_ratios[step % 64]);
    const u128 at_octave_0 = ratio * 8363;  // hertz in 4.60, below 2^74
    const int64_t shift = 60 - 16 - octave;
    if (shift <= 0) return ceiling;  // 2^44 octaves up: past any ceiling
    if (shift >= 120) return floor;
    return std::clamp(at_octave_0 >> shift, floor, ceiling);
}

}  // namespace

int32_t ft2_amiga_period(int note, int finetune) {
    note = std::clamp(note, 0, 127);
    finetune = std::clamp(finetune, -128, 127);
    const int semitone = note % 12;
    const int octave = note / 12;
    const int step = (finetune >> 4) + 8;  // 0..15
    const int32_t from = protracker_periods[semitone][step];
    // After the note's finetune 7 comes the next note's 0; B's 7 leads nowhere and holds.
    const int32_t to = step < 15       ? protracker_periods[semitone][step + 1]
                       : semitone < 11 ? protracker_periods[semitone + 1][8]
                                       : from;
    // Finetunes go in eighths of the step (32 a semitone): the low three bits are not heard,
    // the fourth goes half way to the next step. C-0's octave holds the periods 32 times over.
    const int32_t c0 = from * 32 + (to - from) * 2 * (finetune & 8);
    return c0 >> octave;
}

int32_t ft2_song_amiga_period(const Module& module, int note, int finetune) {
    const int index = note - (protracker_first_note - 1);
    if (module.format == &mod_ft2_format && index >= 0 && index < protracker_notes) {
        return 4 * protracker_period(index, finetune / 16);
    }
    return ft2_amiga_period(note, finetune);
}

void ft2_update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                      const StepScale& steps) {
    // The linear frequency reads the period as 4608 - period + period_offset.
    const int32_t wrap = (module.flags & 1) != 0 ? linear_wrap(channel.period) : 0;
    channel.period_offset += wrap;
    update_voice(channel, row_sample, module, steps);
    // The step from the period itself, not from whole hertz, which left C-0 2 cents flat.
    if ((channel.update_flags & UPDATE_FREQUENCY) != 0) {
        MixVoice& v = *channel.voice;
        // Down to a hertz: an Amiga slide goes on falling far below the greeting's floor.
        const u128 floor = u128{1} << 16;
        const u128 ceiling = (u128{256} * static_cast<uint64_t>(steps.rate) << 16) - 1;
        const u128 f = exact_frequency(channel, module, floor, ceiling);
        // f stays under 2^24 times the rate's 2^16ths, so f << 16 fits 64 bits.
        const uint64_t step = (static_cast<uint64_t>(f) << 16) / static_cast<uint64_t>(steps.rate);
        v.increment = static_cast<int32_t>(step >> 32);
        v.increment_frac = static_cast<uint32_t>(step);
    }
    channel.period_offset -= wrap;
    if ((channel.update_flags & (UPDATE_VOLUME | UPDATE_PAN)) == 0) return;
    MixVoice& v = *channel.voice;
    const int32_t p = std::clamp(v.mix_pan, 0, 255);
    const int64_t vol = v.mix_volume;
    // In 256ths of a level: whole levels (about 90 at full volume) cannot tell the law's ratio
    // near the centre from the linear law's, and at low volumes not from the centre at all.
    v.fine_gain = 1;
    v.left_target = static_cast<int32_t>((vol * pan_law.gain[256 - p] + 128) >> 8);
    v.right_target = static_cast<int32_t>((vol * pan_law.gain[p] + 128) >> 8);
}

}  // namespace yolka
