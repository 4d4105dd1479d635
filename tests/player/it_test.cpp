// Impulse Tracker songs: the sample compression of IT 2.14 and 2.15, the loader, and the replay
// rules people get wrong (memories, envelopes, fade-out, loops), on fixtures of our own writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "file_reader.h"
#include "it_loader.h"
#include "it_song.h"
#include "library_songs.h"
#include "playback_reset.h"
#include "song_bytes.h"
#include "songwriter/it.h"
#include "yolka/yolka.h"

namespace {

using itwriter::Cell;
using itwriter::Compression;
using itwriter::Instrument;
using itwriter::Sample;
using itwriter::Song;

// ---- Compression -------------------------------------------------------------------------

// Decodes `bytes` with the player's decoder through the song hooks.
std::vector<int16_t> decode(const std::vector<uint8_t>& bytes, uint32_t frames, bool sixteen,
                            bool it215) {
    song_bytes::install();
    song_bytes::state().bytes = bytes;
    yolka::FileStream* stream = yolka::stream_open("block");
    std::vector<int16_t> out(frames, 0x7777);
    {
        yolka::Reader in(stream);
        out.resize(yolka::it_decompress(in, out.data(), frames, sixteen, it215));
    }
    yolka::stream_close(stream);
    return out;
}

TEST(ItCompression, HandCheckedBlock) {
    // Frames 1, 1 of 8-bit IT 2.14: deltas 1 and 0. From width 9 the code 0x101 changes to
    // width 2, "01" is the 1; "10" in width 2 changes again, by "000" to width 1; "0" is the 0.
    // LSB first: 1000 0000 | 1100 1000 | 0 -> 0x01 0x13 0x00, after the block's byte count.
    const std::vector<uint8_t> block{0x03, 0x00, 0x01, 0x13, 0x00};
    EXPECT_EQ(itwriter::compress({1, 1}, false, false), block);
    EXPECT_EQ(decode(block, 2, false, false), (std::vector<int16_t>{256, 256}));
    // The same bits as 2.15 deltas of deltas: 1, then 1 + 0.
    EXPECT_EQ(decode(block, 2, false, true), (std::vector<int16_t>{256, 512}));
}

struct RoundTrip {
    const char* name;
    bool sixteen;
    bool it215;
    uint32_t frames;
};

TEST(ItCompression, RoundTripsAcrossBlocksAndWidths) {
    const RoundTrip cases[] = {
        {"8-bit 2.14", false, false, 0x8000 + 77},
        {"8-bit 2.15", false, true, 0x8000 + 77},
        {"16-bit 2.14", true, false, 0x4000 * 2 + 5},
        {"16-bit 2.15", true, true, 0x4000 * 2 + 5},
    };
    for (const RoundTrip& c : cases) {
        // Quiet stretches, steps and full-range noise: every width gets used.
        std::vector<int16_t> frames(c.frames);
        uint32_t seed = 7;
        for (uint32_t i = 0; i < c.frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int part = static_cast<int>(i / 1000 % 4);
            int32_t v = part == 0   ? 0
                        : part == 1 ? static_cast<int32_t>(i % 7) - 3
                        : part == 2 ? static_cast<int32_t>(std::lround(100 * std::sin(i * 0.05)))
                                    : static_cast<int32_t>(seed >> 16) - 32768;
            if (!c.sixteen) v = static_cast<int8_t>(v);
            frames[i] = static_cast<int16_t>(v);
        }
        const auto bytes = itwriter::compress(frames, c.sixteen, c.it215);
        const auto back = decode(bytes, c.frames, c.sixteen, c.it215);
        ASSERT_EQ(back.size(), frames.size()) << c.name;
        size_t wrong = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const int16_t want = c.sixteen ? frames[i] : static_cast<int16_t>(frames[i] * 256);
            if (back[i] != want) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << c.name;
    }
}

TEST(ItCompression, DamagedStreamStopsWithoutReadingPastTheBlock) {
    // A block that promises more than it holds: the frames decoded stop where the bits do.
    auto bytes = itwriter::compress(std::vector<int16_t>(100, 5), false, false);
    bytes[0] = 1;  // one byte of bits only
    bytes.resize(3);
    const auto back = decode(bytes, 100, false, false);
    EXPECT_LT(back.size(), 100u);
}

// ---- Songs -------------------------------------------------------------------------------

struct Loaded {
    std::unique_ptr<yolka::Engine> engine = std::make_unique<yolka::Engine>();
    Module* module = nullptr;
    explicit Loaded(const Song& song) {
        module = song_bytes::load(itwriter::write_it(song));
        if (module != nullptr) {
            engine->song = module;
            yolka::reset_playback(*engine);
        }
    }
    ~Loaded() {
        if (module != nullptr) module_free(module);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    void ticks(int n) {
        for (int i = 0; i < n; ++i) yolka::replay_tick(*engine);
    }
    yolka::MusicChannel& ch(int i = 0) { return engine->channels[i]; }
};

Sample tone(Compression compression = Compression::none, bool sixteen = false) {
    Sample s = Sample::square("tone", 32, 64, sixteen ? 12000 : 48);
    s.sixteen_bit = sixteen;
    s.compression = compression;
    return s;
}

Song one_channel_song(int rows = 16) {
    Song song;
    song.channels = 1;
    song.orders = {0};
    song.add_pattern(rows);
    song.samples.push_back(tone());
    return song;
}

std::vector<int16_t> render(const std::vector<uint8_t>& bytes, size_t frames) {
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, &status);
    std::vector<int16_t> out(frames * 2, 0);
    if (p == nullptr) return {};
    out.resize(yolka_render_s16(p, out.data(), frames) * 2);
    yolka_free(p);
    return out;
}

double rms(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from * 2; i < to * 2 && i < pcm.size(); ++i)
        sum += static_cast<double>(pcm[i]) * pcm[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, (to - from) * 2)));
}

