// The row tick: notes, instruments, samples, the volume column and the effects' tick-0 part,
// driven through whole rows of songs built in memory.
#include <gtest/gtest.h>

#include "channels.h"
#include "mixer.h"
#include "replay.h"
#include "song_builder.h"

namespace yolka {
namespace {

using test::Cell;
using test::TestSong;

// Note bytes count from 1, since 0 in a cell means no note. The channel's note_index is the byte
// minus 1, so C4 = 49 becomes index 48, and each octave adds 12.
constexpr uint8_t C3 = 37, C4 = 49, C5 = 61;

// One track, one instrument with one long unlooped sample; speed 3 unless a test says otherwise.
struct OneTrack {
    // The song has to be declared before the pointer, because the constructor fills the song first
    // and then keeps the address of a sample that the song owns. Tests change that sample through
    // the pointer before start(), and the channel later plays the very same object.
    TestSong song{1};
    Sample* sample;
    OneTrack(uint8_t volume = 64, int32_t pan = 128) {
        song.module.default_speed = 3;
        song.add_instrument();
        sample = &song.add_sample(1, 20000);
        sample->volume = volume;
        sample->pan = pan;
    }
    // Channels and voices are globals, not part of the song. Checks for a null voice sample
    // therefore count on start() having wiped what an earlier test left there.
    MusicChannel& ch() { return channels[0]; }
};

TEST(RowProcessing, NoteStartsOnItsSampleWithItsPeriodAndFrequency) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1});
    t.song.start();
    t.song.tick();

    const MusicChannel& ch = t.ch();
    EXPECT_EQ(ch.note_index, 48);
    EXPECT_EQ(ch.instrument_index, 0);
    EXPECT_EQ(ch.sample, t.sample);
    EXPECT_EQ(ch.real_note, 48);
    // Linear periods are 7680 - 64 * real_note, so note 48 gives 7680 - 3072 = 4608. A higher note
    // has a smaller period.
    EXPECT_EQ(ch.note_period, 4608);
    EXPECT_EQ(ch.period, 4608);
    EXPECT_EQ(ch.volume, 64);
    EXPECT_EQ(ch.pan, 128);
    EXPECT_EQ(ch.fadeout_volume, 65536);
    EXPECT_EQ(ch.volume_env_value, 64);
    EXPECT_EQ(ch.panning_env_value, 32);
    EXPECT_TRUE(ch.update_flags & UPDATE_TRIGGER);

    // A voice that never sounded is started in place.
    ASSERT_EQ(ch.voice, &voices[0]);
    EXPECT_EQ(voices[0].sample, t.sample);
    EXPECT_EQ(voices[0].frequency, 8363);
    EXPECT_EQ(voices[0].increment, 0);
    // The step per output frame is a whole part plus a 32-bit fraction. At 44100 Hz, 8363 / 44100
    // is about 0.1896, and that times 2^32, cut to an integer, is 814485521.
    EXPECT_EQ(voices[0].increment_frac, 814485521u);
    EXPECT_EQ(voices[0].volume, 127);
    EXPECT_EQ(voices[32].sample, nullptr);
}

TEST(RowProcessing, NotePeriodFromRelativeNoteFinetuneAndFrequencyTable) {
    struct Case {
        bool linear;
        uint8_t note;
        int8_t relative_note;
        int8_t finetune;
        uint8_t real_note;
        int32_t period;
    };
    // With linear periods, half the finetune is subtracted and the half is rounded towards zero:
    // 127 takes off 63 (4545), -1 changes nothing, and -128 on note 60 adds 64 to 3840 (3904).
    // With Amiga periods an octave halves the value, 1712 to 856, and finetune -128 is a whole
    // semitone down, 1813.
    const Case cases[] = {
        {true, C4, 0, 0, 48, 4608},    {true, C4, 12, -128, 60, 3904}, {true, C4, 0, 127, 48, 4545},
        {true, C4, 0, -1, 48, 4608},   {true, C3, 0, 0, 36, 5376},     {false, C4, 0, 0, 48, 1712},
        {false, C4, 0, 127, 48, 1616}, {false, C4, 0, -128, 48, 1813}, {false, C5, 0, 0, 60, 856},
        {false, C4, 12, 0, 60, 856},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "note " << int(c.note) << " relative " << int(c.relative_note)
                     << " finetune " << int(c.finetune) << (c.linear ? " linear" : " amiga"));
        OneTrack t;
        // Bit 0 of the module flags chooses linear periods; without it the Amiga table is used. It
        // is set before start(), as are the sample's tuning fields, so the first note already sees
        // them.
        t.song.module.flags = c.linear ? 1 : 0;
        t.sample->relative_note = c.relative_note;
        t.sample->finetune = c.finetune;
        t.song.put(0, 0, {c.note, 1});
        t.song.start();
        t.song.tick();
        EXPECT_EQ(t.ch().real_note, c.real_note);
        EXPECT_EQ(t.ch().note_period, c.period);
        EXPECT_EQ(t.ch().period, c.period);
    }
}

