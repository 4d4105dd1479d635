// Small XM files in the layouts and encodings that FastTracker 2's own writer never made but
// other trackers did: instruments of more than 16 samples, ModPlug's 4-bit ADPCM samples, longer
// pattern and sample headers, and the older versions 1.02 and 1.03. Each is self-checking where
// it can be: the odd form plays on the left, the plain form of the same sound on the right.
#ifndef YOLKA_TESTS_XM_LOADER_SONGS_H
#define YOLKA_TESTS_XM_LOADER_SONGS_H

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "songwriter/xm.h"

namespace xm_loader_songs {

// A looped 8-bit sine of 32 frames.
inline xmwriter::Sample sine8(uint8_t pan) {
    std::vector<int16_t> wave(32);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int16_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / 32)));
    xmwriter::Sample s = xmwriter::Sample::from_frames8(wave);
    s.with_loop(xmwriter::Loop::forward, 0, 32);
    s.pan = pan;
    return s;
}

// Two channels, instrument 1 on the left and instrument 2 on the right, both playing the same
// notes: a few bars of a little tune, so that the pitch and the timing both show.
inline xmwriter::Song two_sided(xmwriter::Sample right) {
    xmwriter::Song song;
    song.name = "sides";
    song.channel_count = 2;
    song.speed = 3;
    song.bpm = 125;
    song.orders = {0, 1};
    const uint8_t notes[] = {49, 53, 56, 61, 56, 53, 49, 44};
    for (int p = 0; p < 2; ++p) {
        auto& pattern = song.add_pattern(32);
        for (int k = 0; k < 8; ++k) {
            const uint8_t note = static_cast<uint8_t>(notes[k] + p * 2);
            pattern.at(k * 4, 0) = {note, 1, 0, 0, 0};
            pattern.at(k * 4, 1) = {note, 2, 0, 0, 0};
        }
    }
    song.add_instrument("left");
    right.pan = 255;
    song.add_instrument("right").samples.push_back(std::move(right));
    return song;
}

// Instrument 1 holds 18 samples; its keyboard map reaches only slots 2 (the lowest octave) and
// 17 (everything else), which hold the tone. The others are loud noise that must never play.
inline xmwriter::Song many_samples() {
    xmwriter::Song song = two_sided(sine8(255));
    auto& ins = song.instruments[0];
    for (int j = 0; j < 18; ++j) {
        xmwriter::Sample noise = xmwriter::Sample::from_frames8(
            {127, -128, 100, -90, 127, 0, -128, 55, 127, -128, 77, -1, 127, -100, 0, 127});
        noise.with_loop(xmwriter::Loop::forward, 0, 16);
        noise.name = "noise " + std::to_string(j);
        ins.samples.push_back(j == 2 || j == 17 ? sine8(0) : noise);
        ins.samples.back().pan = 0;
    }
    ins.samples[2].name = "low";
    ins.samples[17].name = "tone";
    ins.sample_map.fill(17);
    for (int n = 0; n < 12; ++n) ins.sample_map[n] = 2;
    return song;
}

// ModPlug's 4-bit ADPCM: 16 signed deltas, then one nibble a frame (low nibble first); each
// nibble picks a delta that adds to the running 8-bit value.
struct Adpcm {
    std::array<int8_t, 16> table{};
    std::vector<uint8_t> nibbles;  // one a frame
    std::vector<int16_t> frames;   // what they decode to, -128..127
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(table.begin(), table.end());
        for (size_t k = 0; k < nibbles.size(); k += 2) {
            const uint8_t high = k + 1 < nibbles.size() ? nibbles[k + 1] : 0;
            out.push_back(static_cast<uint8_t>(nibbles[k] | high << 4));
        }
        return out;
    }
};

// An odd number of frames (the last byte's high nibble unused), a first step that wraps the 8-bit
// sum, and turns on odd frames, so that the nibbles' order shows.
inline Adpcm adpcm_wave() {
    Adpcm a;
    a.table = {0, 12, -12, 100, -100, 37, -37, 1, -1, 64, -64, 5, -5, 90, -90, 120};
    std::vector<uint8_t> steps = {15};               // 120
    for (int k = 0; k < 6; ++k) steps.push_back(1);  // up by 12: wraps past 127
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 14; ++k) steps.push_back(2);  // down from frame 7, 35
        for (int k = 0; k < 14; ++k) steps.push_back(1);  // up from frame 21, 49
    }
    int8_t value = 0;
    for (const uint8_t n : steps) {
        value = static_cast<int8_t>(static_cast<uint8_t>(value) + static_cast<uint8_t>(a.table[n]));
        a.nibbles.push_back(n);
        a.frames.push_back(value);
    }
    return a;
}

inline xmwriter::Song adpcm_song() {
    const Adpcm a = adpcm_wave();
    xmwriter::Sample plain = xmwriter::Sample::from_frames8(a.frames);
    plain.with_loop(xmwriter::Loop::forward, 7, 56);
    xmwriter::Song song = two_sided(plain);
    xmwriter::Sample packed = plain;
    packed.pan = 0;
    packed.raw_data = a.bytes();
    song.instruments[0].samples.push_back(std::move(packed));
    return song;
}