TEST(ItSong, FormatAndTrackerAreKnown) {
    Song song = one_channel_song();
    song.cwt = 0x0214;
    const auto bytes = itwriter::write_it(song);
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(yolka_song_format(p), "IT");
    yolka_song_info info{};
    ASSERT_EQ(yolka_get_song_info(p, &info), YOLKA_OK);
    EXPECT_STREQ(info.tracker, "Impulse Tracker 2.14");
    EXPECT_EQ(info.channels, 1);
    yolka_free(p);
}

TEST(ItSong, CompressedSamplesPlayAsTheirPlainSelves) {
    struct Case {
        const char* name;
        Compression compression;
        bool sixteen;
    };
    const Case cases[] = {{"8-bit 2.14", Compression::it214, false},
                          {"8-bit 2.15", Compression::it215, false},
                          {"16-bit 2.14", Compression::it214, true},
                          {"16-bit 2.15", Compression::it215, true}};
    for (const Case& c : cases) {
        Song plain = one_channel_song();
        plain.samples[0] = tone(Compression::none, c.sixteen);
        plain.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
        Song packed = plain;
        packed.samples[0].compression = c.compression;
        const auto a = render(itwriter::write_it(plain), 8000);
        const auto b = render(itwriter::write_it(packed), 8000);
        ASSERT_EQ(a.size(), 16000u) << c.name;
        EXPECT_GT(rms(a, 0, 8000), 100.0) << c.name;
        EXPECT_EQ(a, b) << c.name;
    }
}

TEST(ItSong, UnsignedAndStereoSamplesLoadAsSigned) {
    Song plain = one_channel_song();
    plain.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    Song odd = plain;
    odd.samples[0].unsigned_data = true;
    Song stereo = plain;
    stereo.samples[0].stereo = true;
    stereo.samples[0].data.insert(stereo.samples[0].data.end(), plain.samples[0].data.begin(),
                                  plain.samples[0].data.end());
    const auto a = render(itwriter::write_it(plain), 4000);
    EXPECT_EQ(a, render(itwriter::write_it(odd), 4000));
    EXPECT_EQ(a, render(itwriter::write_it(stereo), 4000));
}

// Effect memories: E, F and G share one unless the song asks for compatible Gxx.
TEST(ItReplay, GxxSharesTheSlideMemoryOnlyWithoutTheCompatibleFlag) {
    for (const bool compatible : {false, true}) {
        Song song = one_channel_song();
        if (compatible) song.flags |= 0x20;
        auto& p = song.patterns[0];
        p.at(0, 0) = {itwriter::note("C-5"), 1};
        p.at(1, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'F', 0x08};
        p.at(2, 0) = {itwriter::note("C-6"), 0, itwriter::no_volume, 'G', 0x00};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(12);  // rows 0 and 1: F08 slides up 5 ticks x 32 units
        EXPECT_EQ(s.ch().period, 5 * 32);
        s.ticks(6);  // row 2: G00
        EXPECT_EQ(s.ch().period, compatible ? 5 * 32 : 10 * 32) << compatible;
    }
}

