// Writes the agreement script's own songs (bench/peers/songs, committed): each holds one thing the
// measures can pin against the peers.
//   pan_sweep.xm        a note walked from left to right and back by 8xx, louder and softer by
//                       the volume column: the balance's orientation and the pan law
//   pitch_linear.xm     a looped tone on C, E and G# of every octave from 1 to 7, linear table
//   pitch_amiga.xm      the same on the Amiga table
//   pitch.s3m           the same ladder at C2Spd 8363, then at 44100 (octaves 1 to 5)
//   pitch_4ch.mod       the ladder over ProTracker's three octaves, 4 channels (M.K.)
//   pitch_8ch.mod       the same in an 8-channel MOD (8CHN)
//   centre.xm           notes panned to the middle (128) at every volume from 64 down: no side
//   centre.it           the same on an IT channel panned to the middle (32): no side
//   surround.it         notes on a surround channel (pan 100) taking turns with notes on a centred
//                       one: the first sound as side only, the second as mid only
//
//   make_peer_songs FOLDER
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "songwriter/it.h"
#include "songwriter/mod.h"
#include "songwriter/s3m.h"
#include "songwriter/xm.h"

namespace {

// One period of a tone with two overtones, so that the spectrum has more than one line.
std::vector<int16_t> tone(int period, double amplitude) {
    std::vector<int16_t> v;
    for (int i = 0; i < period; ++i) {
        double x = 2 * std::numbers::pi * i / period;
        v.push_back(static_cast<int16_t>(std::lround(
            amplitude * (std::sin(x) + std::sin(2 * x) / 2 + std::sin(3 * x) / 3) / 1.5)));
    }
    return v;
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

constexpr int rows_per_note = 8;
constexpr int steps[] = {0, 4, 8};  // C, E, G#

// Notes on every rows_per_note rows of channel 0, patterns added as needed; the last one ends the
// song on a note cut.
template <typename AddPattern, typename Put>
void ladder(int notes, AddPattern add_pattern, Put put) {
    for (int i = 0; i <= notes; ++i) {
        int row = (i * rows_per_note) % 64;
        if (row == 0) add_pattern();
        put(row, i);
    }
}

xmwriter::Song xm_song(bool linear) {
    xmwriter::Song song;
    song.name = linear ? "pitch, linear" : "pitch, amiga";
    song.channel_count = 2;
    song.flags = linear ? 1 : 0;
    auto& ins = song.add_instrument("tone");
    ins.samples.push_back(
        xmwriter::Sample::from_frames16(tone(16, 12000)).with_loop(xmwriter::Loop::forward, 0, 16));
    const int notes = 7 * 3;
    ladder(
        notes,
        [&] {
            song.orders.push_back(static_cast<uint8_t>(song.patterns.size()));
            song.add_pattern(64);
        },
        [&](int row, int i) {
            auto& cell = song.patterns.back().at(row, 0);
            if (i == notes)
                cell = {xmwriter::key_off, 0, 0, 0, 0};
            else
                cell = {static_cast<uint8_t>(1 + 12 * (i / 3) + steps[i % 3]), 1, 0, 0, 0};
        });
    return song;
}

xmwriter::Song pan_sweep() {
    xmwriter::Song song;
    song.name = "pan sweep";
    song.channel_count = 2;
    auto& ins = song.add_instrument("tone");
    ins.samples.push_back(
        xmwriter::Sample::from_frames16(tone(32, 12000)).with_loop(xmwriter::Loop::forward, 0, 32));
    // 16 pan steps out and 16 back, a row each at speed 6, two times over; a new note every 16
    // rows, its volume from 64 down to 16 and back
    for (int p = 0; p < 2; ++p) {
        song.orders.push_back(static_cast<uint8_t>(p));
        auto& pattern = song.add_pattern(64);
        for (int row = 0; row < 64; ++row) {
            int step = row % 32;
            int pan = step < 16 ? step * 17 : (31 - step) * 17;
            auto& cell = pattern.at(row, 0);
            cell.effect = 8;
            cell.param = static_cast<uint8_t>(pan);
            if (row % 16 == 0) {
                cell.note = 49 + 5 * (row / 16);
                cell.instrument = 1;
            }
            int volume = 16 + 48 * std::abs(row % 16 - 8) / 8;
            cell.volume = static_cast<uint8_t>(0x10 + volume);
        }
    }
    song.patterns.back().at(63, 1) = {xmwriter::key_off, 0, 0, 0, 0};
    song.patterns.back().at(63, 0).note = xmwriter::key_off;
    return song;
}

s3mwriter::Song s3m_song() {
    s3mwriter::Song song;
    song.title = "pitch";
    song.use_channels(2);
    song.instruments.push_back(s3mwriter::Instrument::pcm8(tone(16, 100)).with_loop(0, 16));
    song.instruments.push_back(s3mwriter::Instrument::pcm8(tone(64, 100)).with_loop(0, 64));
    song.instruments[0].c2spd = 8363;
    song.instruments[1].c2spd = 44100;
    // 7 octaves at 8363, then 5 at 44100 (its C-4 is 689 Hz with this sample)
    const int notes = 7 * 3 + 5 * 3;
    ladder(
        notes,
        [&] {
            song.orders.push_back(static_cast<uint8_t>(song.patterns.size()));
            song.add_pattern();
        },
        [&](int row, int i) {
            auto& cell = song.patterns.back().at(row, 0);
            if (i == notes) {
                cell.note = s3mwriter::note_cut;
                return;
            }
            bool second = i >= 21;
            int k = second ? i - 21 : i;
            cell.note = s3mwriter::note(1 + k / 3, steps[k % 3]);
            cell.instrument = second ? 2 : 1;
        });
    return song;
}

modwriter::Song mod_song(int channels) {
    modwriter::Song song;
    song.title = channels == 4 ? "pitch, 4 channels" : "pitch, 8 channels";
    song.channels = channels;
    song.tag = channels == 4 ? "M.K." : "8CHN";
    modwriter::Sample s;
    s.name = "tone";
    for (int16_t v : tone(16, 100)) s.data.push_back(static_cast<int8_t>(v));
    s.loop_start = 0;
    s.loop_length = 16;
    song.samples.push_back(s);
    const char* names[] = {"C-", "E-", "G#"};
    const int notes = 3 * 3;
    ladder(
        notes,
        [&] {
            song.orders.push_back(static_cast<uint8_t>(song.patterns.size()));
            song.add_pattern();
        },
        [&](int row, int i) {
            auto& cell = song.patterns.back().at(row, 0);
            if (i == notes) {
                cell.effect = 0xC;  // volume 0
                return;
            }
            cell.period = modwriter::period(std::string(names[i % 3]) + std::to_string(1 + i / 3));
            cell.sample = 1;
        });
    return song;
}

// Volumes from 64 down to 1, a row each at speed 3, a new note every 16 rows.
constexpr int volume_rows = 64;

int volume_at(int row) {
    return 64 - row % volume_rows;
}

xmwriter::Song xm_centre() {
    xmwriter::Song song;
    song.name = "centre";
    song.channel_count = 2;
    song.speed = 3;
    auto& ins = song.add_instrument("tone");
    ins.samples.push_back(
        xmwriter::Sample::from_frames16(tone(32, 12000)).with_loop(xmwriter::Loop::forward, 0, 32));
    ins.samples.back().pan = 128;
    song.orders = {0};
    auto& pattern = song.add_pattern(volume_rows + 1);
    for (int row = 0; row < volume_rows; ++row) {
        auto& cell = pattern.at(row, 0);
        if (row % 16 == 0) {
            cell.note = static_cast<uint8_t>(49 + row / 16 * 3);
            cell.instrument = 1;
        }
        cell.volume = static_cast<uint8_t>(0x10 + volume_at(row));
    }
    pattern.at(volume_rows, 0).note = xmwriter::key_off;
    return song;
}

itwriter::Sample it_tone() {
    itwriter::Sample s;
    s.name = "tone";
    s.sixteen_bit = true;
    s.data = tone(32, 12000);
    s.loop = true;
    s.loop_start = 0;
    s.loop_end = 32;
    return s;
}

itwriter::Song it_centre() {
    itwriter::Song song;
    song.title = "centre";
    song.speed = 3;
    song.samples.push_back(it_tone());
    song.orders = {0};
    auto& pattern = song.add_pattern(volume_rows + 1);
    for (int row = 0; row < volume_rows; ++row) {
        auto& cell = pattern.at(row, 0);
        if (row % 16 == 0) {
            cell.note = static_cast<int16_t>(itwriter::note("C-5") + row / 16 * 3);
            cell.instrument = 1;
        }
        cell.volume = static_cast<int16_t>(volume_at(row));
    }
    pattern.at(volume_rows, 0).note = itwriter::note_cut;
    return song;
}

itwriter::Song it_surround() {
    itwriter::Song song;
    song.title = "surround";
    song.speed = 3;
    song.channel_pan[0] = 100;  // surround
    song.samples.push_back(it_tone());
    song.orders = {0};
    auto& pattern = song.add_pattern(64);
    // half a second on channel 0 (surround), half a second on channel 1 (centre), in turn
    for (int row = 0; row < 64; row += 8) {
        int channel = row / 8 % 2;
        pattern.at(row, channel) = {static_cast<int16_t>(itwriter::note("C-5") + row / 8), 1,
                                    static_cast<int16_t>(64 - row / 2), 0, 0};
        pattern.at(row, 1 - channel).note = itwriter::note_cut;
    }
    pattern.at(63, 0).note = itwriter::note_cut;
    pattern.at(63, 1).note = itwriter::note_cut;
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_peer_songs FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = xmwriter::write_xm_file(pan_sweep(), dir + "/pan_sweep.xm") &&
              xmwriter::write_xm_file(xm_song(true), dir + "/pitch_linear.xm") &&
              xmwriter::write_xm_file(xm_song(false), dir + "/pitch_amiga.xm") &&
              s3mwriter::write_s3m_file(s3m_song(), dir + "/pitch.s3m") &&
              save(dir + "/pitch_4ch.mod", modwriter::write_mod(mod_song(4))) &&
              save(dir + "/pitch_8ch.mod", modwriter::write_mod(mod_song(8))) &&
              xmwriter::write_xm_file(xm_centre(), dir + "/centre.xm") &&
              save(dir + "/centre.it", itwriter::write_it(it_centre())) &&
              save(dir + "/surround.it", itwriter::write_it(it_surround()));
    if (!ok) {
        std::fprintf(stderr, "make_peer_songs: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