// Note byte 1 is index 0, and a relative note of -1 takes it to -1, which is 255 in eight bits.
// The period then comes out negative, 7680 - 16320 = -8640. All three ticks of the row run, so the
// later ticks have to cope with that value too.
TEST(RowProcessing, RealNoteWrapsInEightBits) {
    OneTrack t;
    t.sample->relative_note = -1;
    t.song.put(0, 0, {1, 1});
    t.song.start();
    t.song.tick(3);
    EXPECT_EQ(t.ch().real_note, 255);
    EXPECT_EQ(t.ch().note_period, 7680 - 64 * 255);
}

// Effect 3 on a row with a note: only the target moves; the note, sample and pitch stay.
TEST(RowProcessing, TonePortamentoRowKeepsNoteSampleAndVoice) {
    TestSong song(1);
    song.module.default_speed = 3;
    song.add_instrument();
    Sample& first = song.add_sample(1, 20000);
    first.volume = 50;
    first.pan = 60;
    song.add_instrument();
    Sample& second = song.add_sample(2, 20000);
    second.volume = 40;
    second.pan = 200;
    song.put(0, 0, {C3, 2});
    song.put(0, 1, {0, 0, 0, 12, 0x10});  // C10: volume 16
    // By this row the channel volume is 16, which differs from both samples' defaults of 50 and
    // 40. The later check for 40 can thus tell a reset from the playing sample apart from no reset
    // and from a reset to the sample named here.
    song.put(0, 2, {C4, 1, 0, 3, 0x10});
    song.start();
    song.run_rows(2);
    const MusicChannel& ch = channels[0];
    ASSERT_EQ(ch.volume, 16);
    MixVoice* voice = ch.voice;

    song.tick();
    // The index is zero-based, so 1 is still instrument 2 from the first row; the instrument
    // number 1 in this cell has not replaced it.
    EXPECT_EQ(ch.instrument_index, 1);
    EXPECT_EQ(ch.note_index, 36);
    EXPECT_EQ(ch.sample, &second);
    EXPECT_EQ(ch.period, 5376);
    EXPECT_EQ(ch.note_period, 4608);
    EXPECT_EQ(ch.real_note, 48);
    EXPECT_EQ(ch.porta_target, 4608);
    EXPECT_EQ(ch.porta_speed, 0x10);
    // The instrument resets the channel to the defaults of the sample that goes on playing.
    EXPECT_EQ(ch.volume, 40);
    EXPECT_EQ(ch.pan, 200);
    EXPECT_FALSE(ch.update_flags & UPDATE_TRIGGER);
    EXPECT_EQ(ch.voice, voice);
    EXPECT_EQ(voices[32].sample, nullptr);

    song.tick();
    // The slide moves four period units per unit of speed on each tick after the row tick: 0x10 *
    // 4 = 64, towards the smaller target period.
    EXPECT_EQ(ch.period, 5376 - 64);
}

TEST(RowProcessing, VolumeColumnTonePortamentoJumpsToTheNoteWithoutRestart) {
    OneTrack t;
    t.song.put(0, 0, {C3, 1});
    // The volume byte's low digit is scaled by 16 to give the speed, so 0xF5 stores 80. The pitch
    // does not glide there at that speed: the period is already at the target on the row tick.
    // With no trigger, the frequency flag is what carries the new pitch to the voice that goes on
    // playing.
    t.song.put(0, 1, {C4, 0, 0xF5});
    t.song.start();
    t.song.run_rows(1);
    t.song.tick();
    const MusicChannel& ch = t.ch();
    EXPECT_EQ(ch.period, 4608);
    EXPECT_EQ(ch.porta_speed, 80);
    EXPECT_EQ(ch.porta_target, 4608);
    EXPECT_FALSE(ch.update_flags & UPDATE_TRIGGER);
    EXPECT_TRUE(ch.update_flags & UPDATE_FREQUENCY);
    EXPECT_EQ(ch.voice, &voices[0]);
    EXPECT_EQ(voices[32].sample, nullptr);
    EXPECT_EQ(voices[0].frequency, 8363);
}