// A tone portamento reaches its note and stops there, C-5 (pitch 0 in linear units) included.
TEST(ItReplay, TonePortamentoStopsOnItsNote) {
    Song song = one_channel_song();
    auto& p = song.patterns[0];
    p.at(0, 0) = {itwriter::note("D-5"), 1};
    p.at(1, 0) = {itwriter::note("C-5"), 0, itwriter::no_volume, 'G', 0x02};  // 8 units a tick
    for (int r = 2; r < 6; ++r) p.at(r, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'G', 0};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(6);
    EXPECT_EQ(s.ch().period, 2 * 64);
    s.ticks(6);
    EXPECT_EQ(s.ch().period, 2 * 64 - 5 * 8);
    s.ticks(18);
    EXPECT_EQ(s.ch().period, 0);
}

// Vibrato, as openmpt123 plays it: the position moves before it is read, so the first tick is
// already off the note, rising. With old effects the first tick of each row leaves the pitch where
// it was (on the note's row, the note's own), and the swing goes down first, twice as deep.
TEST(ItReplay, VibratoOnTheFirstTickAndWithOldEffects) {
    int32_t shift[2][8] = {};
    for (const bool old : {false, true}) {
        Song song = one_channel_song();
        if (old) song.flags |= 0x10;
        song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1, itwriter::no_volume, 'H', 0x48};
        song.patterns[0].at(1, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'H', 0x00};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        for (int32_t& at : shift[old]) {
            s.ticks(1);
            at = s.engine->voices[0].frequency - 8363;
        }
    }
    const int32_t* now = shift[0];
    const int32_t* old = shift[1];
    EXPECT_GT(now[0], 0);
    EXPECT_GT(now[1], now[0]);
    EXPECT_NE(now[6], now[5]);  // row 1's first tick moves on
    EXPECT_EQ(old[0], 0);
    EXPECT_LT(old[1], 0);
    EXPECT_EQ(old[6], old[5]);  // row 1's first tick holds the pitch
    EXPECT_LT(*std::min_element(old, old + 8), -*std::max_element(now, now + 8) * 3 / 2);
}

// Pxy: the low nibble pans right, the high one left; PxF and PFx once on the first tick (as
// openmpt123 plays them). The channel starts in the middle (32 of 0..64, 0 left).
TEST(ItReplay, PanSlideDirections) {
    const std::pair<uint8_t, int32_t> cases[] = {{0x04, 32 + 5 * 4}, {0x40, 32 - 5 * 4}, {0x2F, 30},
                                                 {0xF2, 34},         {0x0F, 64},         {0xF0, 0}};
    for (const auto& [param, pan] : cases) {
        Song song = one_channel_song();
        song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1, itwriter::no_volume, 'P', param};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(6);
        EXPECT_EQ(s.ch().it.pan, pan) << std::hex << int{param};
    }
}

// The volume column's slides: their own memory, not Dxx's.
TEST(ItReplay, VolumeColumnSlidesKeepTheirOwnMemory) {
    Song song = one_channel_song();
    auto& p = song.patterns[0];
    p.at(0, 0) = {itwriter::note("C-5"), 1, 20};
    p.at(1, 0) = {itwriter::no_note, 0, 85 + 2};                          // slide up 2 on 5 ticks
    p.at(2, 0) = {itwriter::no_note, 0, 85};                              // the memory: 2 again
    p.at(3, 0) = {itwriter::no_note, 0, 65 + 3};                          // fine up 3 once
    p.at(4, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'D', 0x00};  // D has no memory yet
    p.at(5, 0) = {itwriter::no_note, 0, 75};  // fine down by the column's memory, 3
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    const int expected[] = {20, 30, 40, 43, 43, 40};
    for (int row = 0; row < 6; ++row) {
        s.ticks(6);
        EXPECT_EQ(s.ch().volume, expected[row]) << "row " << row;
    }
}

Instrument enveloped(uint16_t fadeout) {
    Instrument ins = Instrument::of_sample("env", 1);
    ins.fadeout = fadeout;
    ins.volume.flags = 0x01 | 0x04;  // on, sustain loop
    ins.volume.nodes = {{64, 0}, {32, 4}, {32, 8}, {0, 12}};
    ins.volume.sustain_start = 1;
    ins.volume.sustain_end = 2;
    return ins;
}

Song instrument_song(const Instrument& ins) {
    Song song = one_channel_song(32);
    song.flags |= 0x04;
    song.instruments.push_back(ins);
    return song;
}

