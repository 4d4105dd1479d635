// Writes dense_nna.it: an IT song that keeps every voice busy. Sixteen tracks start a note on
// every row at speed 2; the instruments leave their old notes playing in the background
// (continue, note off or fade, over looping samples), so the background channels fill up to the
// cap and the quietest note is cut for each new one. Envelopes, vibrato and volume slides run on
// top. With a track count of 64, all 256 channels (64 tracks and 192 background notes) sound.
//
//   make_dense_it OUT.it [TRACKS]     (16 by default: dense_nna.it; 64: dense64_nna.it)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "songwriter/it.h"

namespace {

itwriter::Sample looped(const char* name, int period, int harmonics) {
    itwriter::Sample s;
    s.name = name;
    s.sixteen_bit = true;
    const int frames = period * 16;
    for (int i = 0; i < frames; ++i) {
        double v = 0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(2 * std::numbers::pi * h * i / period) / h;
        s.data.push_back(static_cast<int16_t>(std::lround(9000 * v)));
    }
    s.loop = true;
    s.loop_start = 0;
    s.loop_end = static_cast<uint32_t>(frames);
    s.c5speed = 8363 * period / 32;
    return s;
}

itwriter::Instrument instrument(const char* name, uint8_t sample, uint8_t nna, uint16_t fadeout,
                                bool envelope) {
    itwriter::Instrument ins = itwriter::Instrument::of_sample(name, sample);
    ins.nna = nna;
    ins.fadeout = fadeout;
    if (envelope) {
        ins.volume.flags = 0x01 | 0x04;
        ins.volume.nodes = {{64, 0}, {40, 8}, {32, 24}, {0, 200}};
        ins.volume.sustain_start = ins.volume.sustain_end = 2;
        ins.panning.flags = 0x01 | 0x02;
        ins.panning.nodes = {{-20, 0}, {20, 16}, {-20, 32}};
        ins.panning.loop_start = 0;
        ins.panning.loop_end = 2;
    }
    return ins;
}

}  // namespace

int main(int argc, char** argv) {
    const int tracks = argc == 3 ? std::atoi(argv[2]) : 16;
    if (argc < 2 || argc > 3 || tracks < 1 || tracks > 64) {
        std::fprintf(stderr, "usage: make_dense_it OUT.it [TRACKS (1..64)]\n");
        return 2;
    }
    itwriter::Song song;
    song.title = "dense NNA voices";
    song.flags |= 0x04;
    song.speed = 2;
    song.tempo = 150;
    song.channels = tracks;
    song.samples = {looped("saw", 64, 8), looped("soft", 48, 3), looped("bright", 40, 12),
                    looped("low", 96, 5)};
    // Continue, note off (the envelope's release), fade, and continue again.
    song.instruments = {instrument("keeps on", 1, 1, 0, false),
                        instrument("lets go", 2, 2, 96, true), instrument("fades", 3, 3, 48, true),
                        instrument("drones", 4, 1, 0, true)};
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    for (int p = 0; p < 4; ++p) {
        song.orders.push_back(static_cast<uint8_t>(p));
        itwriter::Pattern& pattern = song.add_pattern(64);
        for (int r = 0; r < 64; ++r) {
            for (int t = 0; t < tracks; ++t) {
                itwriter::Cell& c = pattern.at(r, t);
                if ((r + t + p) % 3 == 2) continue;  // a third of the cells rest
                c.note = static_cast<int16_t>(36 + 12 * (t % 4) + scale[(r * 3 + t + p) % 8]);
                c.instrument = static_cast<uint8_t>(1 + (t + p) % 4);
                c.volume = static_cast<int16_t>(24 + (r * 7 + t * 5) % 40);
                if (t % 4 == 1) {
                    c.effect = 'H';
                    c.param = 0x46;
                } else if (t % 4 == 2) {
                    c.effect = 'D';
                    c.param = 0x02;
                }
            }
        }
    }
    const std::vector<uint8_t> bytes = itwriter::write_it(song);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