// The volume column on its row tick and at the end of the row (speed 3: two later ticks).
TEST(RowProcessing, VolumeColumnOnTheRowTickAndAfter) {
    struct Case {
        uint8_t byte;
        uint8_t start_volume;
        int32_t start_pan;
        int32_t volume_at_row, pan_at_row;
        int32_t volume_at_end, pan_at_end;
    };
    // Sliding bytes act on all three ticks. 0x63 goes 40, 37, 34, 31; 0x6F goes 25, 10 and then
    // stops at 0; 0xDF takes the panning from 5 to -10, -25, -40. Set-volume bytes hold the volume
    // plus 0x10, and set-panning multiplies the low digit by 16, so 0xC4 gives 64.
    const Case cases[] = {
        {0x10, 40, 100, 0, 100, 0, 100},    // set volume 0
        {0x30, 40, 100, 32, 100, 32, 100},  // set volume 32
        {0x50, 40, 100, 64, 100, 64, 100},  // set volume 64
        {0x51, 40, 100, 40, 100, 40, 100},  // no meaning
        {0x05, 40, 100, 40, 100, 40, 100},  // no meaning
        {0x63, 40, 100, 37, 100, 31, 100},  // slide down, every tick
        {0x6F, 40, 100, 25, 100, 0, 100},   // ... not below 0
        {0x60, 40, 100, 40, 100, 40, 100},  // slide by 0
        {0x73, 40, 100, 43, 100, 49, 100},  // slide up, every tick
        {0x7F, 40, 100, 55, 100, 64, 100},  // ... not above 64
        {0x83, 40, 100, 37, 100, 37, 100},  // fine slide down, row tick only
        {0x93, 40, 100, 43, 100, 43, 100},  // fine slide up, row tick only
        {0x9F, 60, 100, 64, 100, 64, 100},  // ... not above 64
        {0xC4, 40, 100, 40, 64, 40, 64},    // set panning
        {0xCF, 40, 100, 40, 240, 40, 240},  // set panning
        {0xD5, 40, 100, 40, 95, 40, 85},    // pan slide left, every tick
        {0xE5, 40, 100, 40, 105, 40, 115},  // pan slide right, every tick
        {0xEF, 40, 250, 40, 265, 40, 295},  // ... with no limit
        {0xDF, 40, 5, 40, -10, 40, -40},    // ... with no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume byte 0x" << std::hex << int(c.byte));
        // The starting volume and panning go in as the sample's defaults. The note with an
        // instrument on row 0 loads them into the channel.
        OneTrack t(c.start_volume, c.start_pan);
        t.song.put(0, 0, {C4, 1});
        t.song.put(0, 1, {0, 0, c.byte});
        t.song.start();
        t.song.run_rows(1);
        t.song.tick();
        EXPECT_EQ(t.ch().volume, c.volume_at_row);
        EXPECT_EQ(t.ch().pan, c.pan_at_row);
        t.song.tick(2);
        EXPECT_EQ(t.ch().volume, c.volume_at_end);
        EXPECT_EQ(t.ch().pan, c.pan_at_end);
        // The tick counter is back at 0 only when the row has ended, so the end values above were
        // read after exactly one row at speed 3.
        EXPECT_EQ(t.song.module.tick, 0);
    }
}

TEST(RowProcessing, VolumeColumnVibratoBytesSetSpeedAndDepth) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1, 0xA5});
    t.song.put(0, 1, {0, 0, 0xB7});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.ch().vibrato_speed, 5);
    EXPECT_EQ(t.ch().vibrato_depth, 0);
    t.song.tick(2);
    t.song.tick();
    EXPECT_EQ(t.ch().vibrato_depth, 7);
    // The speed was already 5 during the later ticks of row 0, so a position of 0 here also shows
    // that the 0xA5 byte stores a speed without running the vibrato.
    EXPECT_EQ(t.ch().vibrato_pos, 0);  // moved on the later ticks only
    t.song.tick();
    EXPECT_EQ(t.ch().vibrato_pos, 5);
}

TEST(RowProcessing, SetVolumeIsUncheckedUntilASlideClampsIt) {
    OneTrack t;
    // 0x50 is 80, above the usual top of 64. The slide on the next row adds 1 per later tick, so
    // the volume holds 80 through that row's first tick; then 81 is clamped to 64.
    t.song.put(0, 0, {C4, 1, 0, 12, 0x50});
    t.song.put(0, 1, {0, 0, 0, 10, 0x10});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.ch().volume, 80);
    t.song.tick(2);
    t.song.tick();
    EXPECT_EQ(t.ch().volume, 80);
    t.song.tick();
    EXPECT_EQ(t.ch().volume, 64);
}