// The sustain loop holds the envelope until the note is released; then it runs to its end.
TEST(ItReplay, SustainLoopHoldsUntilNoteOff) {
    Song song = instrument_song(enveloped(0));
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    song.patterns[0].at(8, 0) = {itwriter::note_off};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(5);
    EXPECT_EQ(s.ch().it.env_value[0], 32);
    s.ticks(40);  // still held: rows 0..7
    EXPECT_EQ(s.ch().it.env_value[0], 32);
    EXPECT_EQ(s.ch().it.playing, 1);
    s.ticks(3 + 6 + 6);  // released at row 8, past the last node
    EXPECT_EQ(s.ch().it.env_value[0], 0);
    EXPECT_EQ(s.ch().it.playing, 0);
}

// A volume envelope with a loop, released: the fade-out takes the note to silence.
TEST(ItReplay, FadeOutReachesZero) {
    Instrument ins = Instrument::of_sample("fade", 1);
    ins.fadeout = 128;  // 1024 / 128: eight ticks
    ins.volume.flags = 0x01 | 0x02;
    ins.volume.nodes = {{64, 0}, {64, 2}};
    ins.volume.loop_start = 0;
    ins.volume.loop_end = 1;
    Song song = instrument_song(ins);
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    song.patterns[0].at(1, 0) = {itwriter::note_off};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(6);
    EXPECT_EQ(s.ch().it.fade, 1024);
    s.ticks(4);
    EXPECT_EQ(s.ch().it.fade, 1024 - 4 * 128);
    EXPECT_GT(s.engine->voices[s.ch().voice->index].volume, 0);
    s.ticks(4);
    EXPECT_EQ(s.ch().it.fade, 0);
    EXPECT_EQ(s.ch().voice->volume, 0);
}

// Carry: a new note goes on from the envelope position of the one before.
TEST(ItReplay, EnvelopeCarryContinuesThePosition) {
    for (const bool carry : {false, true}) {
        Instrument ins = enveloped(0);
        ins.volume.flags = 0x01 | (carry ? 0x08 : 0);
        Song song = instrument_song(ins);
        song.speed = 2;
        song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
        song.patterns[0].at(1, 0) = {itwriter::note("D-5"), 1};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(3);
        EXPECT_EQ(s.ch().it.env_pos[0], carry ? 3 : 1) << carry;
    }
}

// S77/S78: the note's volume envelope off and on again.
TEST(ItReplay, S7xTurnsTheVolumeEnvelopeOffAndOn) {
    Song song = instrument_song(enveloped(0));
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    song.patterns[0].at(1, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'S', 0x77};
    song.patterns[0].at(2, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'S', 0x78};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(6);
    EXPECT_EQ(s.ch().it.env_on[0], 1);
    s.ticks(6);
    EXPECT_EQ(s.ch().it.env_on[0], 0);
    s.ticks(6);
    EXPECT_EQ(s.ch().it.env_on[0], 1);
}

// S78 on an instrument that has no volume envelope: there is nothing to switch on, and the note
// plays on at its volume.
TEST(ItReplay, S78WithoutAVolumeEnvelopeLeavesTheNoteAlone) {
    Song song = instrument_song(Instrument::of_sample("plain", 1));
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1, itwriter::no_volume, 'S', 0x78};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(12);
    EXPECT_EQ(s.ch().it.playing, 1);
    EXPECT_EQ(s.ch().it.env_value[0], 64);
}

// The old instrument layout (files before IT 2.00) keeps its envelope and fade-out.
TEST(ItSong, OldInstrumentLayoutLoads) {
    Song song = instrument_song(enveloped(64));
    song.cmwt = 0x0100;
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    const yolka::ItInstrument& ins = yolka::it_song(*s.module).instruments[0];
    EXPECT_EQ(ins.fadeout, 64);
    EXPECT_EQ(ins.envelope[0].count, 4);
    EXPECT_EQ(ins.envelope[0].value[1], 32);
    EXPECT_EQ(ins.envelope[0].tick[3], 12);
    EXPECT_EQ(ins.envelope[0].flags & 0x05, 0x05);
    EXPECT_EQ(ins.sample[60], 1);
}