// Where the reserved byte of each sample header of `instrument` is, in the written bytes.
inline void mark_adpcm(std::vector<uint8_t>& bytes, const xmwriter::Layout& layout,
                       size_t instrument, size_t sample) {
    xmwriter::put_u8(bytes, layout.sample_headers.at(instrument).at(sample) + 17, 0xAD);
}

inline std::vector<uint8_t> adpcm_file() {
    xmwriter::Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(adpcm_song(), &layout);
    mark_adpcm(bytes, layout, 0, 0);
    return bytes;
}

inline uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                 b.at(at + 3) << 24);
}

// The plain song of the layout tests: the same tune on both sides.
inline xmwriter::Song layout_song() {
    xmwriter::Song song = two_sided(sine8(255));
    song.instruments[0].samples.push_back(sine8(0));
    return song;
}

// Every pattern header stored `extra` bytes longer than its fields, its length field saying so.
inline std::vector<uint8_t> longer_pattern_headers(uint32_t extra) {
    xmwriter::Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(layout_song(), &layout);
    for (size_t i = layout.pattern_headers.size(); i-- > 0;) {
        const size_t at = layout.pattern_headers[i];
        xmwriter::put_u32(bytes, at, 9 + extra);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + 9), extra, 0xEE);
    }
    return bytes;
}

// Every pattern's packed data followed by `extra` bytes of cells that would sound (a loud note
// on every track) inside its packed size: the size, not the cells, places what follows.
inline std::vector<uint8_t> padded_pattern_data(uint32_t extra) {
    xmwriter::Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(layout_song(), &layout);
    for (size_t i = layout.pattern_headers.size(); i-- > 0;) {
        const size_t at = layout.pattern_headers[i];
        const size_t end = i + 1 < layout.pattern_headers.size() ? layout.pattern_headers[i + 1]
                                                                 : layout.instrument_headers.at(0);
        std::vector<uint8_t> junk;
        while (junk.size() < extra) junk.insert(junk.end(), {0x83, 61, 2});
        junk.resize(extra);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(end), junk.begin(), junk.end());
        const uint16_t packed = static_cast<uint16_t>(bytes[at + 7] | bytes[at + 8] << 8);
        xmwriter::put_u16(bytes, at + 7, static_cast<uint16_t>(packed + extra));
    }
    return bytes;
}

// Every sample header stored as `size` bytes (40 and more), the instruments' field saying so.
inline std::vector<uint8_t> longer_sample_headers(uint32_t size) {
    xmwriter::Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(layout_song(), &layout);
    for (size_t i = layout.instrument_headers.size(); i-- > 0;) {
        for (size_t j = layout.sample_headers[i].size(); j-- > 0;) {
            bytes.insert(
                bytes.begin() + static_cast<std::ptrdiff_t>(layout.sample_headers[i][j] + 40),
                size - 40, 0xEE);
        }
        xmwriter::put_u32(bytes, layout.instrument_headers[i] + 29, size);
    }
    return bytes;
}

// The song in the layout of XM 1.02 or 1.03: the instruments (their headers and sample headers)
// before the patterns, and every sample's data after the patterns. Version 1.02's pattern header
// has no packing type... (see old_version below for the exact fields written).
inline std::vector<uint8_t> old_version(uint16_t version) {
    xmwriter::Layout layout;
    xmwriter::Song song = layout_song();
    song.version = version;
    const std::vector<uint8_t> plain = xmwriter::write_xm(song, &layout);
    std::vector<uint8_t> out(plain.begin(),
                             plain.begin() + static_cast<std::ptrdiff_t>(layout.patterns_start));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < layout.instrument_headers.size(); ++i) {
        const size_t start = layout.instrument_headers[i];
        const size_t end = layout.sample_data[i].empty() ? (i + 1 < layout.instrument_headers.size()
                                                                ? layout.instrument_headers[i + 1]
                                                                : layout.end)
                                                         : layout.sample_data[i][0];
        out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(start),
                   plain.begin() + static_cast<std::ptrdiff_t>(end));
        const size_t data_end = i + 1 < layout.instrument_headers.size()
                                    ? layout.instrument_headers[i + 1]
                                    : layout.end;
        data.insert(data.end(), plain.begin() + static_cast<std::ptrdiff_t>(end),
                    plain.begin() + static_cast<std::ptrdiff_t>(data_end));
    }
    const size_t patterns_end = layout.instrument_headers.at(0);
    for (size_t p = 0; p < layout.pattern_headers.size(); ++p) {
        const size_t at = layout.pattern_headers[p];
        const size_t next =
            p + 1 < layout.pattern_headers.size() ? layout.pattern_headers[p + 1] : patterns_end;
        if (version == 0x0102) {
            // length 8, packing type, rows - 1 in one byte, packed size
            const uint16_t rows = static_cast<uint16_t>(plain[at + 5] | plain[at + 6] << 8);
            out.insert(out.end(), {8, 0, 0, 0, plain[at + 4], static_cast<uint8_t>(rows - 1),
                                   plain[at + 7], plain[at + 8]});
            out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(at + 9),
                       plain.begin() + static_cast<std::ptrdiff_t>(next));
        } else {
            out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(at),
                       plain.begin() + static_cast<std::ptrdiff_t>(next));
        }
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace xm_loader_songs

#endif