TEST(RowProcessing, SampleOffsetPastTheLoopEndRewindsInsteadOfStarting) {
    OneTrack t;
    // Length and loop length shrink together, so that offset 4 * 256 = 1024 lies past both.
    t.sample->length = 1000;
    t.sample->loop_length = 1000;
    t.song.put(0, 0, {C4, 1});
    t.song.put(0, 1, {C5, 0, 0, 9, 0x04});  // 1024 frames: past the end
    t.song.start();
    t.song.run_rows(1);
    // Nothing is mixed in this test, so the voice would still stand at 0. Moving it by hand makes
    // the rewind visible.
    voices[0].position = 500;
    voices[0].position_frac = 77;
    t.song.tick();
    EXPECT_FALSE(t.ch().update_flags & UPDATE_TRIGGER);
    EXPECT_TRUE(t.ch().update_flags & UPDATE_REWIND);
    EXPECT_EQ(t.ch().voice, &voices[0]);
    EXPECT_EQ(voices[0].position, 0u);
    EXPECT_EQ(voices[0].position_frac, 0u);
    EXPECT_EQ(voices[0].start_offset, 0u);
    EXPECT_EQ(voices[32].sample, nullptr);
    // The pitch still moves to the new note.
    EXPECT_EQ(t.ch().period, 4608 - 768);
}

TEST(RowProcessing, SampleOffsetWaitsInTheVoiceForTheNextNote) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1});
    t.song.put(0, 1, {0, 0, 0, 9, 0x20});
    t.song.put(0, 2, {C4, 0});
    t.song.put(0, 3, {C4, 0, 0, 9, 0x00});  // the memory gives 0x20 again
    t.song.start();
    t.song.run_rows(2);
    EXPECT_EQ(t.ch().sample_offset, 0x20);
    // The offset counts blocks of 256 frames: 0x20 * 256 = 8192. Without a note on the row it is
    // only stored, and the playing position stays put.
    EXPECT_EQ(voices[0].start_offset, 8192u);
    EXPECT_EQ(voices[0].position, 0u);

    t.song.run_rows(1);  // the new note takes the partner voice and starts at the offset
    ASSERT_EQ(t.ch().voice, &voices[32]);
    EXPECT_EQ(voices[32].position, 8192u);
    // Starting the note uses up the stored offset. If it stayed, a later plain note on this voice
    // would also begin at 8192.
    EXPECT_EQ(voices[32].start_offset, 0u);

    t.song.tick();
    // Each new note on a sounding channel swaps to the other voice of the pair, so the third one
    // is back on voice 0.
    ASSERT_EQ(t.ch().voice, &voices[0]);
    EXPECT_EQ(voices[0].position, 8192u);
}

TEST(RowProcessing, SetFinetuneActsOnLaterNotesOfTheSample) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1, 0, 14, 0x57});
    t.song.put(0, 1, {C4, 1});
    t.song.start();
    t.song.tick();
    // The note on the effect's own row has its period worked out with the old finetune of 0. The
    // new value is written into the sample, so it takes effect from the next note: 7 / 2 rounds to
    // 3, giving 4608 - 3.
    EXPECT_EQ(t.ch().note_period, 4608);
    EXPECT_EQ(t.sample->finetune, 7);
    t.song.tick(2);
    t.song.tick();
    EXPECT_EQ(t.ch().note_period, 4608 - 3);
}

TEST(RowProcessing, SetFinetuneLeavesTheSharedEmptySampleAlone) {
    OneTrack t;
    // The empty sample is a global shared by all channels and songs. Writing a finetune into it
    // would detune whatever falls back to it later.
    t.song.put(0, 0, {C4, 9, 0, 14, 0x57});  // instrument 9 does not exist
    t.song.start();
    t.song.tick();
    EXPECT_EQ(empty_sample.finetune, 0);
}

