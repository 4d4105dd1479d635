// Software mixer: voices playing samples, resampled with linear interpolation, looped, filtered
// where a voice asks for it (IT) and volume-ramped into a stereo float buffer.
#ifndef YOLKA_PLAYER_MIXER_H
#define YOLKA_PLAYER_MIXER_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

struct MixVoice {
    int32_t index;
    int32_t volume;
    int32_t frequency;
    int32_t pan;
    int32_t mix_volume;
    int32_t mix_pan;
    uint32_t start_offset;
    Sample* sample;  // null: silent
    // ProTracker's sample swap: the sample that takes over where this one (or its loop) ends,
    // playing its loop; null for none. A new note clears it.
    Sample* next_sample;
    int32_t left_target;
    int32_t right_target;
    uint32_t position;
    uint32_t position_frac;
    uint32_t increment_frac;
    int32_t increment;
    int32_t direction;  // 1 forward, anything else backward
    int32_t ramp_left_target;
    int32_t ramp_right_target;
    int32_t left_level;  // 24.8
    int32_t right_level;
    float left_step;
    float right_step;
    int32_t ramp_frames;
    int32_t deferred_frames;     // frames it still has to move on by (see advance_voices)
    uint64_t deferred_distance;  // and 32.32 frames of the sample covered at earlier steps
    // The resonant filter (see resonant_filter.h): coefficients and the last two outputs. A
    // filtered voice is never let off, as its outputs depend on every frame.
    uint8_t filtered;
    float filter_a, filter_b, filter_c;
    float filter_y1, filter_y2;
    // Surround (IT): the right side plays phase-inverted, so the voice vanishes from the mono sum.
    // Its levels and targets stay positive; only the gain handed to the mix changes sign.
    uint8_t surround;
    // Targets and levels in 1/256 of the unit (IT, MOD and S3M: finer than 255 steps, so that a pan
    // law's left/right ratio holds at low volumes too).
    uint8_t fine_gain;
    // The track (plus one) whose note this is when it sounds away from the track's own voices
    // (IT's background notes); 0: the voice's index says (voices i and i + 32 are track i's).
    uint8_t owner;
};

// IT's 256 channels each have a voice and a partner that lets a cut note ramp down; the other
// formats use the first mixed_voice_count.
inline constexpr int voice_count = 512;
inline constexpr int mixed_voice_count = 64;

struct Engine;

// Adds the engine's voices in use (0..63 but for IT) into `frames` stereo frames starting at
// `buffer` and advances them; the voices of muted tracks (see MixVoice::owner) advance without a
// sound.
void mix_voices(Engine& engine, float* buffer, int frames);
// Advances the engine's voices in use by `frames` frames exactly as mixing would, silently. On
// an engine with `defer_steady` set, a voice that stays at its targets on a loop (whose end
// state does not depend on how its frames are cut into runs) only counts the frames: it moves
// when settle_voice or settle_voices asks, as far as it would have moved run by run. Such an
// engine must settle a voice before anything reads or changes it.
void advance_voices(Engine& engine, int frames);
// Moves a voice on by the frames advance_voices let it off.
void settle_voice(MixVoice& voice);
// Readies a let-off voice for a new step: one on a forward loop, whose end state depends only on
// the distance it covers, keeps that distance and stays let off; any other is settled.
void prepare_step_change(MixVoice& voice);
void settle_voices(Engine& engine);
// Whether this processor has the mixer's 256-bit loop (x86 with AVX2), which adds exactly what
// the 128-bit one adds, and uses it unless told otherwise (for tests that check both loops).
bool wide_mixing_available();
void use_wide_mixing(bool on);
bool wide_mixing_in_use();
// The track a voice at `index` plays for.
inline int track_of_voice(const MixVoice& voice, int index) {
    return voice.owner != 0 ? voice.owner - 1 : (index & 31);
}

// The greeting's one playing song (the module layer's default instance): its voice pool, its
// ramp length and reciprocal, and mix_voices on it.
extern MixVoice (&voices)[voice_count];
extern int32_t& ramp_length;
extern float& ramp_reciprocal;
void mix_voices(float* buffer, int frames);

}  // namespace yolka

#endif
