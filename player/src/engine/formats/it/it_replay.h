// The pieces of IT's replay that its row tick, later ticks and effects share.
#ifndef YOLKA_PLAYER_IT_REPLAY_H
#define YOLKA_PLAYER_IT_REPLAY_H

#include <cstdint>

#include "channels.h"
#include "engine.h"
#include "it_song.h"

namespace yolka {

// Effect letters as the cells keep them (1 = A).
enum ItEffect : uint8_t {
    it_a = 1,
    it_b,
    it_c,
    it_d,
    it_e,
    it_f,
    it_g,
    it_h,
    it_i,
    it_j,
    it_k,
    it_l,
    it_m,
    it_n,
    it_o,
    it_p,
    it_q,
    it_r,
    it_s,
    it_t,
    it_u,
    it_v,
    it_w,
    it_x,
    it_y,
    it_z
};

// Cells' special notes.
inline constexpr uint8_t it_cell_note_off = 255;
inline constexpr uint8_t it_cell_note_cut = 254;
inline constexpr uint8_t it_cell_note_fade = 253;

struct ItContext {
    Engine& engine;
    Module& module;
    const ItSong& song;
    MusicChannel& ch;
    const NoteCell& cell;
    int32_t tick;         // of the row, counting the pattern delay's repeats
    bool repeat = false;  // the first tick of a repeat of the row (SEx)
};

// The pitch of a note at the track's C5 speed: linear units (64 a semitone) in linear mode, a
// period (frequency = it_period_clock / period) otherwise.
int32_t it_note_pitch(const ItSong& song, const ItTrack& t, int note);
inline constexpr int32_t it_period_clock = 14317056;

// The first tick's effects and the volume column; `note_started` when the row's note began.
void it_effects_first_tick(ItContext& c, bool note_started);
// A later tick's effects and volume column.
void it_effects_later_tick(ItContext& c);
// Handles a cell's note, instrument and volume column set-volume (now, or at its delay).
void it_take_cell(ItContext& c);
// Envelopes, fade-out, auto-vibrato and the voice's volume, panning and frequency for this tick.
void it_update_track(ItContext& c);

// S70..S72: cut (0), note off (1) or fade (2) for the track's notes in the background.
void it_past_notes(ItContext& c, int action);
// One tick of the background notes (the channels past the song's tracks): envelopes, fade-out
// and the voice; a note that has ended frees its channel.
void it_update_background(Engine& engine, const ItSong& song);

// The tempo change of each later tick of a row whose Txx left the track's memory at `memory`: T0x
// down, T1x up, 0 for a tempo set.
int32_t it_tempo_slide(uint8_t memory);
// Txx on the row's first tick: sets the tempo or returns the slide (it_format's tempo_cell).
int32_t it_tempo_cell(Module& m, const NoteCell& c, uint8_t& memory, int32_t rate);

// Pitch slides in the song's mode: up by `units` (linear units, period units otherwise).
void it_slide_pitch(const ItSong& song, MusicChannel& ch, int32_t units, bool up);

}  // namespace yolka

#endif