TEST(RowProcessing, KeyOffWithoutEnvelopeSilencesAtOnceAndStartsTheFadeOut) {
    // The three forms of release must behave alike: the note byte 255, and effect 20 with
    // parameter 0 or 0x35. The last shows that the parameter does not delay the release, even
    // though 0x35 is beyond the three ticks of the row.
    for (const Cell& release : {Cell{255}, Cell{0, 0, 0, 20, 0x00}, Cell{0, 0, 0, 20, 0x35}}) {
        SCOPED_TRACE(testing::Message()
                     << "note " << int(release.note) << " effect " << int(release.effect));
        OneTrack t;
        t.song.instrument(1).fadeout = 1000;
        t.song.put(0, 0, {C4, 1});
        t.song.put(0, 1, release);
        t.song.start();
        t.song.run_rows(1);
        EXPECT_EQ(voices[0].volume, 127);
        t.song.tick();
        EXPECT_EQ(t.ch().key_off, 1);
        EXPECT_EQ(t.ch().volume_env_value, 0);
        // The fade starts at 65536 and loses the instrument's fadeout value on each tick, the
        // release tick included: 65536 - 1000 = 64536, then 63536.
        EXPECT_EQ(t.ch().fadeout_volume, 64536);
        EXPECT_EQ(voices[0].volume, 0);
        t.song.tick();
        EXPECT_EQ(t.ch().fadeout_volume, 63536);
    }
}

// EAx and EBx share one memory.
TEST(RowProcessing, FineVolumeSlidesShareTheirMemory) {
    OneTrack t(40);
    // A zero low digit reuses the last amount in either direction. From 40: +3, +3 again, then B0
    // takes the 3 stored by A3 for -3, then -2, -2, +15, and the last +15 would reach 69 but stops
    // at 64.
    const uint8_t params[] = {0xA3, 0xA0, 0xB0, 0xB2, 0xB0, 0xAF, 0xA0};
    const int32_t volumes[] = {43, 46, 43, 41, 39, 54, 64};
    t.song.put(0, 0, {C4, 1});
    for (int r = 0; r < 7; ++r) t.song.put(0, r + 1, {0, 0, 0, 14, params[r]});
    t.song.start();
    t.song.run_rows(1);
    for (int r = 0; r < 7; ++r) {
        t.song.run_rows(1);
        EXPECT_EQ(t.ch().volume, volumes[r]) << "row " << r + 1;
    }
}

TEST(RowProcessing, SetEnvelopePositionMovesTheVolumeEnvelope) {
    OneTrack t;
    Instrument& ins = t.song.instrument(1);
    ins.volume_envelope[0] = {0, 64};
    ins.volume_envelope[1] = {20, 0};
    ins.volume_point_count = 2;
    ins.volume_flags = 1;
    t.song.put(0, 0, {C4, 1});
    t.song.put(0, 1, {0, 0, 0, 21, 0x10});
    t.song.put(0, 2, {0, 0, 0, 21, 0x30});
    t.song.start();
    t.song.run_rows(1);
    t.song.tick();
    // Envelope values run in 16.16 fixed point. The line from 64 to 0 over 20 ticks falls 3.2 per
    // tick, and -3.2 * 65536 is cut to -209715. At tick 16 that leaves 4194304 - 16 * 209715 =
    // 838864, about 12.8, which is read as 12.
    EXPECT_EQ(t.ch().volume_env_step, -209715);
    EXPECT_EQ(t.ch().volume_env_point, 1);
    EXPECT_EQ(t.ch().volume_env_tick, 16);
    EXPECT_EQ(t.ch().volume_env_fixed, 838864);
    EXPECT_EQ(t.ch().volume_env_value, 12);
    EXPECT_EQ(t.ch().volume_env_done, 0);
    t.song.tick(2);
    t.song.tick();  // past the last point: the envelope ends there
    EXPECT_EQ(t.ch().volume_env_value, 0);
    EXPECT_EQ(t.ch().volume_env_done, 1);
}

TEST(RowProcessing, SetEnvelopePositionNeedsTheEnvelopeOn) {
    OneTrack t;
    Instrument& ins = t.song.instrument(1);
    ins.volume_envelope[0] = {0, 64};
    ins.volume_envelope[1] = {20, 0};
    ins.volume_point_count = 2;
    // The points are valid but volume_flags stays 0, so the envelope is off. The position must
    // then be ignored and the value left at the 64 that the channel reset gives.
    t.song.put(0, 0, {C4, 1, 0, 21, 0x10});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.ch().volume_env_value, 64);
    EXPECT_EQ(t.ch().volume_env_tick, 0);
}