// Pattern loops and breaks: durations count the rows each plays.
TEST(ItTiming, PatternLoopsAndBreaks) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::pair<char, uint8_t>>> cells;  // row, effect
        int rows_played;                                              // both patterns
    };
    const Case cases[] = {
        {"plain 8 rows", {}, 8 + 8},
        {"SB0 at 1, SB2 at 2", {{1, {'S', 0xB0}}, {2, {'S', 0xB2}}}, 8 + 2 * 2 + 8},
        // Without SB0 the loop starts at the first row; the second loop, after the first has
        // run, starts at the row after it.
        {"SB1 at 3 twice", {{3, {'S', 0xB1}}, {5, {'S', 0xB1}}}, 8 + 4 + 2 + 8},
        {"C00 at 3", {{3, {'C', 0x00}}}, 4 + 8},
        {"C05 at 1: rows 5..7 of the next", {{1, {'C', 0x05}}}, 2 + 3},
        {"loop then break", {{0, {'S', 0xB0}}, {1, {'S', 0xB1}}, {2, {'C', 0x00}}}, 3 + 2 + 8},
        {"SE2 at 0", {{0, {'S', 0xE2}}}, 8 + 2 + 8},
    };
    for (const Case& c : cases) {
        Song song = one_channel_song(8);
        song.orders = {0, 254, 1};
        song.add_pattern(8);
        for (const auto& [row, e] : c.cells)
            song.patterns[0].at(row, 0) = {itwriter::no_note, 0, itwriter::no_volume, e.first,
                                           e.second};
        const auto bytes = itwriter::write_it(song);
        yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, nullptr);
        ASSERT_NE(p, nullptr) << c.name;
        yolka_song_info info{};
        yolka_get_song_info(p, &info);
        // Six ticks of 882 frames a row.
        const int64_t frames = int64_t{c.rows_played} * 6 * 882;
        EXPECT_EQ(info.pass_ms, frames * 1000 / 44100) << c.name;
        EXPECT_EQ(info.orders, 2) << c.name;
        yolka_free(p);
    }
}

// Frames of a tick at `bpm` and 44100 Hz, as the player's timing rule has them.
int64_t tick_frames(int bpm) {
    return static_cast<int64_t>(1000.0 / (bpm * static_cast<double>(0.4f)) * 44100 *
                                static_cast<double>(0.001f));
}

// Tempo slides: every later tick of the row (not the first of each SEx repeat) moves the tempo,
// which that tick then lasts; T00 repeats the track's last Txx, slide or set; IT's tempos stay in
// 32..255. Playback's tempo after every tick is the one listed, the duration the sum of the
// ticks. (openmpt123 plays these rows to the same frame counts.)
TEST(ItTiming, TempoSlides) {
    struct Slide {
        int row, track;
        char effect;
        uint8_t param;
    };
    struct Case {
        const char* name;
        uint8_t tempo;
        std::vector<Slide> cells;
        std::vector<std::pair<int, int>> ticks;  // (tempo, ticks at it), in order
    };
    const Case cases[] = {
        {"T05 at row 0",
         125,
         {{0, 0, 'T', 0x05}},
         {{125, 1}, {120, 1}, {115, 1}, {110, 1}, {105, 1}, {100, 1}, {100, 42}}},
        {"T13, then T00 repeats it",
         125,
         {{0, 0, 'T', 0x13}, {2, 0, 'T', 0x00}},
         {{125, 1},
          {128, 1},
          {131, 1},
          {134, 1},
          {137, 1},
          {140, 8},
          {143, 1},
          {146, 1},
          {149, 1},
          {152, 1},
          {155, 1},
          {155, 30}}},
        {"T00 after a tempo set sets it again",
         125,
         {{0, 0, 'T', 0x02}, {1, 0, 'T', 0x80}, {2, 1, 'T', 0x40}, {3, 0, 'T', 0x00}},
         {{125, 1},
          {123, 1},
          {121, 1},
          {119, 1},
          {117, 1},
          {115, 1},
          {128, 6},
          {64, 6},
          {128, 30}}},
        {"down to 32 at most", 40, {{0, 0, 'T', 0x0F}}, {{40, 1}, {32, 5}, {32, 42}}},
        {"up to 255 at most", 250, {{0, 0, 'T', 0x1F}}, {{250, 1}, {255, 5}, {255, 42}}},
        {"two tracks add up",
         125,
         {{0, 0, 'T', 0x04}, {0, 1, 'T', 0x11}},
         {{125, 1}, {122, 1}, {119, 1}, {116, 1}, {113, 1}, {110, 1}, {110, 42}}},
        {"SE1 repeats the row: its first tick again does not slide",
         125,
         {{0, 0, 'T', 0x01}, {0, 1, 'S', 0xE1}},
         {{125, 1},
          {124, 1},
          {123, 1},
          {122, 1},
          {121, 1},
          {120, 1},
          {120, 1},
          {119, 1},
          {118, 1},
          {117, 1},
          {116, 1},
          {115, 1},
          {115, 42}}},
    };
    for (const Case& c : cases) {
        Song song = one_channel_song(8);
        song.channels = 2;
        song.patterns.clear();
        song.add_pattern(8);
        song.tempo = c.tempo;
        for (const Slide& s : c.cells)
            song.patterns[0].at(s.row, s.track) = {itwriter::no_note, 0, itwriter::no_volume,
                                                   s.effect, s.param};
        song.patterns[0].at(0, 0).note = itwriter::note("C-5");
        song.patterns[0].at(0, 0).instrument = 1;
        int64_t frames = 0;
        int ticks = 0;
        for (const auto& [tempo, count] : c.ticks) {
            frames += count * tick_frames(tempo);
            ticks += count;
        }

        Loaded s(song);
        ASSERT_NE(s.module, nullptr) << c.name;
        int at = 0;
        for (const auto& [tempo, count] : c.ticks) {
            for (int i = 0; i < count; ++i, ++at) {
                s.ticks(1);
                ASSERT_EQ(s.module->bpm, tempo) << c.name << ", tick " << at;
            }
        }
        EXPECT_EQ(s.module->tick, 0) << c.name << ": the pass lasts " << ticks << " ticks";
        EXPECT_EQ(s.module->row, 7) << c.name;

        const auto bytes = itwriter::write_it(song);
        yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, nullptr);
        ASSERT_NE(p, nullptr) << c.name;
        yolka_song_info info{};
        yolka_get_song_info(p, &info);
        EXPECT_EQ(info.pass_ms, frames * 1000 / 44100) << c.name;
        std::vector<int16_t> pcm(static_cast<size_t>(frames + 1000) * 2);
        EXPECT_EQ(static_cast<int64_t>(yolka_render_s16(p, pcm.data(), pcm.size() / 2)), frames)
            << c.name;
        yolka_free(p);
    }
}

