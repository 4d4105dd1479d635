#include <cmath>
#include <cstdlib>

#include "mod_periods.h"

namespace yolka {

namespace {

// Finetune 0, as ProTracker has it.
constexpr int32_t finetune_zero[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                       428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                       214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// The other finetunes, each step an eighth of a semitone, from the equal-tempered period of the
// note and rounded to whole periods.
struct Tables {
    int32_t period[16][36];
    Tables() {
        for (int f = -8; f < 8; ++f) {
            for (int n = 0; n < 36; ++n) {
                period[f + 8][n] = f == 0 ? finetune_zero[n]
                                          : static_cast<int32_t>(std::lround(
                                                856.0 * std::pow(2.0, -(n + f / 8.0) / 12.0)));
            }
        }
    }
};
const Tables tables;

// Octaves 0 and 4..5 beyond ProTracker's three, by doubling and halving: falling throughout.
struct ExtendedPeriods {
    int32_t period[72];
    constexpr ExtendedPeriods() : period{} {
        for (int i = 0; i < 72; ++i) {
            period[i] = i < 12   ? finetune_zero[i] * 2
                        : i < 48 ? finetune_zero[i - 12]
                        : i < 60 ? finetune_zero[i - 24] / 2
                                 : finetune_zero[i - 36] / 4;
        }
    }
};
constexpr ExtendedPeriods extended;

}  // namespace

uint8_t mod_note_of_period(int period) {
    // The periods fall, so the nearest is the first at or below the period or the one before it;
    // on a tie the lower note.
    int at = 0;
    while (at < 72 && extended.period[at] > period) ++at;
    int best = at;
    if (at == 72) {
        best = 71;
    } else if (at > 0 && extended.period[at - 1] - period <= period - extended.period[at]) {
        best = at - 1;
    }
    return static_cast<uint8_t>(protracker_first_note - 12 + best);
}

int32_t protracker_period(int index, int finetune) {
    index = index < 0 ? 0 : index > 35 ? 35 : index;
    finetune = finetune < -8 ? -8 : finetune > 7 ? 7 : finetune;
    return tables.period[finetune + 8][index];
}

int protracker_index(int32_t period, int finetune) {
    finetune = finetune < -8 ? -8 : finetune > 7 ? 7 : finetune;
    for (int i = 0; i < 36; ++i) {
        if (tables.period[finetune + 8][i] <= period) return i;
    }
    return 35;
}

}  // namespace yolka