// Instrument 80 of 16: the empty instrument and sample play, and the old note fades out.
TEST(RowProcessing, InstrumentOutOfRangePlaysTheEmptySample) {
    TestSong song(1);
    song.module.default_speed = 3;
    for (int i = 0; i < 16; ++i) song.add_instrument();
    Sample& sample = song.add_sample(1, 20000);
    song.put(0, 0, {C4, 1});
    song.put(0, 1, {C5, 80});
    song.start();
    song.run_rows(1);
    int16_t stray = 0;
    // A pointer is planted in the shared empty sample to check that the row tick clears it before
    // a voice can read from it. It points to a local variable, so it must not outlive this test
    // either.
    empty_sample.data = &stray;
    song.tick();
    const MusicChannel& ch = channels[0];
    EXPECT_EQ(ch.instrument_index, 79);
    // The channel and its voice differ here: the channel still names the old sample while the new
    // voice holds the empty one. Code that needs what is actually sounding has to ask the voice.
    EXPECT_EQ(ch.sample, &sample);
    EXPECT_EQ(empty_sample.data, nullptr);
    ASSERT_EQ(ch.voice, &voices[32]);
    EXPECT_EQ(voices[32].sample, &empty_sample);
    EXPECT_EQ(voices[0].sample, &sample);
    EXPECT_EQ(voices[0].volume, 0);
    EXPECT_EQ(voices[0].left_target, 0);
    EXPECT_EQ(voices[0].right_target, 0);
    EXPECT_EQ(ch.volume, 0);  // the empty sample's default
}

// Notes above 96 would index past the 96-entry sample map: they select no sample.
TEST(RowProcessing, NotesBeyondTheSampleMapSelectTheEmptySample) {
    for (uint8_t note : {97, 98, 150, 254}) {
        SCOPED_TRACE(testing::Message() << "note " << int(note));
        OneTrack t;
        t.song.put(0, 0, {note, 1});
        // An arpeggio on the following row makes the driver work out pitches from the out-of-range
        // note as well, not just start it.
        t.song.put(0, 1, {0, 0, 0, 0, 0x37});
        t.song.start();
        t.song.run_rows(2);
        EXPECT_EQ(t.ch().note_index, note - 1);
        EXPECT_EQ(t.ch().sample, &empty_sample);
        EXPECT_EQ(t.ch().voice->sample, &empty_sample);
    }
}

TEST(RowProcessing, SampleMapEntriesOfSixteenOrMoreSelectTheEmptySample) {
    OneTrack t;
    // C4 and C3 look up map entries 48 and 36. The first leads to slot 16, one past the last of
    // the 16 slots, and the second to a slot that holds null; both must end at the empty sample.
    t.song.instrument(1).sample_map[48] = 16;
    t.song.instrument(1).sample_map[36] = 1;
    t.song.instrument(1).samples[1] = nullptr;  // only a song built by hand has a null slot
    t.song.put(0, 0, {C4, 1});
    t.song.put(0, 1, {C3, 1});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.ch().sample, &empty_sample);
    t.song.tick(2);
    t.song.tick();
    EXPECT_EQ(t.ch().sample, &empty_sample);
}