// A seek into the middle of tempo slides lands where playing there does, sample for sample.
TEST(ItTiming, SeeksIntoTempoSlidesAreExact) {
    Song song = one_channel_song(16);
    for (int r = 0; r < 16; ++r)
        song.patterns[0].at(r, 0) = {static_cast<int16_t>(itwriter::note("C-5") + r % 5), 1, 64};
    const std::pair<int, uint8_t> slides[] = {{0, 0x0A}, {4, 0x00}, {8, 0x1F}, {12, 0x00}};
    for (const auto& [row, param] : slides) {
        song.patterns[0].at(row, 0).effect = 'T';
        song.patterns[0].at(row, 0).param = param;
    }
    library_songs::expect_exact_seeks("tempo slides", itwriter::write_it(song), 1);
}

// Real songs: the durations Impulse Tracker's players give them (xmp and openmpt123 agree, to
// the millisecond they round differently), their format and their tracker.
TEST(ItRealSongs, DurationsAndTrackers) {
    struct Case {
        const char* file;
        int64_t pass_ms;
        int channels;
    };
    const Case cases[] = {{"biniax_common02.it", 115200, 4}, {"biniax_common04.it", 166400, 6}};
    for (const Case& c : cases) {
        const auto bytes = song_bytes::read_file(std::filesystem::path(YOLKA_CORPUS_DIR) / c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, nullptr);
        ASSERT_NE(p, nullptr) << c.file;
        yolka_song_info info{};
        yolka_get_song_info(p, &info);
        EXPECT_EQ(info.pass_ms, c.pass_ms) << c.file;
        EXPECT_EQ(info.channels, c.channels) << c.file;
        EXPECT_STREQ(info.tracker, "ModPlug Tracker") << c.file;
        EXPECT_STREQ(yolka_song_format(p), "IT") << c.file;
        yolka_free(p);
    }
}

// New-note actions: the old note moves to a channel past the song's tracks and goes on as its
// instrument says.
TEST(ItReplay, NewNoteActions) {
    struct Case {
        const char* name;
        uint8_t nna;
        bool moved, released, fading;
    };
    const Case cases[] = {{"cut", 0, false, false, false},
                          {"continue", 1, true, false, false},
                          {"note off", 2, true, true, false},
                          {"fade", 3, true, false, true}};
    for (const Case& c : cases) {
        Instrument ins = enveloped(64);
        ins.nna = c.nna;
        Song song = instrument_song(ins);
        song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
        song.patterns[0].at(1, 0) = {itwriter::note("D-5"), 1};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(7);
        const yolka::MusicChannel& bg = s.ch(1);
        EXPECT_EQ(bg.it.owner != 0 && bg.it.playing != 0, c.moved) << c.name;
        if (!c.moved) continue;
        EXPECT_EQ(bg.it.note, 60) << c.name;
        EXPECT_EQ(bg.it.released != 0, c.released) << c.name;
        EXPECT_EQ(bg.it.fading != 0, c.fading) << c.name;
        EXPECT_GT(s.engine->voices[1].volume, 0) << c.name;
        EXPECT_EQ(s.ch(0).it.note, 62) << c.name;
    }
}

