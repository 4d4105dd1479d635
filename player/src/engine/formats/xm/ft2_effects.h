// FastTracker 2's effect column: the effects it plays otherwise than the greeting's rules, and
// the greeting's for the rest.
#ifndef YOLKA_PLAYER_FT2_EFFECTS_H
#define YOLKA_PLAYER_FT2_EFFECTS_H

#include "effects.h"

namespace yolka {

void ft2_effect_first_tick(EffectContext& effect);
// Lets go of the track's note: without a volume envelope, by setting its volume to 0.
void ft2_key_off(MusicChannel& channel, const Instrument& instrument);
inline bool ft2_has_volume_envelope(const Instrument& instrument) {
    return (instrument.volume_flags & 1) != 0;
}
void ft2_effect_later_tick(EffectContext& effect);
// E6y on the track's loop: the row it jumps back to, or -1.
int32_t ft2_pattern_loop(const Module& module, MusicChannel& channel, uint8_t count);
// The volume column on a row's first tick: its slides (6x, 7x, Lx, Rx) wait for the later
// ticks.
void ft2_volume_column_row(MusicChannel& channel, uint8_t volume_byte);
// E3x's glissando under tone portamento: the note heard is the slide's, raised to the nearest
// note of its scale at or above it, while the slide itself goes on smoothly.
void ft2_glissando(MusicChannel& channel, const Module& module);
// The instrument's auto-vibrato, its sweep held once the note is let go.
void ft2_auto_vibrato(MusicChannel& channel, const Instrument& instrument);

}  // namespace yolka

#endif