TEST(RowProcessing, ChannelResetKeepsPositionsOfFreeRunningWaveforms) {
    struct Case {
        uint8_t waveforms;
        int8_t vibrato_pos, tremolo_pos;
    };
    // The low digit of the waveform byte belongs to the vibrato and the high digit to the tremolo.
    // Bit 2 of a digit keeps that position through a reset: 0x47 has it in both, 0x70 only in the
    // high digit, and 0x03 in neither.
    const Case cases[] = {{0x00, 0, 0}, {0x03, 0, 0}, {0x04, 10, 0}, {0x47, 10, -5}, {0x70, 0, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveforms 0x" << std::hex << int(c.waveforms));
        MusicChannel ch{};
        ch.waveforms = c.waveforms;
        ch.vibrato_pos = 10;
        ch.tremolo_pos = -5;
        ch.key_off = 1;
        ch.fadeout_volume = 5;
        ch.tremor_count = 3;
        ch.auto_vibrato_pos = 9;
        ch.auto_vibrato_sweep = 9;
        ch.volume_env_done = 1;
        ch.volume_env_point = 4;
        ch.volume_env_fixed = 12345;
        Sample s{};
        s.volume = 33;
        s.pan = 77;
        channel_reset(ch, s);
        EXPECT_EQ(ch.vibrato_pos, c.vibrato_pos);
        EXPECT_EQ(ch.tremolo_pos, c.tremolo_pos);
        EXPECT_EQ(ch.volume, 33);
        EXPECT_EQ(ch.pan, 77);
        EXPECT_EQ(ch.key_off, 0);
        EXPECT_EQ(ch.fadeout_volume, 65536);
        EXPECT_EQ(ch.tremor_count, 0);
        EXPECT_EQ(ch.auto_vibrato_pos, 0);
        EXPECT_EQ(ch.auto_vibrato_sweep, 0);
        EXPECT_EQ(ch.volume_env_done, 0);
        EXPECT_EQ(ch.volume_env_point, 0);
        EXPECT_EQ(ch.volume_env_value, 64);
        EXPECT_EQ(ch.panning_env_value, 32);
        EXPECT_EQ(ch.volume_env_fixed, 12345);  // the first envelope step reloads it
        // This is an exact match, so a reset by itself asks for neither a trigger nor a frequency
        // update.
        EXPECT_EQ(ch.update_flags, UPDATE_VOLUME | UPDATE_PAN);
    }
}

// When a tremolo ends, the offset of its last tick stays in the volume.
TEST(RowProcessing, TremoloEndKeepsItsLastOffset) {
    OneTrack t(20);
    t.song.put(0, 0, {C4, 1, 0, 7, 0x8F});
    t.song.start();
    t.song.run_rows(1);
    // Parameter 0x8F is speed 8 and depth 15. The first later tick reads the wave at position 0
    // and the second at 8, where it is 181; 181 * 15 = 2715, shifted right by 6, is 42.
    ASSERT_EQ(t.ch().volume_offset, 181 * 15 >> 6);
    t.song.tick();
    // The next row has no tremolo, so the offset is added to the base volume, 20 + 42 = 62, and
    // cleared to keep it from counting twice.
    EXPECT_EQ(t.ch().volume, 20 + 42);
    EXPECT_EQ(t.ch().volume_offset, 0);
}

TEST(RowProcessing, EffectParametersAreRememberedOnlyWhenNotZero) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1, 0, 1, 0x12});
    t.song.put(0, 1, {0, 0, 0, 1, 0x00});
    t.song.put(0, 2, {0, 0, 0, 27, 0x05});  // R05: both halves, even the 0
    t.song.put(0, 3, {0, 0, 0, 29, 0x21});
    t.song.put(0, 4, {0, 0, 0, 29, 0x00});
    t.song.put(0, 5, {0, 0, 0, 4, 0x30});
    t.song.put(0, 6, {0, 0, 0, 7, 0x05});
    t.song.start();
    t.song.run_rows(2);
    EXPECT_EQ(t.ch().porta_up_speed, 0x12);
    t.song.run_rows(1);
    EXPECT_EQ(t.ch().retrig_interval, 5);
    EXPECT_EQ(t.ch().retrig_volume, 0);
    t.song.run_rows(2);
    // Tremor stores each digit plus 1, so 0x21 means 3 ticks on and 2 off. The row with parameter
    // 0 in between leaves both as they were.
    EXPECT_EQ(t.ch().tremor_on, 3);
    EXPECT_EQ(t.ch().tremor_off, 2);
    t.song.run_rows(2);
    EXPECT_EQ(t.ch().vibrato_speed, 3);
    // Vibrato and tremolo remember their two digits separately. A zero digit stores nothing, so
    // the depth here and the tremolo speed below still have their starting value of 0.
    EXPECT_EQ(t.ch().vibrato_depth, 0);
    EXPECT_EQ(t.ch().tremolo_speed, 0);
    EXPECT_EQ(t.ch().tremolo_depth, 5);
}

TEST(RowProcessing, PanningEffects) {
    struct Case {
        Cell cell;
        int32_t pan;
    };
    // Effect 8 takes the parameter as the panning directly, while effect 14 with high digit 8
    // multiplies the low digit by 16, so 0x8F gives 240 and not 255. Effect 25 with parameter 0
    // leaves the sample's 128.
    const Case cases[] = {
        {{0, 0, 0, 8, 0x00}, 0},   {{0, 0, 0, 8, 0xFF}, 255},  {{0, 0, 0, 14, 0x8F}, 240},
        {{0, 0, 0, 14, 0x83}, 48}, {{0, 0, 0, 25, 0x00}, 128},
    };
    for (const Case& c : cases) {
        OneTrack t;
        t.song.put(0, 0, {C4, 1});
        t.song.put(0, 1, c.cell);
        t.song.start();
        t.song.run_rows(1);
        t.song.tick();
        EXPECT_EQ(t.ch().pan, c.pan)
            << "effect " << int(c.cell.effect) << " param " << int(c.cell.param);
    }
}

TEST(RowProcessing, GlobalVolumeIsCappedAndPushedToTheChannel) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1, 0, 16, 0x50});
    t.song.put(0, 1, {0, 0, 0, 16, 0x20});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.song.module.global_volume, 64);
    t.song.tick(2);
    t.song.tick();
    EXPECT_EQ(t.song.module.global_volume, 32);
    EXPECT_TRUE(t.ch().update_flags & UPDATE_VOLUME);
    // Global volume 32 of 64 halves the voice's 127, and the fraction is dropped. The row has no
    // note, so the effect itself must raise the volume flag or the voice would stay at 127.
    EXPECT_EQ(voices[0].volume, 63);
}

