// What an IT track keeps from row to row beyond what every format's channel holds: the note's
// own volumes and pannings, its envelopes and fade-out, and the effects' memories, which IT
// keeps per effect (some shared, as the effect table says).
#ifndef YOLKA_PLAYER_IT_TRACK_H
#define YOLKA_PLAYER_IT_TRACK_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

struct ItTrack {
    uint8_t started;     // the song's channel settings are in (after a reset)
    uint8_t note;        // the note sounding, 0..119, after the keyboard
    uint8_t row_note;    // the note the cell named, 0..119
    uint8_t instrument;  // 1-based, 0 none
    uint8_t sample;      // 1-based, 0 none
    uint8_t map_sample;  // the keyboard's sample for the last note, a portamento's too
    uint8_t playing;     // a note sounds
    uint8_t stopped;     // SCx ended it: a lone instrument number starts it again (^^^ does not)
    uint8_t released;    // note off: sustain loops let go
    uint8_t fading;
    uint8_t surround;
    uint8_t channel_volume;  // 0..64
    int32_t pan;             // 0..64, the channel's
    int32_t note_pan;        // 0..64, the note's
    int32_t fade;            // 0..1024
    int32_t env_pos[3];
    uint8_t env_on[3];
    // Volume 0..64 (64 without one); panning -32..32; pitch in eighths of a unit (a filter
    // envelope in units).
    int32_t env_value[3];
    int32_t volume_shift;   // tremolo, tremor: this tick only
    int32_t pan_shift;      // panbrello's offset, held until a new note or pan
    int32_t pitch_shift;    // vibrato, arpeggio: this tick only (linear units or period)
    int32_t vibrato_shift;  // the last vibrato's part of it
    uint32_t c5speed;
    int32_t porta_target;
    uint8_t porta_active;  // a tone portamento has a target to reach
    // Memories.
    uint8_t mem_d, mem_efg, mem_g, mem_i, mem_j, mem_n, mem_o, mem_p, mem_q, mem_s, mem_t, mem_w,
        mem_y, mem_volume_column;
    uint8_t high_offset;
    uint8_t vibrato_speed, vibrato_depth, vibrato_wave, vibrato_pos;
    uint8_t tremolo_speed, tremolo_depth, tremolo_wave, tremolo_pos;
    uint8_t panbrello_speed, panbrello_depth, panbrello_wave, panbrello_pos;
    uint8_t tremor_count, tremor_off;
    uint8_t retrig_count;
    int32_t autovib_pos, autovib_depth;
    int32_t cut_tick, delay_tick;  // -1 when none
    NoteCell delayed;
    uint8_t loop_row, loop_count;
    uint32_t random;  // the track's own sequence for the random variations
    uint8_t nna;      // what a new note does to this one: 0 cut, 1 continue, 2 note off, 3 fade
    uint8_t owner;    // a background note's track plus one; 0 for the song's tracks and free slots
    // The filter's settings, 0..127 each (127 and 0: none), and the macro SFx chose for Z00..Z7F.
    uint8_t cutoff, resonance, macro;
    // The filter a macro passed through on this tick before its last message left cut-off 127
    // and resonance 0, which keep a filtered voice as it is: the voice takes that filter first.
    uint8_t passed, passed_cutoff, passed_resonance;
};

}  // namespace yolka

#endif
