// A pattern delay holds its row at the speed the row ends with, in MOD, S3M and IT: a speed set
// on a later track of the same row counts for every repetition, in playback and in the song's
// measured duration alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library_songs.h"
#include "songwriter/it.h"
#include "songwriter/mod.h"
#include "songwriter/s3m.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::Player;

// Row 0: a held note, the delay of 7 rows on track `delay_track`, speed 31 on `speed_track`;
// row 1 speed 1; row 2 ends the song (a jump back to its start). Tempo 125: 20 ms a tick.
std::vector<uint8_t> mod_song(int delay_track, int speed_track) {
    modwriter::Song s;
    s.orders = {0};
    s.add_pattern();
    s.samples.push_back(modwriter::Sample::square("one", 32));
    s.patterns[0].at(0, 3) = {modwriter::period("C-2"), 1, 0, 0};
    s.patterns[0].at(0, delay_track) = {0, 0, 0xE, 0xE7};
    s.patterns[0].at(0, speed_track) = {0, 0, 0xF, 0x1F};
    s.patterns[0].at(1, 0) = {0, 0, 0xF, 0x01};
    s.patterns[0].at(2, 0) = {0, 0, 0xB, 0x00};
    return modwriter::write_mod(s);
}

std::vector<uint8_t> s3m_song(int delay_track, int speed_track) {
    s3mwriter::Song s;
    s.orders = {0};
    s3mwriter::Pattern& p = s.add_pattern();
    std::vector<int16_t> square(64);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 100 : -100;
    s.instruments.push_back(s3mwriter::Instrument::pcm8(square).with_loop(0, 64));
    constexpr uint8_t none = s3mwriter::no_note;
    constexpr uint8_t quiet = s3mwriter::no_volume;
    p.at(0, 3) = {s3mwriter::note(4, 0), 1, 64, 0, 0};
    p.at(0, delay_track) = {none, 0, quiet, s3mwriter::command('S'), 0xE7};
    p.at(0, speed_track) = {none, 0, quiet, s3mwriter::command('A'), 31};
    p.at(1, 0) = {none, 0, quiet, s3mwriter::command('A'), 1};
    p.at(2, 0) = {none, 0, quiet, s3mwriter::command('B'), 0};
    return s3mwriter::write_s3m(s);
}

std::vector<uint8_t> it_song(int delay_track, int speed_track) {
    itwriter::Song s;
    s.orders = {0};
    itwriter::Pattern& p = s.add_pattern();
    s.samples.push_back(itwriter::Sample::square("one", 32));
    constexpr int16_t none = itwriter::no_note;
    constexpr int16_t quiet = itwriter::no_volume;
    p.at(0, 3) = {itwriter::note("C-5"), 1, 64, 0, 0};
    p.at(0, delay_track) = {none, 0, quiet, 'S', 0xE7};
    p.at(0, speed_track) = {none, 0, quiet, 'A', 31};
    p.at(1, 0) = {none, 0, quiet, 'A', 1};
    p.at(2, 0) = {none, 0, quiet, 'B', 0};
    return itwriter::write_it(s);
}

TEST(PatternDelay, CountsTheRowsFinalSpeed) {
    struct Format {
        const char* name;
        std::vector<uint8_t> (*song)(int delay_track, int speed_track);
    };
    // 8 x 31 ticks for row 0, then two rows of one tick.
    constexpr int64_t pass_ms = (8 * 31 + 2) * 20;
    for (const Format& f :
         {Format{"MOD", mod_song}, Format{"S3M", s3m_song}, Format{"IT", it_song}}) {
        for (const auto& [delay_track, speed_track] : {std::pair{0, 2}, std::pair{2, 0}}) {
            SCOPED_TRACE(testing::Message() << f.name << ": delay on track " << delay_track
                                            << ", speed on track " << speed_track);
            Player p = load(f.song(delay_track, speed_track), 44100);
            ASSERT_NE(p, nullptr);
            ASSERT_STREQ(yolka_song_format(p.get()), f.name);
            yolka_song_info info{};
            ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
            EXPECT_EQ(info.pass_ms, pass_ms);
            // Playback holds the row as long: the pass is that many ticks of 882 frames.
            const std::vector<int16_t> all = library_songs::render(p.get(), 44100 * 10);
            EXPECT_EQ(all.size() / 2, static_cast<size_t>(8 * 31 + 2) * 882);
        }
    }
}

}  // namespace
