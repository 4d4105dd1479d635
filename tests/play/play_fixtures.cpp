// Writes the songs the player's end-to-end tests play besides the real ones: a song on all 32
// channels with notes in every one of them, an IT song on all 64 tracks whose last track is
// heard through background notes alone, and a short one that ends after about a second.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "songwriter/it.h"
#include "songwriter/xm.h"

namespace {

// Makes one cycle of a wave by adding sines, each divided by its harmonic number, which leans
// towards a sawtooth as harmonics are added. The sum stays below 1.86, so the factor 60 keeps
// frames within about 111, inside the signed 8-bit range. The loop spans the whole cycle, so the
// tone holds without a seam.
xmwriter::Sample tone(int period, int harmonics) {
    std::vector<int16_t> frames(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i) {
        double value = 0;
        for (int h = 1; h <= harmonics; ++h) value += std::sin(2 * M_PI * h * i / period) / h;
        frames[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(value * 60));
    }
    auto sample = xmwriter::Sample::from_frames8(frames);
    return sample.with_loop(xmwriter::Loop::forward, 0, static_cast<uint32_t>(period));
}

xmwriter::Song wide_song() {
    xmwriter::Song song;
    song.name = "Thirty-two tracks";
    song.channel_count = 32;
    song.speed = 4;
    song.bpm = 125;
    for (int i = 0; i < 8; ++i) {
        song.add_instrument("tone " + std::to_string(i + 1)).samples.push_back(tone(32, i + 1));
    }
    for (int p = 0; p < 4; ++p) {
        auto& pattern = song.add_pattern(64);
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < 32; ++c) {
                // Spreads the notes diagonally: eight channels start a note on each row, and a
                // channel gets one every fourth row. Channel 1 plays on rows 3, 7, 11 and so on.
                if ((row + c) % 4 != 0) continue;
                const auto note = static_cast<uint8_t>(37 + (c * 5 + row + p * 7) % 36);
                // Gives 32 to 79, which is level 16 to 63 above the 0x10 that stands for volume 0.
                const auto volume = static_cast<uint8_t>(0x10 + 16 + (row * 3 + c) % 48);
                pattern.at(row, c) = {note, static_cast<uint8_t>(1 + c % 8), volume, 0, 0};
            }
        }
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    return song;
}

// Tracks 1-63 hold a note each; track 64 plays two notes that its instrument sends on to the
// background (new-note action continue) and then cuts its own note, so that all it is heard
// with from row 3 on is its background notes.
itwriter::Song wide_it_song() {
    itwriter::Song song;
    song.title = "Sixty-four tracks";
    song.channels = 64;
    song.flags |= 0x04;
    song.speed = 4;
    song.samples.push_back(itwriter::Sample::square("square", 32, 64, 32));
    itwriter::Instrument held = itwriter::Instrument::of_sample("held", 1);
    held.nna = 1;  // continue
    song.instruments.push_back(held);
    auto& pattern = song.add_pattern(64);
    for (int c = 0; c < 63; ++c) {
        if (c % 2 == 0) pattern.at(0, c) = {static_cast<int16_t>(48 + c % 24), 1, 32};
    }
    for (int c = 1; c < 63; c += 2) pattern.at(1, c) = {static_cast<int16_t>(50 + c % 24), 1, 32};
    pattern.at(0, 63) = {itwriter::note("C-5"), 1, 64};
    pattern.at(1, 63) = {itwriter::note("G-5"), 1, 64};
    pattern.at(2, 63) = {itwriter::note_cut, 0};
    song.orders = {0, 0, 0, 0, 0, 0, 0, 0};
    return song;
}

xmwriter::Song short_song() {
    xmwriter::Song song;
    song.name = "Short one";
    song.channel_count = 4;
    // Three ticks a row at 20 ms a tick (125 BPM) make 16 rows last 960 ms.
    song.speed = 3;
    song.bpm = 125;
    song.add_instrument("square").samples.push_back(tone(16, 7));
    auto& pattern = song.add_pattern(16);
    for (int row = 0; row < 16; row += 2) {
        pattern.at(row, row / 2 % 4) = {static_cast<uint8_t>(49 + row), 1, 0, 0, 0};
    }
    song.orders = {0};
    return song;
}

bool write_file(const std::vector<uint8_t>& bytes, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: play_fixtures FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    if (!xmwriter::write_xm_file(wide_song(), folder + "/wide32.xm") ||
        !xmwriter::write_xm_file(short_song(), folder + "/short.xm") ||
        !write_file(itwriter::write_it(wide_it_song()), folder + "/wide64.it")) {
        std::fprintf(stderr, "play_fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
