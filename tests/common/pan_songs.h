// Small XM songs that pan one looped tone hard to one side, each by one of the format's four
// ways (the sample's own pan, 8xx, the volume column's Px, a panning envelope), to pin which
// output is which. XM means pan 0 as left and 255 as right; each song's other settings pull the
// opposite way where they can, so a way that did nothing would show.
#ifndef YOLKA_TESTS_PAN_SONGS_H
#define YOLKA_TESTS_PAN_SONGS_H

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "songwriter/xm.h"

namespace pan_songs {

struct PanSong {
    std::string name;  // also the fixture's file name, without ".xm"
    bool right;        // which side the tone must come out of
    bool exact;        // the far side is silent to the sample (else only much quieter)
    xmwriter::Song song;
};

inline xmwriter::Song tone_song(uint8_t sample_pan) {
    xmwriter::Song song;
    song.name = "pan";
    song.channel_count = 1;
    song.speed = 6;
    song.bpm = 125;
    song.orders = {0};
    song.add_pattern(16).at(0, 0) = {61, 1, 0, 0, 0};
    std::vector<int16_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] =
            static_cast<int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * i / 64)));
    auto& ins = song.add_instrument("tone");
    ins.samples.push_back(
        xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 64));
    ins.samples.back().pan = sample_pan;
    return song;
}

// Every way, to each side.
inline std::vector<PanSong> pan_songs() {
    std::vector<PanSong> out;
    for (const bool right : {true, false}) {
        const std::string side = right ? "right" : "left";
        const uint8_t far = right ? 0 : 255;
        const uint8_t near = right ? 255 : 0;
        out.push_back({"sample_pan_" + side, right, true, tone_song(near)});
        {
            xmwriter::Song song = tone_song(far);
            song.patterns[0].at(0, 0).effect = 0x08;
            song.patterns[0].at(0, 0).param = near;
            out.push_back({"effect_8xx_" + side, right, true, std::move(song)});
        }
        {
            // The column's pan is a nibble: PF sets 240, P0 sets 0.
            xmwriter::Song song = tone_song(far);
            song.patterns[0].at(0, 0).volume = right ? 0xCF : 0xC0;
            out.push_back({"volume_column_" + side, right, !right, std::move(song)});
        }
        {
            // From the centre an envelope at 64 reaches 255, at 0 reaches 0.
            xmwriter::Song song = tone_song(128);
            auto& envelope = song.instruments[0].panning_envelope;
            const uint16_t value = right ? 64 : 0;
            envelope.points = {{0, value}, {100, value}};
            envelope.flags = 1;
            out.push_back({"envelope_" + side, right, true, std::move(song)});
        }
    }
    return out;
}

}  // namespace pan_songs

#endif
