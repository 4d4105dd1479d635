// What an IT song holds beyond the records every format shares: its instruments (keyboard,
// envelopes, new-note actions), its samples' own settings and its channels' starting pannings
// and volumes. The song's Instrument records are IT's samples (one each, with a second record for
// the release part of a sample with a sustain loop); an IT instrument names them by number.
#ifndef YOLKA_PLAYER_IT_SONG_H
#define YOLKA_PLAYER_IT_SONG_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

inline constexpr int it_max_instruments = 128;
inline constexpr int it_max_samples = 128;
inline constexpr int it_envelope_nodes = 25;
inline constexpr int it_channels = 64;
inline constexpr uint8_t it_no_pan = 255;

// Header flags.
inline constexpr uint16_t it_stereo = 0x01;
inline constexpr uint16_t it_instrument_mode = 0x04;
inline constexpr uint16_t it_linear_slides = 0x08;
inline constexpr uint16_t it_old_effects = 0x10;
inline constexpr uint16_t it_compatible_gxx = 0x20;

// Envelope flags.
inline constexpr uint8_t it_env_on = 0x01;
inline constexpr uint8_t it_env_loop = 0x02;
inline constexpr uint8_t it_env_sustain = 0x04;
inline constexpr uint8_t it_env_carry = 0x08;
inline constexpr uint8_t it_env_filter = 0x80;

struct ItEnvelope {
    uint8_t flags;
    uint8_t count;  // 0..25 nodes
    uint8_t loop_start, loop_end, sustain_start, sustain_end;
    int8_t value[it_envelope_nodes];  // volume 0..64; panning and pitch -32..32
    uint16_t tick[it_envelope_nodes];
};

enum { it_volume_env = 0, it_panning_env = 1, it_pitch_env = 2 };

struct ItInstrument {
    uint8_t nna, dct, dca;
    uint16_t fadeout;  // per tick, out of 1024
    int8_t pitch_pan_separation;
    uint8_t pitch_pan_center;
    uint8_t global_volume;  // 0..128
    uint8_t pan;            // 0..64, or it_no_pan
    uint8_t random_volume, random_pan;
    uint8_t filter_cutoff, filter_resonance;  // bit 7: used
    uint8_t note[120];
    uint8_t sample[120];  // 1-based, 0 none
    ItEnvelope envelope[3];
};

struct ItSampleInfo {
    uint8_t global_volume;  // 0..64
    uint8_t pan;            // 0..64, or it_no_pan
    uint32_t c5speed;
    uint8_t vibrato_speed, vibrato_depth, vibrato_rate, vibrato_type;
    uint8_t has_sustain;  // the Instrument record's second Sample is the release part
};

// A MIDI macro as a byte stream: each entry a byte (two hexadecimal digits, or a lone one) or a
// letter the player fills in when the macro runs (it_macro_letter + the letter: z the Zxx
// parameter, n the note, h the track, o the offset, v the velocity, u the volume). Of what it
// sends, the player follows the filter's messages F0 F0 00 xx (cut-off) and F0 F0 01 xx
// (resonance); anything else is nothing to it.
inline constexpr uint16_t it_macro_letter = 0x100;

struct ItMacro {
    uint8_t length;
    uint16_t entry[32];
};

struct ItSong {
    uint16_t flags;
    uint16_t cwt, cmwt;
    uint8_t mix_volume;                   // 0..128
    uint8_t separation;                   // 0..128, kept but not heard
    uint8_t channel_pan[it_channels];     // 0..64, 100 surround
    uint8_t channel_volume[it_channels];  // 0..64
    int32_t instrument_count;
    ItInstrument instruments[it_max_instruments];
    ItSampleInfo samples[it_max_samples];
    ItMacro parametered[16];  // SF0..SFF: what Z00..Z7F do
    ItMacro fixed[128];       // Z80..ZFF
};

inline const ItSong& it_song(const Module& module) {
    return *static_cast<const ItSong*>(module.format_data);
}

}  // namespace yolka

#endif
