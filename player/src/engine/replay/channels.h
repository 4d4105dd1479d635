// Per-track replay state, the flags that tell the voice update what to push, and the tempo.
#ifndef YOLKA_PLAYER_CHANNELS_H
#define YOLKA_PLAYER_CHANNELS_H

#include <cstdint>

#include "it_track.h"
#include "mixer.h"
#include "player/player.h"

namespace yolka {

inline constexpr uint8_t UPDATE_FREQUENCY = 0x01;
inline constexpr uint8_t UPDATE_VOLUME = 0x02;
inline constexpr uint8_t UPDATE_PAN = 0x04;
inline constexpr uint8_t UPDATE_TRIGGER = 0x08;
inline constexpr uint8_t UPDATE_REWIND = 0x20;

struct MusicChannel {
    uint8_t note_index;
    uint8_t update_flags;
    MixVoice* voice;
    Sample* sample;
    int32_t period;
    int32_t volume;
    int32_t pan;
    int32_t volume_offset;
    int32_t period_offset;
    int32_t volume_env_tick;
    int32_t volume_env_point;
    int32_t volume_env_fixed;
    int32_t volume_env_value;
    int32_t volume_env_step;
    uint8_t volume_env_done;
    int32_t panning_env_tick;
    int32_t panning_env_point;
    int32_t panning_env_fixed;
    int32_t panning_env_value;
    int32_t panning_env_step;
    uint8_t panning_env_done;
    int32_t fadeout_volume;
    int32_t auto_vibrato_pos;
    int32_t auto_vibrato_sweep;
    uint8_t key_off;
    uint8_t instrument_index;
    uint8_t real_note;
    int32_t note_period;
    uint8_t last_effect;
    int32_t sample_offset;
    uint8_t porta_down_speed;
    uint8_t porta_up_speed;
    uint8_t xfine_porta_down;
    uint8_t xfine_porta_up;
    uint8_t volume_slide;
    uint8_t pan_slide;
    uint8_t retrig_volume;
    uint8_t retrig_interval;
    int32_t porta_target;
    uint8_t porta_speed;
    int8_t vibrato_pos;
    uint8_t vibrato_speed;
    uint8_t vibrato_depth;
    int8_t tremolo_pos;
    uint8_t tremolo_speed;
    uint8_t tremolo_depth;
    uint8_t tremor_count;
    uint8_t tremor_on;
    uint8_t tremor_off;
    int32_t loop_row;
    int32_t loop_count;
    uint8_t waveforms;
    uint8_t fine_volume_slide;
    uint8_t fine_porta_up;
    uint8_t fine_porta_down;
    // The panning the format gives the track for good (0..255), or -1 when the sample brings it.
    int32_t track_pan = -1;
    // ProTracker's own: the note's finetune (-8..7) and the glissando switch.
    int8_t finetune;
    uint8_t glissando;
    uint8_t retrigger;               // this tick starts the note again (2: the delayed note)
    uint8_t sample_offset_past_end;  // the note's offset lies past its unlooped sample (2: past
                                     // a ping-pong loop, FastTracker 2's rules)
    uint8_t late_note;               // an EDx note its row ended before (0: none)
    // Where the channel's notes start in their sample (bytes): a sample number sets it to 0 and
    // 9xx adds to it.
    uint32_t sample_start;
    // ScreamTracker's own: the last non-zero parameter that most commands share, the retrigger
    // count that runs on across rows, the middle-C rate of the note playing, and whether the
    // last Oxx still holds for notes without an instrument.
    uint8_t shared_memory;
    uint8_t retrig_count;
    uint32_t base_rate;
    uint8_t fine_volume_down;  // FastTracker 2's own: EBx's memory (EAx keeps fine_volume_slide)
    uint8_t offset_held;
    uint8_t tempo_memory;  // ScreamTracker's Txx: the last non-zero one, a tempo or a slide
    ItTrack it;            // Impulse Tracker's own
};

// Tracks of XM, MOD and S3M songs (XM's voices are i and i + 32 for track i).
inline constexpr int channel_limit = 32;
// Tracks of any song (IT has up to 64).
inline constexpr int track_limit = 64;
// An engine's channels: the song's tracks and, past them, IT's background notes (256 in all, as
// Impulse Tracker keeps).
inline constexpr int engine_channel_count = 256;

// The channels of the greeting's one playing song (the module layer's default instance).
extern MusicChannel (&channels)[engine_channel_count];

// Stores the tempo and recomputes the song's frames per tick at `rate` frames a second.
void set_bpm(Module& module, int32_t bpm, int32_t rate);
// The same at the reference rate.
void set_bpm(Module& module, int32_t bpm);

}  // namespace yolka

#endif