TEST(RowProcessing, ExtraFineAndFinePortamentoActOnceAtTheRowTick) {
    struct Case {
        uint8_t effect, param;
        int32_t after_row_tick;
    };
    // Each from 4608; the second row repeats with parameter 0 to use the memory.
    const Case cases[] = {
        {33, 0x13, 4608 - 3},  {33, 0x24, 4608 + 4},  {33, 0x35, 4608},
        {14, 0x13, 4608 - 12}, {14, 0x24, 4608 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "effect " << int(c.effect) << " param 0x" << std::hex << int(c.param));
        OneTrack t;
        t.song.put(0, 0, {C4, 1, 0, c.effect, c.param});
        // Masking keeps the direction digit and clears the amount, 0x13 to 0x10, so the amount
        // must come from memory.
        t.song.put(0, 1, {0, 0, 0, c.effect, static_cast<uint8_t>(c.param & 0xF0)});
        t.song.start();
        t.song.tick();
        EXPECT_EQ(t.ch().period, c.after_row_tick);
        t.song.tick(2);
        EXPECT_EQ(t.ch().period, c.after_row_tick);
        t.song.tick();
        // The second row repeats the same step, so the distance from 4608 doubles: 2 * 4605 - 4608
        // = 4602 for a step of -3.
        EXPECT_EQ(t.ch().period, 2 * c.after_row_tick - 4608);
    }
}

// Rows whose pattern or tracks are missing are skipped without touching the channels.
TEST(RowProcessing, RowWithoutCellsOrTracksIsSkipped) {
    OneTrack t;
    t.song.put(0, 0, {C4, 1});
    t.song.start();
    // The cells go away only after the note has been written, and the pattern keeps its row count.
    // The driver therefore still reaches the row and has to notice the null pointer.
    t.song.module.patterns[0].cells = nullptr;
    t.song.tick();
    EXPECT_EQ(t.ch().period, 0);
    EXPECT_EQ(voices[0].sample, nullptr);
}

}  // namespace
}  // namespace yolka

namespace yolka {
namespace {

// A new note on a sounding channel: the old note goes on, ramping to silence on one voice of the
// pair, while the new one ramps in from silence on the other.
TEST(RowProcessing, NewNoteRampsInWhileTheOldFadesOnThePartnerVoice) {
    test::TestSong song(1);
    // At speed 1 each tick is a row tick, so the second call to tick() already plays the second
    // note.
    song.module.default_speed = 1;
    song.add_instrument();
    song.add_sample(1, 4000, 2, 0, 4000);
    song.put(0, 0, {49, 1});
    song.put(0, 1, {61, 1});
    song.start();
    float buffer[2 * 256] = {};

    song.tick();
    mix_voices(buffer, 256);
    ASSERT_EQ(channels[0].voice, &voices[0]);
    // Levels carry 8 more fraction bits than targets, so the target 63 is reached at 63 * 256 =
    // 16128. The 256 frames just mixed were enough to finish the first ramp; without that the old
    // note would not fade from full volume.
    const int32_t full = voices[0].left_target * 256;
    ASSERT_EQ(voices[0].left_target, 63);
    ASSERT_EQ(voices[0].left_level, full);
    const uint32_t old_position = voices[0].position;

    song.tick();
    ASSERT_EQ(channels[0].voice, &voices[32]);
    EXPECT_EQ(voices[32].left_level, 0);
    EXPECT_EQ(voices[32].left_target, 63);
    EXPECT_EQ(voices[0].left_target, 0);
    EXPECT_EQ(voices[0].right_target, 0);

    int32_t old_level = full;
    int32_t new_level = 0;
    for (int step = 0; step < 4; ++step) {
        // Four quarters make up one whole ramp, so both voices must move at each step and then
        // land exactly on 0 and on the full level. The buffer is not cleared in between because
        // only levels and positions are checked.
        mix_voices(buffer, ramp_length / 4);
        EXPECT_LT(voices[0].left_level, old_level) << step;
        EXPECT_GT(voices[32].left_level, new_level) << step;
        old_level = voices[0].left_level;
        new_level = voices[32].left_level;
    }
    EXPECT_EQ(old_level, 0);
    EXPECT_EQ(new_level, full);
    EXPECT_GT(voices[0].position, old_position);  // the old note sounded on while it faded
    // The second note is an octave above the first, so its frequency is twice 8363.
    EXPECT_EQ(voices[32].frequency, 16726);
}

}  // namespace
}  // namespace yolka
