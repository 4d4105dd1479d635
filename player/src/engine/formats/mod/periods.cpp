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

// Octaves 0 and 4..5 beyond ProTracker's three, by doubling and halving.
int32_t extended_period(int index) {
    if (index < 12) return finetune_zero[index] * 2;
    if (index < 48) return finetune_zero[index - 12];
    if (index < 60) return finetune_zero[index - 36] / 2;
    return finetune_zero[index - 48] / 4;
}

}  // namespace

uint8_t mod_note_of_period(int period) {
    int best = 0;
    for (int i = 1; i < 72; ++i) {
        if (std::abs(extended_period(i) - period) < std::abs(extended_period(best) - period)) {
            best = i;
        }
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