// Duplicate checks: the third note finds the first in the background by its note, its sample or
// its instrument, and cuts it; the second goes on.
TEST(ItReplay, DuplicateChecks) {
    struct Case {
        const char* name;
        uint8_t dct;
        const char* notes[3];
        uint8_t instruments[3];
        std::vector<int> left;  // background notes still sounding
    };
    const Case cases[] = {
        {"off", 0, {"C-5", "D-5", "C-5"}, {1, 1, 1}, {60, 62}},
        {"note", 1, {"C-5", "D-5", "C-5"}, {1, 1, 1}, {62}},
        {"note, other note", 1, {"C-5", "D-5", "E-5"}, {1, 1, 1}, {60, 62}},
        {"sample", 2, {"C-5", "D-5", "E-5"}, {1, 1, 1}, {62}},
        {"instrument", 3, {"C-5", "D-5", "E-5"}, {1, 2, 1}, {62}},
        {"instrument, other", 3, {"C-5", "D-5", "E-5"}, {2, 1, 1}, {60, 62}},
    };
    for (const Case& c : cases) {
        Song song = one_channel_song(8);
        song.flags |= 0x04;
        song.samples.push_back(tone());
        for (int i = 0; i < 2; ++i) {
            Instrument ins = Instrument::of_sample("i", 1);
            ins.nna = 1;
            ins.dct = c.dct;
            ins.dca = 0;
            // D-5 plays the second sample; C-5 and E-5 the first.
            ins.keyboard[62][1] = 2;
            song.instruments.push_back(ins);
        }
        for (int r = 0; r < 3; ++r) {
            song.patterns[0].at(r, 0) = {itwriter::note(c.notes[r]), c.instruments[r]};
        }
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(13);
        std::vector<int> left;
        for (int j = 1; j < 32; ++j) {
            const auto& bg = s.ch(j).it;
            if (bg.owner == 1 && bg.playing != 0) left.push_back(bg.note);
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.name;
    }
}

// S70..S72 act on the track's background notes; S73..S76 set what the next note does to this one.
TEST(ItReplay, S7xPastNoteCommands) {
    struct Case {
        uint8_t param;
        bool playing, released, fading;
    };
    const Case cases[] = {
        {0x70, false, false, false}, {0x71, true, true, false}, {0x72, true, false, true}};
    for (const Case& c : cases) {
        Instrument ins = enveloped(16);
        ins.nna = 1;
        Song song = instrument_song(ins);
        song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
        song.patterns[0].at(1, 0) = {itwriter::note("D-5"), 1};
        song.patterns[0].at(2, 0) = {itwriter::no_note, 0, itwriter::no_volume, 'S', c.param};
        Loaded s(song);
        ASSERT_NE(s.module, nullptr);
        s.ticks(13);
        const auto& bg = s.ch(1).it;
        EXPECT_EQ(bg.playing != 0, c.playing) << int{c.param};
        if (c.playing) {
            EXPECT_EQ(bg.released != 0, c.released) << int{c.param};
            EXPECT_EQ(bg.fading != 0, c.fading) << int{c.param};
        }
        EXPECT_EQ(s.ch(0).it.playing, 1) << int{c.param};
    }
    // S73 on the first note's row: the second note cuts it despite the instrument's continue.
    Instrument ins = enveloped(16);
    ins.nna = 1;
    Song song = instrument_song(ins);
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1, itwriter::no_volume, 'S', 0x73};
    song.patterns[0].at(1, 0) = {itwriter::note("D-5"), 1};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(7);
    EXPECT_EQ(s.ch(1).it.owner, 0);
}

// With every background channel taken, a new background note takes the quietest one's. A song
// of 64 tracks has 192 of them (256 channels in all).
TEST(ItReplay, BackgroundNotesStealTheQuietestAtTheCap) {
    Song song;
    song.channels = 64;
    song.orders = {0, 1};
    song.add_pattern(120);
    song.add_pattern(120);
    song.samples.push_back(tone());
    song.flags |= 0x04;
    Instrument ins = Instrument::of_sample("i", 1);
    ins.nna = 1;
    song.instruments.push_back(ins);
    song.speed = 1;
    // 240 notes on track 0: 200 at volume 10, then 40 at 20..59. Of the 239 left behind, the
    // 192 background channels keep the 39 louder ones and 153 of the quiet ones.
    for (int n = 0; n < 240; ++n) {
        const auto volume = static_cast<int16_t>(n < 200 ? 10 : 20 + n - 200);
        song.patterns[n / 120].at(n % 120, 0) = {itwriter::note("C-5"), 1, volume};
    }
    song.patterns[0].at(0, 63) = {itwriter::no_note, 0, 64};  // the 64th track is in use
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    ASSERT_EQ(s.module->channel_count, 64);
    s.ticks(240);
    int quiet = 0;
    int louder = 0;
    int lowest_louder = 64;
    for (int j = 64; j < yolka::engine_channel_count; ++j) {
        if (s.ch(j).it.owner != 1 || s.ch(j).it.playing == 0) continue;
        if (s.ch(j).volume == 10) {
            ++quiet;
        } else {
            ++louder;
            lowest_louder = std::min(lowest_louder, s.ch(j).volume);
        }
    }
    EXPECT_EQ(quiet, 153);
    EXPECT_EQ(louder, 39);
    EXPECT_EQ(lowest_louder, 20);
}

