// The replay engine's entry points, one group per concept; each group lives in its own file.
#ifndef YOLKA_PLAYER_REPLAY_H
#define YOLKA_PLAYER_REPLAY_H

#include <cstdint>

#include "channels.h"
#include "engine.h"
#include "player/player.h"

namespace yolka {

// Pitch, envelopes and voice update (voice_update.cpp).
int32_t amiga_period(int note, int finetune);
void envelope_step(MusicChannel& channel, int32_t& point, int32_t& tick, uint8_t flags,
                   uint8_t point_count, const EnvelopePoint* points, uint8_t loop_end,
                   uint8_t loop_start, uint8_t sustain, int32_t& value, int32_t& fixed,
                   uint8_t& done, int32_t& step, uint8_t update_bit);
void auto_vibrato(MusicChannel& channel, const Instrument& row_instrument);
// The auto-vibrato's wave at `pos` (0..255), -64..64.
int32_t auto_vibrato_wave(uint8_t type, int32_t pos);
// Starts the voice's note on `sample` from its start offset, silent until its gains ramp in.
void start_voice(MixVoice& voice, Sample* sample);
// Pushes the channel's changes to its voice; frequencies become steps at the scale's rate.
void update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                  const StepScale& steps);
// The same at the reference rate.
void update_voice(MusicChannel& channel, Sample* row_sample, Module& module);
// ProTracker's and ScreamTracker's panning law (a format's pan_gains): linear on a scale of 256
// whose middle, 128, gives both sides the same gain, 255 standing for 256 (fully right); pans
// above 128 are one less than on that scale. Gains in 256ths of a level.
void tracker_pan_gains(int32_t pan, int32_t volume, int32_t& left, int32_t& right);

// Effect generators (effect_generators.cpp).
void apply_vibrato(MusicChannel& channel);
void advance_vibrato(MusicChannel& channel);
void apply_tremolo(MusicChannel& channel);
void apply_tremor(MusicChannel& channel);
void tone_porta_step(MusicChannel& channel);
// The volume a note retriggered by Rxy (XM) or Qxy (S3M) takes: x is `code` (0..15).
int32_t retrigger_volume(uint8_t code, int32_t volume);

// Row processing (row_processing.cpp): the row tick of the engine's song.
void process_row(Engine& engine);
void channel_reset(MusicChannel& channel, const Sample& sample);
void volume_column_row(MusicChannel& channel, uint8_t volume_byte);

// Tick effects (tick_effects.cpp): a later tick of the engine's song.
void process_tick(Engine& engine);

// The tick driver, replay_tick, is declared with the Engine (tick_driver.cpp). module_tick is
// the greeting's songs' tick_callback: one tick of the module layer's default instance.
void module_tick(Module* module);

}  // namespace yolka

#endif
