// ScreamTracker 3's rules on the shared engine: its periods, its effect memories and its effects,
// chosen for a song when the S3M loader reads it.
#ifndef YOLKA_PLAYER_S3M_RULES_H
#define YOLKA_PLAYER_S3M_RULES_H

#include <cstdint>

#include "channels.h"
#include "format.h"
#include "player/player.h"

namespace yolka {

struct Engine;

extern const ModuleFormat s3m_format;

// Song flags the replay reads (Module::format_flags): the header's, with the fast slides of
// ScreamTracker 3.00 added for its songs.
inline constexpr uint16_t s3m_amiga_limits = 0x10;
inline constexpr uint16_t s3m_fast_slides = 0x40;

// Command numbers (A = 1) that the loader and the timing rules look at.
inline constexpr uint8_t s3m_speed = 1;
inline constexpr uint8_t s3m_jump = 2;
inline constexpr uint8_t s3m_break = 3;
inline constexpr uint8_t s3m_special = 19;
inline constexpr uint8_t s3m_tempo = 20;

// A panning of 0 (left) .. 256 (right) as the engine's 0..255, one less past the middle (as
// tracker_pan_gains reads it).
constexpr int32_t s3m_pan_of_256(int32_t of_256) {
    return of_256 <= 128 ? of_256 : of_256 - 1;
}
// ScreamTracker's panning 0 (left) .. 15 (right), in fifteenths of 256.
constexpr int32_t s3m_pan(int32_t pan) {
    return s3m_pan_of_256((pan * 256 + 8) / 15);
}

// Periods are in 64ths of ScreamTracker's own (quarters of the Amiga's): its slides, vibratos
// and limits are in its periods times this. Frequency in Hz = s3m_clock / period.
inline constexpr int32_t s3m_period_steps = 64;
inline constexpr int32_t s3m_clock = 14317056 * s3m_period_steps;

// Pitch (pitch.cpp): the period of note 0..119 (octave * 12 + semitone) for a sample whose middle
// C plays at `rate` Hz.
int32_t s3m_period(int note, uint32_t rate);
// The middle-C rate S2x sets.
uint32_t s3m_finetune_rate(int finetune);
// The period held inside the limits the song asks for (without the Amiga's, only at the bottom).
int32_t s3m_clamp_period(const Module& module, int32_t period);
// The pitch offset that holds what is heard at period 64 above, without the Amiga's limits.
int32_t s3m_heard_offset(const Module& module, int32_t period, int32_t offset);
// The period rounded to the nearest semitone, for glissando.
int32_t s3m_semitone_period(int32_t period, uint32_t rate);

// The row tick and the later ticks (row_tick.cpp, later_ticks.cpp).
void s3m_row_tick(Engine& engine);
void s3m_later_tick(Engine& engine);

// One track's view of its row while the effects run (effects.cpp).
struct S3mContext {
    Module& module;
    MusicChannel& channel;
    const NoteCell& cell;
    uint8_t param;  // after the effect memories
    int32_t rate;
    bool note_started;  // the row started a note on this tick
};
// Txx on a row's first tick: sets the tempo from the track's memory, or gives the slide each
// later tick makes (0 for none).
int32_t s3m_tempo_cell(Module& module, const NoteCell& cell, uint8_t& memory, int32_t rate);
// The slide of each later tick for a T memory, 0 for a tempo set.
int32_t s3m_tempo_slide(uint8_t memory);

// Takes the command's parameter through its memory and runs its tick-0 part.
void s3m_effect_first_tick(S3mContext& effect);
void s3m_effect_later_tick(S3mContext& effect);
// The parameter a command plays with, its memory taken into account.
uint8_t s3m_effect_param(MusicChannel& channel, const NoteCell& cell);

// Starts the note from the channel's sample offset (Oxx's memory) where the sample allows.
void s3m_start_at_offset(S3mContext& effect);

// Starts the row's note, instrument and volume on this tick (the row tick, or a delayed tick).
void s3m_start_cell(Module& module, MusicChannel& channel, const NoteCell& cell);

}  // namespace yolka

#endif