// A sample's sustain loop holds while the note is held; note off lets the voice go on into the
// rest of the sample from where it is.
TEST(ItReplay, SampleSustainLoopEndsAtNoteOff) {
    Song song = instrument_song(Instrument::of_sample("plain", 1));
    Sample& s1 = song.samples[0];
    s1.loop = false;
    s1.sustain = true;
    s1.sustain_start = 64;
    s1.sustain_end = 128;
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    song.patterns[0].at(4, 0) = {itwriter::note_off};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    ::Instrument& record = s.module->instruments[0];
    ASSERT_EQ(record.sample_count, 2);
    EXPECT_EQ(record.samples[0]->loop_start, 64u);
    EXPECT_EQ(record.samples[0]->loop_length, 64u);
    EXPECT_EQ(record.samples[1]->loop_mode, 1);
    EXPECT_EQ(record.samples[1]->length, 32u * 64u);
    s.ticks(6);
    EXPECT_EQ(s.ch().voice->sample, record.samples[0]);
    s.ticks(19);
    EXPECT_EQ(s.ch().voice->sample, record.samples[1]);
}

// Note off in sample mode: nothing fades the note, which plays on past its sustain loop.
TEST(ItReplay, SampleModeNoteOffPlaysOn) {
    Song song = one_channel_song();
    song.patterns[0].at(0, 0) = {itwriter::note("C-5"), 1};
    song.patterns[0].at(1, 0) = {itwriter::note_off};
    Loaded s(song);
    ASSERT_NE(s.module, nullptr);
    s.ticks(6);
    const int32_t before = s.ch().voice->volume;
    s.ticks(12);
    EXPECT_EQ(s.ch().it.released, 1);
    EXPECT_EQ(s.ch().it.playing, 1);
    EXPECT_GT(before, 0);
    EXPECT_EQ(s.ch().voice->volume, before);
}

// ---- Damaged files -----------------------------------------------------------------------

TEST(ItDamaged, CutOrCorruptedFilesLoadSafelyOrNotAtAll) {
    Song song = instrument_song(enveloped(16));
    song.samples[0].compression = Compression::it215;
    song.samples.push_back(tone(Compression::none, true));
    song.samples[1].sustain = true;
    song.samples[1].sustain_start = 4;
    song.samples[1].sustain_end = 40;
    auto& p = song.patterns[0];
    p.at(0, 0) = {itwriter::note("C-5"), 1, 64, 'H', 0x44};
    p.at(2, 0) = {itwriter::note_off, 0, 90, 'D', 0x0F};
    const auto good = itwriter::write_it(song);
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut = 4; cut < good.size(); cut += std::max<size_t>(1, good.size() / 60)) {
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    }
    uint32_t seed = 1;
    for (int k = 0; k < 200; ++k) {
        auto bytes = good;
        for (int flips = 0; flips < 8; ++flips) {
            seed = seed * 1664525u + 1013904223u;
            bytes[4 + (seed >> 8) % (bytes.size() - 4)] = static_cast<uint8_t>(seed >> 24);
        }
        damaged.push_back(bytes);
    }
    // Counts and offsets at their extremes.
    for (const size_t at : {0x20u, 0x22u, 0x24u, 0x26u}) {
        auto bytes = good;
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xFF;
        damaged.push_back(bytes);
    }
    for (const auto& bytes : damaged) {
        yolka_status status = YOLKA_OK;
        yolka_player* player = yolka_load_memory(bytes.data(), bytes.size(), nullptr, &status);
        if (player == nullptr) {
            EXPECT_NE(status, YOLKA_OK);
            continue;
        }
        std::vector<int16_t> out(2 * 4096);
        for (int i = 0; i < 8; ++i) yolka_render_s16(player, out.data(), 4096);
        yolka_free(player);
    }
}

}  // namespace
