// Amiga periods: ProTracker's three octaves per finetune, and the notes the loader keeps.
#ifndef YOLKA_PLAYER_MOD_PERIODS_H
#define YOLKA_PLAYER_MOD_PERIODS_H

#include <cstdint>

namespace yolka {

// The player's note (1 is C-0, as in XM) for a stored period: the nearest of ProTracker's notes,
// its octaves 0..5 (period 1712 down to 28). ProTracker's C-1 (856) is note 37.
uint8_t mod_note_of_period(int period);

inline constexpr int protracker_first_note = 37;  // C-1
inline constexpr int protracker_notes = 36;       // C-1..B-3
inline constexpr int32_t protracker_lowest_period = 113;
inline constexpr int32_t protracker_highest_period = 856;

// What an arpeggio past the table's end plays for its first note above: period 0, which holds
// Paula's sample still (here it moves at the voice's lowest frequency).
inline constexpr int32_t protracker_period_zero = 1 << 24;

// ProTracker's period for note index 0..35 (C-1..B-3, clamped) at finetune -8..7.
int32_t protracker_period(int index, int finetune);
// The index of the first note of the finetune's table whose period is not above `period`
// (35 when there is none): where ProTracker's arpeggio and glissando stand.
int protracker_index(int32_t period, int finetune);

}  // namespace yolka

#endif
