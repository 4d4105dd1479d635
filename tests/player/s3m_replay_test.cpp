// ScreamTracker 3's rules on S3M songs made by the S3M writer: effect memories, slides at their
// limits, what acts on a row's first tick and what on the later ones, retrigger, tremor,
// finetune and the timing commands. The expected figures for memories, slides, retrigger and
// tremor were checked against openmpt123 and xmp as black boxes (their renders of the same
// songs, level per tick); where the two disagree the comment says which one we follow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine.h"
#include "fixture_out.h"
#include "memory_stream.h"
#include "playback_reset.h"
#include "replay.h"
#include "s3m_loader.h"
#include "s3m_rules.h"
#include "songwriter/s3m.h"

namespace yolka {
namespace {

using s3mwriter::command;
using s3mwriter::note;
using Values = std::vector<int32_t>;

constexpr uint8_t C4 = note(4, 0);

// A song of the writer loaded and started on an engine of its own, ticked by hand.
struct Played {
    std::vector<uint8_t> bytes;
    Module* song = static_cast<Module*>(song_alloc(sizeof(Module)));
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    LoadOutcome outcome;

    explicit Played(const s3mwriter::Song& s) : bytes(s3mwriter::write_s3m(s)) {
        MemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
        FileStream stream = memory_stream(file);
        outcome = s3m_load(*song, &stream);
        engine->song = song;
        if (outcome == LoadOutcome::ok) reset_playback(*engine);
        if (outcome == LoadOutcome::ok) fixture_out::keep(bytes);
    }
    ~Played() { song_release(song); }
    MusicChannel& ch(int i = 0) { return engine->channels[i]; }
    void tick() { replay_tick(*engine); }
    // Runs `ticks` ticks and gives what `read` sees after each.
    template <typename Read>
    Values record(int ticks, Read read) {
        Values seen;
        for (int i = 0; i < ticks; ++i) {
            tick();
            seen.push_back(read(*this));
        }
        return seen;
    }
    void skip(int ticks) {
        for (int i = 0; i < ticks; ++i) tick();
    }
};

int32_t heard_volume(Played& p) {
    return p.ch().volume + p.ch().volume_offset;
}
// The period heard, in ScreamTracker's own units (the replay keeps 64ths of them).
int32_t period(Played& p) {
    const int32_t fine = p.ch().period + p.ch().period_offset;
    return static_cast<int32_t>(std::lround(static_cast<double>(fine) / s3m_period_steps));
}

// A one-track song: a long looped sample, C-4 at volume 32 on row 0, speed 6.
s3mwriter::Song one_track(uint8_t start_volume = 32) {
    s3mwriter::Song song;
    song.use_channels(1);
    song.orders = {0};
    song.add_pattern().at(0, 0) = {C4, 1, start_volume, 0, 0};
    song.instruments.push_back(
        s3mwriter::Instrument::pcm8(std::vector<int16_t>(4000, 100)).with_loop(0, 4000));
    return song;
}

void put(s3mwriter::Song& song, int row, char letter, uint8_t info) {
    song.patterns[0].at(row, 0).command = command(letter);
    song.patterns[0].at(row, 0).info = info;
}

TEST(S3mVolumeSlide, FirstTickAndLaterTicksAtTheLimits) {
    struct Case {
        const char* name;
        uint8_t start;
        uint8_t param;
        uint16_t flags;
        uint16_t cwt;
        Values row;  // the heard volume after each tick of row 1
    };
    const Case cases[] = {
        {"D04 down on later ticks", 32, 0x04, 0, 0x1320, {32, 28, 24, 20, 16, 12}},
        {"D40 up on later ticks", 32, 0x40, 0, 0x1320, {32, 36, 40, 44, 48, 52}},
        {"D04, fast-slides flag: tick 0 too", 32, 0x04, 0x40, 0x1320, {28, 24, 20, 16, 12, 8}},
        {"D04 in a ScreamTracker 3.00 song", 32, 0x04, 0, 0x1300, {28, 24, 20, 16, 12, 8}},
        {"D23: both nibbles slide down", 32, 0x23, 0, 0x1320, {32, 29, 26, 23, 20, 17}},
        {"D3F fine up once", 32, 0x3F, 0, 0x1320, {35, 35, 35, 35, 35, 35}},
        {"DF3 fine down once", 32, 0xF3, 0, 0x1320, {29, 29, 29, 29, 29, 29}},
        {"DFF fine up by 15", 32, 0xFF, 0, 0x1320, {47, 47, 47, 47, 47, 47}},
        {"D0F down by 15 on every tick", 32, 0x0F, 0, 0x1320, {17, 2, 0, 0, 0, 0}},
        {"DF0 up by 15 on every tick", 32, 0xF0, 0, 0x1320, {47, 62, 64, 64, 64, 64}},
        {"D80 stops at 64", 60, 0x80, 0, 0x1320, {60, 64, 64, 64, 64, 64}},
        {"D08 stops at 0", 10, 0x08, 0, 0x1320, {10, 2, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track(c.start);
        song.flags = c.flags;
        song.cwt = c.cwt;
        put(song, 1, 'D', c.param);
        Played p(song);
        ASSERT_EQ(p.outcome, LoadOutcome::ok);
        p.skip(6);
        EXPECT_EQ(p.record(6, heard_volume), c.row);
    }
}

// Every command's non-zero parameter (a cell's without a command too) goes to the one memory
// that D, E, F, I, J, K, L, Q, R and S read: a D00 after any of them slides by it.
TEST(S3mMemory, OneParameterSharedByAllCommands) {
    struct Case {
        const char* name;
        char first;  // '-' for a parameter without a command
        uint8_t first_info;
        char second;       // given 00 on the next row
        Values first_row;  // heard volume on the first row
        Values row;        // and on the next
    };
    const Values held = {32, 32, 32, 32, 32, 32};
    const Case cases[] = {
        {"E05 then D00 slides down by 5", 'E', 0x05, 'D', held, {32, 27, 22, 17, 12, 7}},
        {"J37 then D00 slides down by 7", 'J', 0x37, 'D', held, {32, 25, 18, 11, 4, 0}},
        {"Q40 retriggers every tick, 8 down; D00 slides up by 4",
         'Q',
         0x40,
         'D',
         {32, 24, 16, 8, 0, 0},
         {0, 4, 8, 12, 16, 20}},
        {"Q04 then D00 slides down by 4", 'Q', 0x04, 'D', held, {32, 28, 24, 20, 16, 12}},
        {"H44 then D00 slides down by 4", 'H', 0x44, 'D', held, {32, 28, 24, 20, 16, 12}},
        {"U44 then D00 slides down by 4", 'U', 0x44, 'D', held, {32, 28, 24, 20, 16, 12}},
        {"O02 then D00 slides down by 2", 'O', 0x02, 'D', held, {32, 30, 28, 26, 24, 22}},
        {"G07 then D00 slides down by 7", 'G', 0x07, 'D', held, {32, 25, 18, 11, 4, 0}},
        {"A06 then D00 slides down by 6", 'A', 0x06, 'D', held, {32, 26, 20, 14, 8, 2}},
        {"T7D then D00 slides down by 13", 'T', 0x7D, 'D', held, {32, 19, 6, 0, 0, 0}},
        {"V40 then D00 slides up by 4", 'V', 0x40, 'D', held, {32, 36, 40, 44, 48, 52}},
        {"X40 then D00 slides up by 4", 'X', 0x40, 'D', held, {32, 36, 40, 44, 48, 52}},
        {"05 without a command, then D00 down by 5", '-', 0x05, 'D', held, {32, 27, 22, 17, 12, 7}},
        {"D04 then K00 slides as D04",
         'D',
         0x04,
         'K',
         {32, 28, 24, 20, 16, 12},
         {12, 8, 4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        put(song, 1, c.first, c.first_info);
        if (c.first == '-') song.patterns[0].at(1, 0).command = 0;
        put(song, 2, c.second, 0x00);
        Played p(song);
        p.skip(6);
        EXPECT_EQ(p.record(6, heard_volume), c.first_row);
        EXPECT_EQ(p.record(6, heard_volume), c.row);
    }
}

// V00 and X00 take their zero, after the shared memory was fed and after a V or X of their own:
// the song falls silent, the track goes to the left (as openmpt123 and xmp play them).
TEST(S3mMemory, VAndXTakeTheirZero) {
    struct Case {
        const char* name;
        char first;
        uint8_t first_info;
        char second;
    };
    const Case cases[] = {
        {"D20 then V00", 'D', 0x20, 'V'},
        {"V20 then V00", 'V', 0x20, 'V'},
        {"D40 then X00", 'D', 0x40, 'X'},
        {"X20 then X00", 'X', 0x20, 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        put(song, 0, 'X', 0x40);
        put(song, 1, c.first, c.first_info);
        put(song, 2, c.second, 0x00);
        Played p(song);
        p.skip(12);
        const int32_t global = p.song->global_volume;
        const int32_t pan = p.ch().pan;
        ASSERT_GT(global, 0);
        ASSERT_GT(pan, 0);
        p.tick();
        EXPECT_EQ(p.song->global_volume, c.second == 'V' ? 0 : global);
        EXPECT_EQ(p.ch().pan, c.second == 'X' ? 0 : pan);
    }
}

TEST(S3mPortamento, NormalFineAndExtraFineAtTheLimits) {
    struct Case {
        const char* name;
        char letter;
        uint8_t info;
        uint16_t flags;
        Values row;  // the period after each tick of row 1 (C-4 at 8363 Hz is 1712)
    };
    const Case cases[] = {
        {"E10 down 64 a later tick", 'E', 0x10, 0, {1712, 1776, 1840, 1904, 1968, 2032}},
        {"F10 up 64 a later tick", 'F', 0x10, 0, {1712, 1648, 1584, 1520, 1456, 1392}},
        {"EF2 fine: 8 once", 'E', 0xF2, 0, {1720, 1720, 1720, 1720, 1720, 1720}},
        {"FE3 extra fine: 3 once", 'F', 0xE3, 0, {1709, 1709, 1709, 1709, 1709, 1709}},
        {"FDF: heard at 64 from 0 on (the note stops)", 'F', 0xDF, 0, {1712, 820, 64, 64, 64, 64}},
        {"FDF with Amiga limits: B-3", 'F', 0xDF, 0x10, {1712, 820, 452, 452, 452, 452}},
        {"EDF with Amiga limits: C-1", 'E', 0xDF, 0x10, {1712, 2604, 3424, 3424, 3424, 3424}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        song.flags = c.flags;
        put(song, 1, c.letter, c.info);
        Played p(song);
        p.skip(6);
        EXPECT_EQ(p.record(6, period), c.row);
    }
}

// Without the Amiga's limits a slide up is heard at period 64 at most, and where the period
// reaches 0 the note stops for good: ScreamTracker 3 plays C-7 with FFF on rows 1..4 at 154, 94,
// then 34 heard as 64, and silent from row 4 (period -26) on; a slide down stays at 0x7FFF.
TEST(S3mLimits, HeldAt64AboveStoppedAt0) {
    struct Case {
        const char* name;
        uint8_t start;
        char letter;
        uint8_t info;
        Values periods;  // heard at the first tick of rows 1..5
        Values volumes;
    };
    const Case cases[] = {
        {"FFF from C-7", note(7, 0), 'F', 0xFF, {154, 94, 64, 64, 64}, {32, 32, 32, 0, 0}},
        {"F35 from C-7: 2 heard as 64, then stopped at -210",
         note(7, 0),
         'F',
         0x35,
         {214, 64, 64, 64, 64},
         {32, 0, 0, 0, 0}},
        {"E7F from C-0 held at 0x7FFF",
         note(0, 0),
         'E',
         0x7F,
         {27375, 29915, 32455, 32767, 32767},
         {32, 32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        song.patterns[0].at(0, 0).note = c.start;
        for (int row = 1; row <= 5; ++row) put(song, row, c.letter, c.info);
        Played p(song);
        p.skip(6);
        Values periods;
        Values volumes;
        for (int row = 1; row <= 5; ++row) {
            p.tick();
            periods.push_back(period(p));
            volumes.push_back(p.ch().volume);
            p.skip(5);
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(volumes, c.volumes);
    }
    {
        // The stopped note stays silent under a slide back down.
        s3mwriter::Song song = one_track();
        song.patterns[0].at(0, 0).note = note(7, 0);
        put(song, 1, 'F', 0x40);
        put(song, 2, 'E', 0x40);
        Played p(song);
        p.skip(18);
        EXPECT_EQ(p.ch().sample, &empty_sample);
        EXPECT_EQ(p.ch().volume, 0);
    }
}

// Two tracks of the long looped sample: the rule on track 0, its plain equivalent on track 1.
s3mwriter::Song two_tracks(uint8_t speed) {
    s3mwriter::Song song = one_track();
    song.use_channels(2);
    song.speed = speed;
    return song;
}
Values both_periods(Played& p, int ticks) {
    Values seen;
    for (int i = 0; i < ticks; ++i) {
        p.tick();
        for (int track = 0; track < 2; ++track) {
            seen.push_back(p.ch(track).period + p.ch(track).period_offset);
        }
    }
    return seen;
}
Values track_values(const Values& both, int track) {
    Values one;
    for (size_t i = track; i < both.size(); i += 2) one.push_back(both[i]);
    return one;
}

// ScreamTracker 3 plays an E or F after an arpeggio from the last note the arpeggio played (J47
// at speed 5 ends on +4: the slide starts from E-5 as from a plain E-5); G after it, and a row
// without a command, go back to the note.
TEST(S3mPortamento, AfterAnArpeggioSlidesFromItsLastNote) {
    struct Case {
        const char* name;
        char letter;
        uint8_t info;
        uint8_t right_note;  // where track 1 plays the slide from
    };
    const Case cases[] = {
        {"F02", 'F', 0x02, note(5, 4)},      {"E03", 'E', 0x03, note(5, 4)},
        {"FF3 fine", 'F', 0xF3, note(5, 4)}, {"H00 (not a portamento)", 'H', 0x00, note(5, 0)},
        {"none", 0, 0x00, note(5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = two_tracks(5);
        song.patterns[0].at(0, 0) = {note(5, 0), 1, 32, command('J'), 0x47};
        song.patterns[0].at(0, 1) = {c.right_note, 1, 32, 0, 0};
        for (int track = 0; track < 2; ++track) {
            for (int row = 1; row <= 2; ++row) {
                song.patterns[0].at(row, track).command = c.letter == 0 ? 0 : command(c.letter);
                song.patterns[0].at(row, track).info = c.info;
            }
        }
        Played p(song);
        p.skip(5);
        const Values both = both_periods(p, 10);
        EXPECT_EQ(track_values(both, 0), track_values(both, 1));
    }
}

// Qxy after a slide starts the note again at the slid pitch, as ScreamTracker 3 plays it.
TEST(S3mRetrigger, KeepsThePitchASlideLeft) {
    s3mwriter::Song song = two_tracks(6);
    song.patterns[0].at(0, 1) = song.patterns[0].at(0, 0);
    for (int track = 0; track < 2; ++track) {
        song.patterns[0].at(1, track).command = command('F');
        song.patterns[0].at(1, track).info = 0x04;
    }
    put(song, 2, 'Q', 0x02);
    put(song, 3, 'Q', 0x02);
    Played p(song);
    p.skip(6);
    bool retriggered = false;
    Values both;
    for (int i = 0; i < 18; ++i) {
        const Values one = both_periods(p, 1);
        both.insert(both.end(), one.begin(), one.end());
        retriggered = retriggered || p.ch(0).retrig_count == 1;
    }
    EXPECT_TRUE(retriggered);
    EXPECT_EQ(track_values(both, 0), track_values(both, 1));
    EXPECT_LT(track_values(both, 0).back(), s3m_period(48, 8363));  // still above C-4
}

// K and L slide the volume as D does on the same row: not on the first tick, but with the fast
// slides of ScreamTracker 3.00 (the header's flag) on every tick, the first too (as openmpt123
// plays both K and L, and D, in a song with the flag).
TEST(S3mVolumeSlide, KAndLSlideAsDWithAndWithoutFastSlides) {
    for (const uint16_t flags : {0, 0x40}) {
        for (const char letter : {'K', 'L'}) {
            SCOPED_TRACE(testing::Message() << letter << " flags " << flags);
            s3mwriter::Song song = two_tracks(6);
            song.flags = flags;
            song.patterns[0].at(0, 1) = song.patterns[0].at(0, 0);
            for (int row = 1; row <= 2; ++row) {
                song.patterns[0].at(row, 0).command = command(letter);
                song.patterns[0].at(row, 0).info = 0x08;
                song.patterns[0].at(row, 1).command = command('D');
                song.patterns[0].at(row, 1).info = 0x08;
            }
            Played p(song);
            p.skip(6);
            Values left;
            Values right;
            for (int i = 0; i < 12; ++i) {
                p.tick();
                left.push_back(p.ch(0).volume);
                right.push_back(p.ch(1).volume);
            }
            EXPECT_EQ(left, right);
            EXPECT_EQ(left[0], flags == 0 ? 32 : 24);
        }
    }
}

// A tone portamento beside another instrument's number slides the old sample on at the new
// instrument's volume, and the old instrument stays for the notes after it, as ScreamTracker 3
// plays it: G-5 02 G08 then C-5 without an instrument plays as G-5 v20 G08, then C-5 01 v20.
TEST(S3mPortamento, BesideAnotherInstrumentKeepsTheOldSampleWithTheNewVolume) {
    s3mwriter::Song song = two_tracks(5);
    song.instruments.push_back(
        s3mwriter::Instrument::pcm8(std::vector<int16_t>(3000, -50)).with_loop(0, 3000));
    song.instruments[1].volume = 20;
    auto& rows = song.patterns[0];
    rows.at(0, 0) = {note(5, 0), 1, 64, 0, 0};
    rows.at(0, 1) = rows.at(0, 0);
    rows.at(1, 0) = {note(5, 7), 2, s3mwriter::no_volume, command('G'), 0x08};
    rows.at(1, 1) = {note(5, 7), 0, 20, command('G'), 0x08};
    rows.at(2, 0) = {note(5, 0), 0, s3mwriter::no_volume, 0, 0};
    rows.at(2, 1) = {note(5, 0), 1, 20, 0, 0};
    Played p(song);
    p.skip(5);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        p.tick();
        EXPECT_EQ(p.ch(0).sample, p.ch(1).sample);
        EXPECT_EQ(p.ch(0).volume, p.ch(1).volume);
        EXPECT_EQ(p.ch(0).period, p.ch(1).period);
    }
    EXPECT_EQ(p.ch(0).volume, 20);
    EXPECT_NE(p.ch(0).sample, p.song->instruments[1].samples[0]);
}

// AdLib instruments are silent here; ScreamTracker 3 plays the PCM notes around them so: a tone
// portamento to a PCM note after an AdLib note is not run (the AdLib note plays on, no sample
// starts), and an AdLib note at volume 0 leaves the next note its instrument's volume.
TEST(S3mAdlib, PcmNotesAroundAdlibNotes) {
    s3mwriter::Song song = two_tracks(5);
    s3mwriter::Instrument adlib;
    adlib.type = s3mwriter::InstrumentType::adlib_melody;
    adlib.adlib = {1, 1, 0, 0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0};
    song.instruments.push_back(adlib);
    auto& rows = song.patterns[0];
    // Track 0: a PCM note, an AdLib note, then G to a PCM note.
    rows.at(0, 0) = {note(5, 0), 1, 64, 0, 0};
    rows.at(1, 0) = {note(5, 7), 2, s3mwriter::no_volume, 0, 0};
    rows.at(2, 0) = {note(5, 7), 1, s3mwriter::no_volume, command('G'), 0x08};
    // Track 1: an AdLib note at volume 0, then PCM notes without a volume.
    rows.at(0, 1) = {note(5, 0), 2, 0, 0, 0};
    rows.at(1, 1) = {note(5, 0), 1, s3mwriter::no_volume, 0, 0};
    rows.at(2, 1) = {note(5, 0), 0, s3mwriter::no_volume, 0, 0};
    Played p(song);
    ASSERT_EQ(p.outcome, LoadOutcome::ok);
    p.skip(5);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        p.tick();
        // The AdLib instrument's sample, which holds no frames, plays on.
        EXPECT_EQ(p.ch(0).sample, p.song->instruments[1].samples[0]);
        EXPECT_EQ(p.ch(0).sample->length, 0u);
        EXPECT_EQ(p.ch(0).voice->sample, p.ch(0).sample);
        EXPECT_EQ(p.ch(1).sample, p.song->instruments[0].samples[0]);
        EXPECT_EQ(p.ch(1).volume, 64);
    }
}

// An AdLib instrument's number beside a tone portamento on a sounding PCM note gives its own
// volume and the PCM note slides on: track 0 names the AdLib instrument (volume 20), track 1
// sets 20 in the volume column.
TEST(S3mAdlib, NumberBesideAToneSlideGivesItsVolume) {
    s3mwriter::Song song = two_tracks(5);
    s3mwriter::Instrument adlib;
    adlib.type = s3mwriter::InstrumentType::adlib_melody;
    adlib.adlib = {1, 1, 0, 0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0};
    adlib.volume = 20;
    song.instruments.push_back(adlib);
    auto& rows = song.patterns[0];
    rows.at(0, 0) = {note(5, 0), 1, 64, 0, 0};
    rows.at(0, 1) = rows.at(0, 0);
    rows.at(1, 0) = {note(5, 7), 2, s3mwriter::no_volume, command('G'), 0x08};
    rows.at(1, 1) = {note(5, 7), 0, 20, command('G'), 0x08};
    rows.at(2, 0) = {s3mwriter::no_note, 0, s3mwriter::no_volume, command('G'), 0};
    rows.at(2, 1) = rows.at(2, 0);
    Played p(song);
    ASSERT_EQ(p.outcome, LoadOutcome::ok);
    p.skip(5);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        p.tick();
        EXPECT_EQ(p.ch(0).sample, p.song->instruments[0].samples[0]);
        EXPECT_EQ(p.ch(0).sample, p.ch(1).sample);
        EXPECT_EQ(p.ch(0).volume, p.ch(1).volume);
        EXPECT_EQ(p.ch(0).period, p.ch(1).period);
    }
    EXPECT_EQ(p.ch(0).volume, 20);
    EXPECT_LT(p.ch(0).period, p.ch(0).note_period);  // on its way up to G-5
}

// ScreamTracker 3 keeps one pattern loop for all tracks: SBx on any track counts and jumps with
// the start any track set, the next loop starts on the row after one that ended, and two counts
// on one row (SB1 then SB2) loop for ever. The rows played, as openmpt123 plays them.
TEST(S3mPatternLoop, OneLoopForAllTracks) {
    struct Loop {
        int row;
        int track;
        uint8_t info;
    };
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        Values rows;
    };
    const Case cases[] = {
        {"a count on another track loops from after the first loop",
         {{1, 0, 0xB0}, {3, 0, 0xB1}, {5, 1, 0xB1}},
         {0, 1, 2, 3, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9}},
        {"a second count on the same track",
         {{1, 0, 0xB0}, {2, 0, 0xB1}, {4, 0, 0xB1}},
         {0, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 7, 8, 9}},
        {"a start on each track",
         {{1, 0, 0xB0}, {3, 0, 0xB2}, {1, 1, 0xB0}, {5, 1, 0xB1}},
         {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9}},
        {"two counts on one row: for ever",
         {{2, 0, 0xB0}, {4, 0, 0xB1}, {4, 1, 0xB2}},
         {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = two_tracks(3);
        for (const Loop& l : c.loops) {
            song.patterns[0].at(l.row, l.track).command = command('S');
            song.patterns[0].at(l.row, l.track).info = l.info;
        }
        put(song, 9, 'C', 0x00);
        Played p(song);
        Values rows;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            p.tick();
            rows.push_back(p.song->row);
            p.skip(2);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(S3mRetrigger, VolumeTableAndACountThatRunsAcrossRows) {
    // Every tick from the row's second: the first retrigger shows the volume step.
    const std::pair<uint8_t, int32_t> steps[] = {
        {0x0, 32}, {0x1, 31}, {0x2, 30}, {0x3, 28}, {0x4, 24}, {0x5, 16}, {0x6, 21}, {0x7, 16},
        {0x8, 32}, {0x9, 33}, {0xA, 34}, {0xB, 36}, {0xC, 40}, {0xD, 48}, {0xE, 48}, {0xF, 64}};
    for (const auto& [x, volume] : steps) {
        SCOPED_TRACE(x);
        s3mwriter::Song song = one_track();
        put(song, 1, 'Q', static_cast<uint8_t>(x << 4 | 1));
        Played p(song);
        p.skip(6);
        const Values row = p.record(2, heard_volume);
        EXPECT_EQ(row, (Values{32, volume}));
    }

    // Openmpt123 and xmp disagree on where the count starts; this follows openmpt123, whose
    // renders put the retriggers of Q24 on rows 1 and 2 at row 1 tick 4 and row 2 tick 2.
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> rows;  // Q rows and their info
        int note_row;                               // a row with a note of its own, or -1
        Values heard;                               // rows 1..3
    };
    const Case cases[] = {
        {"Q24 on two rows",
         {{1, 0x24}, {2, 0x24}},
         -1,
         {32, 32, 32, 32, 30, 30, 30, 30, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28}},
        {"Q23 on three rows",
         {{1, 0x23}, {2, 0x23}, {3, 0x23}},
         -1,
         {32, 32, 32, 30, 30, 30, 28, 28, 28, 26, 26, 26, 24, 24, 24, 22, 22, 22}},
        {"Q23, a note on row 2 starts the count again",
         {{1, 0x23}, {2, 0x23}, {3, 0x23}},
         2,
         {32, 32, 32, 30, 30, 30, 30, 30, 30, 28, 28, 28, 26, 26, 26, 24, 24, 24}},
        {"Q24, a row without it keeps the count",
         {{1, 0x24}, {3, 0x24}},
         -1,
         {32, 32, 32, 32, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 28, 28, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        for (const auto& [row, info] : c.rows) put(song, row, 'Q', info);
        if (c.note_row >= 0) song.patterns[0].at(c.note_row, 0).note = C4;
        Played p(song);
        p.skip(6);
        EXPECT_EQ(p.record(18, heard_volume), c.heard);
    }
}

TEST(S3mTremor, OnXPlusOneOffYPlusOneAcrossRows) {
    // I21 then I00 (the shared memory): 3 ticks on, 2 off, the count running into row 2; row 3
    // has no tremor and is heard throughout. As openmpt123 plays it (xmp plays x on, y off).
    s3mwriter::Song song = one_track();
    put(song, 1, 'I', 0x21);
    put(song, 2, 'I', 0x00);
    Played p(song);
    p.skip(6);
    EXPECT_EQ(p.record(18, heard_volume),
              (Values{32, 32, 32, 0, 0, 32, 32, 32, 0, 0, 32, 32, 32, 32, 32, 32, 32, 32}));
}

TEST(S3mFinetune, S2xSetsTheMiddleCRateOfTheRowsNote) {
    // C-4 plays at the rate S2x sets.
    const std::pair<uint8_t, int32_t> cases[] = {
        {0x0, 7895}, {0x8, 8363}, {0xF, 8757}, {0x7, 8280}};
    for (const auto& [finetune, frequency] : cases) {
        SCOPED_TRACE(finetune);
        s3mwriter::Song song = one_track();
        song.patterns[0].at(1, 0) = {C4, 0, s3mwriter::no_volume, command('S'),
                                     static_cast<uint8_t>(0x20 | finetune)};
        Played p(song);
        p.skip(7);
        EXPECT_EQ(p.ch().voice->frequency, frequency);
    }
}

// Each repetition of a row that SEx holds starts as a first tick without the note: fine slides
// act again, D's slide rests on that tick, SDx starts its note again (as ScreamTracker 3 plays
// it: DF4 on a row held three times lowers the volume by 12).
TEST(S3mDelayedRow, EveryRepetitionIsAFirstTick) {
    struct Case {
        const char* name;
        s3mwriter::Cell row1;
        bool voices;      // record the voice's index, else the volume
        Values expected;  // after each tick of row 1, held three times at speed 6
    };
    const Case cases[] = {
        {"DF4",
         {s3mwriter::no_note, 0, s3mwriter::no_volume, command('D'), 0xF4},
         false,
         {28, 28, 28, 28, 28, 28, 24, 24, 24, 24, 24, 24, 20, 20, 20, 20, 20, 20}},
        {"D02",
         {s3mwriter::no_note, 0, s3mwriter::no_volume, command('D'), 0x02},
         false,
         {32, 30, 28, 26, 24, 22, 22, 20, 18, 16, 14, 12, 12, 10, 8, 6, 4, 2}},
        {"SD2 with a note",
         {C4, 1, 32, command('S'), 0xD2},
         true,
         {0, 0, 32, 32, 32, 32, 32, 32, 0, 0, 0, 0, 0, 0, 32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        song.use_channels(2);
        song.patterns[0].at(1, 0) = c.row1;
        song.patterns[0].at(1, 1) = {s3mwriter::no_note, 0, s3mwriter::no_volume, command('S'),
                                     0xE2};
        Played p(song);
        p.skip(6);
        const Values seen = c.voices ? p.record(18, [](Played& q) { return q.ch().voice->index; })
                                     : p.record(18, heard_volume);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(S3mInstrument, WithoutANoteGivesItsVolumeAndKeepsTheSample) {
    // As both openmpt123 and xmp play it: the volume comes back, the sound does not change.
    s3mwriter::Song song = one_track();
    auto quiet = s3mwriter::Instrument::pcm8(std::vector<int16_t>(100, -50));
    quiet.volume = 20;
    song.instruments.push_back(quiet);
    put(song, 1, 'D', 0x08);
    song.patterns[0].at(2, 0).instrument = 2;
    Played p(song);
    p.skip(7);
    const Sample* playing = p.ch().sample;
    p.skip(5);
    EXPECT_EQ(p.ch().volume, 0);
    p.tick();
    EXPECT_EQ(p.ch().volume, 20);
    EXPECT_EQ(p.ch().sample, playing);
    EXPECT_EQ(p.ch().instrument_index, 1);
}

TEST(S3mNotes, CutAndDelayAndNoteCut) {
    s3mwriter::Song song = one_track();
    put(song, 1, 'S', 0xC2);                                      // cut at tick 2
    song.patterns[0].at(2, 0) = {C4, 1, 40, command('S'), 0xD3};  // starts at tick 3
    song.patterns[0].at(3, 0).note = s3mwriter::note_cut;
    Played p(song);
    p.skip(6);
    EXPECT_EQ(p.record(6, heard_volume), (Values{32, 32, 0, 0, 0, 0}));
    EXPECT_EQ(p.record(6, heard_volume), (Values{0, 0, 0, 40, 40, 40}));
    p.tick();
    EXPECT_EQ(heard_volume(p), 0);
    EXPECT_EQ(p.ch().sample, &empty_sample);
}

}  // namespace
}  // namespace yolka

namespace yolka {
namespace {

TEST(S3mPitch, VibratoArpeggioAndPeriodsAsTheOtherPlayersHearThem) {
    // C-5 at 8363 Hz: period 856 (the octave's shift after the scaling; shifting the table first
    // made 848, 1 % sharp, where openmpt123 and xmp both play 1045 Hz for a 16-frame cycle).
    struct Case {
        const char* name;
        char letter;
        uint8_t info;
        Values rows;  // period heard after each tick of rows 1..3 (the effect on rows 1 and 2)
    };
    const Case cases[] = {
        // The first tick shows the position reached; the later ones show it, then move on.
        {"H48",
         'H',
         0x48,
         {856, 856, 880, 901, 915, 920, 915, 915, 901, 880, 856, 831, 856, 856, 856, 856, 856,
          856}},
        {"U48 at a quarter of the depth",
         'U',
         0x48,
         {856, 856, 862, 867, 871, 872, 871, 871, 867, 862, 856, 850, 856, 856, 856, 856, 856,
          856}},
        {"J47 then J00",
         'J',
         0x47,
         {856, 679, 571, 856, 679, 571, 856, 679, 571, 856, 679, 571, 856, 856, 856, 856, 856,
          856}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = one_track();
        song.patterns[0].at(0, 0).note = note(5, 0);
        put(song, 1, c.letter, c.info);
        put(song, 2, c.letter, c.letter == 'J' ? 0 : c.info);
        Played p(song);
        p.skip(6);
        EXPECT_EQ(p.record(18, period), c.rows);
    }
    // Notes across the octaves and rates play at the middle-C rate x 2^((note - C-4) / 12), as
    // xmp plays them (ScreamTracker's integer octave table would leave the A's 0.2 % sharp): to
    // the whole Hz the voice takes up to 20 kHz, within 0.05 % above, where the period's own
    // steps are coarser, up to the top the playing period is held at (64: 223 kHz).
    const double top = 14317056.0 / 64;
    for (const uint32_t rate : {8363u, 11025u, 16726u, 22050u, 44100u, 1000u}) {
        for (int n = 0; n < 120; ++n) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, note " << n);
            const double hz = rate * std::pow(2.0, (n - 48) / 12.0);
            if (hz > top) break;
            const int32_t heard = s3m_clock / s3m_period(n, rate);
            if (hz < 20000) {
                EXPECT_EQ(heard, std::lround(hz));
            } else {
                EXPECT_NEAR(heard, hz, hz * 0.0005);
            }
        }
    }
}

}  // namespace
}  // namespace yolka
