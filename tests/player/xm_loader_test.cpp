// The XM loader on files made by the XM writer: the round trip of every field, the format's corner
// cases, and the values it clamps so that playback stays inside the records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "library_songs.h"
#include "offline_render.h"
#include "replay.h"
#include "song_bytes.h"
#include "songwriter/xm.h"
#include "xm_loader.h"
#include "xm_loader_songs.h"

namespace {

using xmwriter::Cell;
using xmwriter::Layout;
using xmwriter::Loop;
using xmwriter::Sample;
using xmwriter::Song;

// Lets a unique_ptr release a module through module_free. The pointer does not call its deleter on
// null, so the result of a failed load can be held in a SongPtr too.
struct Freer {
    void operator()(Module* m) const { module_free(m); }
};
using SongPtr = std::unique_ptr<Module, Freer>;

// Writes the description out first, so tests that use this overload depend on the writer and the
// loader agreeing. A null callback leaves the sample data to the file.
SongPtr load(const Song& song, SampleLoadCallback cb = nullptr) {
    return SongPtr(song_bytes::load(xmwriter::write_xm(song), cb));
}
// For tests that alter the bytes after writing. The vector is taken by value, so a caller that
// passes a named one keeps its own copy.
SongPtr load(std::vector<uint8_t> bytes, SampleLoadCallback cb = nullptr) {
    return SongPtr(song_bytes::load(std::move(bytes), cb));
}

// Comparing memory covers the fields in one go, but it holds only while NoteCell has no padding
// bytes.
bool same_cell(const NoteCell& a, const NoteCell& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the loader makes of a description's sample: 16-bit frames, plus the guard frame.
std::vector<int16_t> expected_frames(const Sample& s) {
    // The eight extra zeros are compared as well, so the loader has to provide that many frames
    // past the end and leave them zero, apart from a guard frame.
    std::vector<int16_t> frames(s.frames.size() + 8, 0);
    for (size_t k = 0; k < s.frames.size(); ++k)
        frames[k] = static_cast<int16_t>(s.bits == 16 ? s.frames[k] : s.frames[k] * 256);
    // The guard is the frame that playback meets after the last one of the loop: the first again
    // in a forward loop, the last again where a ping-pong loop turns. It can fall inside the
    // sample: a ping-pong loop of start 1 and length 3 over 9, -9, 9, -9, 0 replaces frame 4, the
    // 0, with -9 * 256.
    const size_t end = s.loop_start + s.loop_length;
    if (s.loop == Loop::forward) frames[end] = frames[s.loop_start];
    if (s.loop == Loop::ping_pong) frames[end] = frames[end - 1];
    return frames;
}

// Compares a writer's sample with the loaded record. The sample must have frames, since an empty
// one has no data pointer. A failed ASSERT leaves just this helper, and the calling test goes on.
void expect_sample(const Sample& want, const ::Sample* got, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(got, &empty_sample);
    EXPECT_EQ(got->length, want.frames.size());
    EXPECT_EQ(got->bits, 16);
    const uint8_t mode = want.loop == Loop::none ? 1 : want.loop == Loop::forward ? 2 : 4;
    EXPECT_EQ(got->loop_mode, mode);
    // An unlooped sample is stored as start 0 and the full length, whatever the description says,
    // so the loop fields cannot be compared directly.
    EXPECT_EQ(got->loop_start, want.loop == Loop::none ? 0u : want.loop_start);
    EXPECT_EQ(got->loop_length, want.loop == Loop::none ? want.frames.size() : want.loop_length);
    EXPECT_EQ(got->volume, want.volume);
    EXPECT_EQ(got->finetune, want.finetune);
    EXPECT_EQ(got->pan, want.pan);
    EXPECT_EQ(got->relative_note, want.relative_note);
    ASSERT_NE(got->data, nullptr);
    const auto frames = expected_frames(want);
    EXPECT_EQ(std::vector<int16_t>(got->data, got->data + frames.size()), frames);
}

// Gives most fields a value of their own, so that two mixed-up fields show. The patterns use the
// writer's different packings, which must load to the same kind of cells. The samples cover both
// widths and the three loop modes.
Song round_trip_song() {
    Song song;
    song.channel_count = 3;
    song.flags = 1;
    song.speed = 5;
    song.bpm = 150;
    song.restart_position = 2;
    song.orders = {1, 0, 1, 2};
    auto& p0 = song.add_pattern(4);
    p0.at(0, 0) = {49, 1, 0x40, 0x0C, 0x20};  // full cell, written plain
    p0.at(0, 2) = {255, 0, 0, 0, 0};          // key off
    p0.at(3, 1) = {0, 2, 0, 0x0F, 0x03};
    auto& p1 = song.add_pattern(2);
    p1.packing = xmwriter::Packing::full;
    // Values at the edge: 96 is the last ordinary note, as 97 in a file means key off, and 128 is
    // the highest instrument number the loader keeps.
    p1.at(1, 2) = {96, 128, 0x10, 0x01, 0xFF};
    auto& p2 = song.add_pattern(1);
    p2.packing = xmwriter::Packing::flags_only;
    p2.at(0, 1) = {1, 1, 1, 1, 1};

    auto& a = song.add_instrument("eight");
    a.fadeout = 0x0123;
    a.vibrato_type = 2;
    a.vibrato_sweep = 10;
    a.vibrato_depth = 15;
    a.vibrato_rate = 20;
    a.volume_envelope.points = {{0, 0}, {4, 64}, {10, 40}, {30, 0}};
    a.volume_envelope.sustain = 1;
    a.volume_envelope.loop_start = 1;
    a.volume_envelope.loop_end = 2;
    a.volume_envelope.flags = 7;
    a.panning_envelope.points = {{0, 32}, {8, 0}, {16, 64}};
    a.panning_envelope.sustain = 2;
    a.panning_envelope.flags = 3;
    // Splits the notes into 0 to 39, 40 to 79 and 80 to 95, so the map names all three samples.
    for (int n = 0; n < 96; ++n) a.sample_map[n] = static_cast<uint8_t>(n / 40);
    // The step from 127 to -128 does not fit in a signed byte. As a delta it wraps to 1, and
    // decoding must wrap the same way.
    auto s0 = Sample::from_frames8({0, 10, -20, 127, -128, 5});
    s0.volume = 50;
    s0.finetune = -70;
    s0.pan = 10;
    s0.relative_note = 12;
    a.samples.push_back(s0);
    a.samples.push_back(Sample::from_frames8({1, 2, 3, 4, 5, 6, 7}).with_loop(Loop::forward, 2, 4));
    a.samples.push_back(Sample::from_frames8({9, -9, 9, -9, 0}).with_loop(Loop::ping_pong, 1, 3));

    // An instrument without samples stands between two full ones, so a wrong step over its shorter
    // contents would spoil the third.
    song.add_instrument("silent");

    auto& b = song.add_instrument("sixteen");
    // The loader doubles the fadeout, and 0x7FFF is the largest value that still fits in 16 bits
    // afterwards, as 0xFFFE.
    b.fadeout = 0x7FFF;
    b.volume_envelope.points = {{0, 64}, {20, 0}};
    b.volume_envelope.flags = 1;
    b.sample_map.fill(2);
    b.sample_map[0] = 0;
    auto t0 = Sample::from_frames16({-32768, 32767, 0, 1000, -1000});
    t0.finetune = 127;
    t0.relative_note = -24;
    t0.pan = 255;
    t0.volume = 0;
    b.samples.push_back(t0);
    b.samples.push_back(
        Sample::from_frames16({100, 200, 300, 400, 500, 600}).with_loop(Loop::forward, 0, 6));
    // This loop ends at 3 + 4 = 7, the end of the sample, so the guard goes into the first frame
    // past it instead of over a real one.
    b.samples.push_back(
        Sample::from_frames16({-5, 5, -50, 50, 500, -500, 7}).with_loop(Loop::ping_pong, 3, 4));
    return song;
}

TEST(XmLoader, RoundTripReproducesEveryField) {
    const Song song = round_trip_song();
    const SongPtr m = load(song);
    ASSERT_TRUE(m);

    EXPECT_EQ(m->song_length, 4);
    EXPECT_EQ(m->restart_position, 2);
    EXPECT_EQ(m->channel_count, 3);
    EXPECT_EQ(m->pattern_count, 3);
    EXPECT_EQ(m->pattern_slots, 3);
    EXPECT_EQ(m->instrument_count, 3);
    EXPECT_EQ(m->flags, 1);
    EXPECT_EQ(m->default_speed, 5);
    EXPECT_EQ(m->default_bpm, 150);
    // One entry more than the song has is compared, to see that the table is zero after its end.
    EXPECT_EQ(std::vector<uint8_t>(m->order_table, m->order_table + 5),
              (std::vector<uint8_t>{1, 0, 1, 2, 0}));
    EXPECT_EQ(m->initial_global_volume, 64);
    // The loader also sets what the file does not hold: the starting global volume and the tick
    // function. With no callback passed, the sample loader stays null.
    EXPECT_EQ(m->tick_callback, yolka::module_tick);
    EXPECT_EQ(m->sample_loader, nullptr);

    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const auto& want = song.patterns[p];
        ASSERT_EQ(m->patterns[p].row_count, want.rows);
        for (size_t i = 0; i < want.cells.size(); ++i) {
            Cell c = want.cells[i];
            EXPECT_TRUE(same_cell(m->patterns[p].cells[i], c)) << "cell " << i;
        }
    }

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& want = song.instruments[i];
        const Instrument& got = m->instruments[i];
        ASSERT_EQ(got.sample_count, static_cast<int>(want.samples.size()));
        for (size_t j = 0; j < want.samples.size(); ++j)
            expect_sample(want.samples[j], got.samples[j], "sample");
        // Unused slots point at the shared empty sample and are not null, so a map entry that
        // names a missing sample still leads to a record.
        for (size_t j = want.samples.size(); j < 16; ++j) EXPECT_EQ(got.samples[j], &empty_sample);
        if (want.samples.empty()) continue;  // nothing else is read for an empty instrument
        EXPECT_EQ(std::vector<uint8_t>(got.sample_map, got.sample_map + 96),
                  std::vector<uint8_t>(want.sample_map.begin(), want.sample_map.end()));
        const auto check_envelope = [](const xmwriter::Envelope& e, const EnvelopePoint* points,
                                       uint8_t count, uint8_t sustain, uint8_t ls, uint8_t le,
                                       uint8_t flags) {
            EXPECT_EQ(count, e.points.size());
            // Goes past the points in use, because the rest of the array must be zero and not hold
            // leftovers from the file.
            for (size_t k = 0; k < 20; ++k) {
                const EnvelopePoint w = k < e.points.size() ? e.points[k] : EnvelopePoint{};
                EXPECT_EQ(points[k].tick, w.tick) << k;
                EXPECT_EQ(points[k].value, w.value) << k;
            }
            EXPECT_EQ(sustain, e.sustain);
            EXPECT_EQ(ls, e.loop_start);
            EXPECT_EQ(le, e.loop_end);
            // An envelope of fewer than two points has nothing to move between, so its flags are
            // cleared on loading. This applies to the panning envelope of the third instrument,
            // which has no points.
            EXPECT_EQ(flags, e.points.size() < 2 ? 0 : e.flags);
        };
        check_envelope(want.volume_envelope, got.volume_envelope, got.volume_point_count,
                       got.volume_sustain, got.volume_loop_start, got.volume_loop_end,
                       got.volume_flags);
        check_envelope(want.panning_envelope, got.panning_envelope, got.panning_point_count,
                       got.panning_sustain, got.panning_loop_start, got.panning_loop_end,
                       got.panning_flags);
        EXPECT_EQ(got.vibrato_type, want.vibrato_type);
        EXPECT_EQ(got.vibrato_sweep, want.vibrato_sweep);
        EXPECT_EQ(got.vibrato_depth, want.vibrato_depth);
        EXPECT_EQ(got.vibrato_rate, want.vibrato_rate);
        EXPECT_EQ(got.fadeout, static_cast<uint16_t>(want.fadeout * 2));
    }
}

// One pattern of one channel and one row whose cell bytes are given raw.
struct CellCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // The cell in the loader's terms, after key off has become 255 and instrument numbers that are
    // too high have become 0.
    NoteCell want;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class XmLoaderCells : public ::testing::TestWithParam<CellCase> {};

// The raw bytes take the place of the writer's packing, so a case can hold forms the writer would
// not choose. Row 1 is a sentinel: if row 0 took a byte too many or too few, the 0x82 and 9 would
// decode to something other than instrument 9 alone.
TEST_P(XmLoaderCells, DecodesCell) {
    Song song;
    song.channel_count = 1;
    song.orders = {0};
    auto& p = song.add_pattern(2);
    std::vector<uint8_t> bytes = GetParam().bytes;
    bytes.push_back(0x82);  // row 1: instrument 9 proves the cell consumed exactly its bytes
    bytes.push_back(9);
    p.raw_data = bytes;
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    EXPECT_TRUE(same_cell(m->patterns[0].cells[0], GetParam().want));
    EXPECT_TRUE(same_cell(m->patterns[0].cells[1], NoteCell{0, 9, 0, 0, 0}));
}

// A first byte with the top bit set is a flag byte, whose low five bits tell which of note,
// instrument, volume, effect and parameter follow. 0x9C is 0x80 + 0x1C, so the last three follow
// and the first two are 0. Without the top bit, the byte is the note of a plain five-byte cell. An
// instrument above 128 is stored as 0, but its byte is still consumed.
INSTANTIATE_TEST_SUITE_P(
    Packing, XmLoaderCells,
    ::testing::Values(
        CellCase{"flag_byte_alone_is_empty", {0x80}, {0, 0, 0, 0, 0}},
        CellCase{"key_off_and_instrument", {0x83, 0x61, 0x05}, {255, 5, 0, 0, 0}},
        CellCase{"plain_cell", {0x31, 0x01, 0x10, 0x0F, 0x06}, {49, 1, 16, 15, 6}},
        CellCase{"plain_key_off", {0x61, 0, 0, 0, 0}, {255, 0, 0, 0, 0}},
        CellCase{"instrument_0x81_dropped", {0x82, 0x81}, {0, 0, 0, 0, 0}},
        CellCase{"instrument_0x80_kept", {0x82, 0x80}, {0, 128, 0, 0, 0}},
        CellCase{"plain_instrument_0xFF_dropped", {0x10, 0xFF, 1, 2, 3}, {16, 0, 1, 2, 3}},
        CellCase{"odd_note_kept", {0x81, 0x70}, {0x70, 0, 0, 0, 0}},
        CellCase{"volume_effect_param", {0x9C, 0x50, 0x0A, 0x0F}, {0, 0, 0x50, 0x0A, 0x0F}},
        CellCase{"all_flags", {0x9F, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pattern count follows the orders within the song: the highest is 7, which makes 8. The slots
// are the larger of that count and the five patterns in the file, so that neither an order nor a
// stored pattern lacks a record.
TEST(XmLoader, OrderTableSizesThePatternSlots) {
    Song song;
    song.channel_count = 2;
    song.orders = {0, 7, 2, 50};
    song.song_length = 3;  // the 50 lies past the song
    for (int i = 0; i < 5; ++i) song.add_pattern(8);
    song.patterns[4].at(7, 1) = {2, 0, 0, 0, 0};
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pattern_count, 8);
    EXPECT_EQ(m->pattern_slots, 8);
    EXPECT_EQ(m->patterns[4].row_count, 8);
    EXPECT_EQ(m->patterns[4].cells[15].note, 2);
    // Patterns 5 to 7 are named or implied by the orders but are not in the file. They get 64
    // empty rows, which at two channels make 128 cells.
    for (int i = 5; i < 8; ++i) {
        ASSERT_EQ(m->patterns[i].row_count, 64);
        ASSERT_NE(m->patterns[i].cells, nullptr);
        for (int c = 0; c < 128; ++c) EXPECT_TRUE(same_cell(m->patterns[i].cells[c], NoteCell{}));
    }

    // Order 0 alone gives a count of 1, while the five patterns in the file still get their slots.
    song.song_length = 1;  // more patterns in the file than the orders name
    const SongPtr n = load(song);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->pattern_count, 1);
    EXPECT_EQ(n->pattern_slots, 5);
}

TEST(XmLoader, PatternWithoutDataIsEmptyAndTheNextFollowsDirectly) {
    Song song;
    song.channel_count = 2;
    song.orders = {0, 1};
    auto& a = song.add_pattern(3);
    a.at(1, 1) = {5, 0, 0, 0, 0};
    // The header keeps its three rows but no cell data follows. The note 5 set above therefore
    // must not turn up, and the next header starts right after this one.
    a.omit_data = true;
    auto& b = song.add_pattern(2);
    b.at(1, 1) = {6, 0, 0, 0, 0};
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->patterns[0].row_count, 3);
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(same_cell(m->patterns[0].cells[c], NoteCell{}));
    EXPECT_EQ(m->patterns[1].cells[3].note, 6);
}

TEST(XmLoader, EightBitDeltaBytes) {
    Song song;
    auto& ins = song.add_instrument();
    Sample s = Sample::from_frames8({});
    s.length_bytes = 3;
    // The bytes are differences: 1, then +1, then -2 give 1, 2, 0, and widening to 16 bits gives
    // 256, 512, 0.
    s.raw_data = std::vector<uint8_t>{0x01, 0x01, 0xFE};
    ins.samples.push_back(s);
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    const ::Sample& got = *m->instruments[0].samples[0];
    ASSERT_EQ(got.length, 3u);
    EXPECT_EQ(got.data[0], 256);
    EXPECT_EQ(got.data[1], 512);
    EXPECT_EQ(got.data[2], 0);
    EXPECT_EQ(got.data[3], 0);  // no loop: nothing written after the end
}

TEST(XmLoader, SixteenBitLoopInBytesAndGuardFrames) {
    Song song;
    auto& ins = song.add_instrument();
    Sample fwd = Sample::from_frames16({10, 20, 30, 40, 50});
    // Sets a 16-bit forward loop in the raw header fields. Start and length are in bytes there, so
    // 4 and 4 mean frame 2 and two frames. The guard then goes to frame 4 and replaces the 50 with
    // the 30 of frame 2.
    fwd.type = 0x11;
    fwd.loop_start_bytes = 4;
    fwd.loop_length_bytes = 4;
    ins.samples.push_back(fwd);
    ins.samples.push_back(
        Sample::from_frames8({1, 2, 3, 4, 5, 6}).with_loop(Loop::ping_pong, 2, 3));
    Sample odd = Sample::from_frames8({1, 2, 3});
    odd.type = 1;  // forward loop of length 0: no loop at all
    // A start without a length must not survive. The record ends up like that of a plain sample,
    // with start 0 and all three frames.
    odd.loop_start = 2;
    ins.samples.push_back(odd);
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    const ::Sample& a = *m->instruments[0].samples[0];
    EXPECT_EQ(a.length, 5u);
    EXPECT_EQ(a.loop_start, 2u);
    EXPECT_EQ(a.loop_length, 2u);
    EXPECT_EQ(a.loop_mode, 2);
    EXPECT_EQ(a.data[4], a.data[2]);
    const ::Sample& b = *m->instruments[0].samples[1];
    EXPECT_EQ(b.loop_mode, 4);
    EXPECT_EQ(b.data[5], b.data[4]);
    EXPECT_EQ(b.data[5], 5 * 256);
    const ::Sample& c = *m->instruments[0].samples[2];
    EXPECT_EQ(c.loop_mode, 1);
    EXPECT_EQ(c.loop_start, 0u);
    EXPECT_EQ(c.loop_length, 3u);
}

TEST(XmLoader, InstrumentDetails) {
    Song song;
    auto& empty = song.add_instrument();
    // The header of an instrument without samples ends, as far as its content goes, at byte 29.
    // The rest of the 40 bytes has to be stepped over to reach the next instrument.
    empty.header_size = 40;  // bytes 29..39 are junk that must not be read
    auto& three = song.add_instrument();
    // Doubled, this is 0x10002, and the 16-bit field keeps 0x0002.
    three.fadeout = 0x8001;
    // A single point with flags set shows the flags being cleared, while the two panning points
    // below are just enough to keep theirs.
    three.volume_envelope.points = {{0, 64}};
    three.volume_envelope.flags = 7;
    three.panning_envelope.points = {{0, 64}, {5, 0}};
    three.panning_envelope.flags = 1;
    for (int i = 0; i < 3; ++i) three.samples.push_back(Sample::from_frames8({1}));
    Layout layout;
    auto bytes = xmwriter::write_xm(song, &layout);
    // The junk is put in after writing. If it were read, the sample map or the fadeout of the
    // empty instrument would no longer be 0.
    for (size_t k = 29; k < 40; ++k) bytes[layout.instrument_headers[0] + k] = 0xEE;
    const SongPtr m = load(bytes);
    ASSERT_TRUE(m);
    const Instrument& e = m->instruments[0];
    EXPECT_EQ(e.sample_count, 0);
    for (::Sample* s : e.samples) EXPECT_EQ(s, &empty_sample);
    EXPECT_EQ(e.sample_map[0], 0);
    EXPECT_EQ(e.fadeout, 0);
    const Instrument& t = m->instruments[1];
    EXPECT_EQ(t.sample_count, 3);
    EXPECT_EQ(t.fadeout, 0x0002);
    EXPECT_EQ(t.volume_point_count, 1);
    EXPECT_EQ(t.volume_flags, 0);
    EXPECT_EQ(t.panning_flags, 1);
    for (int j = 3; j < 16; ++j) EXPECT_EQ(t.samples[j], &empty_sample);
    // Samples with equal contents still need records of their own, not one shared between slots.
    EXPECT_NE(t.samples[0], t.samples[1]);
    EXPECT_NE(t.samples[1], t.samples[2]);
}

// The sample-loading callback: it is handed each sample in turn, its bytes are widened but not
// delta-decoded, and the file's own sample bytes are skipped.
struct CallbackLog {
    // An entry holds the byte count, bits, instrument and sample of one call. The log is global
    // because the callback is a plain function with no argument to carry state, so a test has to
    // clear it before loading.
    std::vector<std::vector<int>> calls;
} callback_log;

void fill_callback(void* buffer, uint32_t byte_count, int32_t bits, int32_t instrument,
                   int32_t sample) {
    callback_log.calls.push_back({static_cast<int>(byte_count), bits, instrument, sample});
    auto* b = static_cast<uint8_t*>(buffer);
    // Rising bytes tell the two treatments apart: left as they are they give 1, 2, 3, while
    // delta-decoding would turn them into 1, 3, 6.
    for (uint32_t k = 0; k < byte_count; ++k) b[k] = static_cast<uint8_t>(k + 1);
}

TEST(XmLoader, SampleLoaderReplacesTheFilesData) {
    Song song;
    song.add_instrument();
    auto& ins = song.add_instrument();
    ins.samples.push_back(Sample::from_frames8({50, 50, 50, 50}).with_loop(Loop::forward, 1, 2));
    ins.samples.push_back(Sample::from_frames8({}));  // length 0: not asked for
    ins.samples.push_back(Sample::from_frames16({7, 7}).with_loop(Loop::ping_pong, 0, 2));
    auto& after = song.add_instrument();
    after.samples.push_back(Sample::from_frames8({3}));
    callback_log.calls.clear();
    const SongPtr m = load(song, fill_callback);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->sample_loader, fill_callback);
    // Sizes are in bytes and the bits are those of the file, so the two 16-bit frames arrive as 4
    // and 16. Indices count from zero, and the empty sample 1 leaves a gap in the calls without
    // shifting the index of sample 2.
    EXPECT_EQ(callback_log.calls,
              (std::vector<std::vector<int>>{{4, 8, 1, 0}, {4, 16, 1, 2}, {1, 8, 2, 0}}));
    const ::Sample& a = *m->instruments[1].samples[0];
    EXPECT_EQ(std::vector<int16_t>(a.data, a.data + 5),
              (std::vector<int16_t>{256, 512, 768, 512, 0}));  // guard at 3 = frame 1
    const ::Sample& c = *m->instruments[1].samples[2];
    // The filled bytes are taken as little-endian pairs, so 1 and 2 become 0x0201. The guard after
    // the ping-pong loop repeats frame 1, which shows that guards are written after the callback
    // has filled the buffer.
    EXPECT_EQ(c.data[0], 0x0201);
    EXPECT_EQ(c.data[1], 0x0403);
    EXPECT_EQ(c.data[2], 0x0403);
    // The third instrument was found after the skipped bytes.
    EXPECT_EQ(m->instruments[2].samples[0]->data[0], 256);
}

// Other trackers write instruments of more than 16 samples; the 16 slots take those the map
// reaches, in their order, and later data is still found where the stored lengths put it.
TEST(XmLoader, MoreThanSixteenSamplesKeepThoseTheMapReaches) {
    {
        const Song song = xm_loader_songs::many_samples();
        const SongPtr m = load(song);
        ASSERT_TRUE(m);
        const Instrument& ins = m->instruments[0];
        ASSERT_EQ(ins.sample_count, 2);
        for (int n = 0; n < 96; ++n) EXPECT_EQ(ins.sample_map[n], n < 12 ? 0 : 1) << n;
        expect_sample(song.instruments[0].samples[2], ins.samples[0], "slot 2");
        expect_sample(song.instruments[0].samples[17], ins.samples[1], "slot 17");
        expect_sample(song.instruments[1].samples[0], m->instruments[1].samples[0], "after");
    }
    {
        // 20 samples, the map reaching 18 of them (and 3 slots past the last): the first 16
        // reached are kept, and the notes of the others play nothing.
        Song song;
        auto& ins = song.add_instrument();
        for (int j = 0; j < 20; ++j) ins.samples.push_back(Sample::from_frames8({int16_t(j + 1)}));
        for (int n = 0; n < 96; ++n) ins.sample_map[n] = static_cast<uint8_t>(2 + n % 21);
        song.add_instrument().samples.push_back(Sample::from_frames8({-5, 5}));
        const SongPtr m = load(song);
        ASSERT_TRUE(m);
        const Instrument& got = m->instruments[0];
        ASSERT_EQ(got.sample_count, 16);
        for (int j = 0; j < 16; ++j) EXPECT_EQ(got.samples[j]->data[0], (j + 3) * 256) << j;
        for (int n = 0; n < 96; ++n) {
            const int slot = 2 + n % 21;
            EXPECT_EQ(got.sample_map[n], slot < 18 ? slot - 2 : 255) << n;
        }
        EXPECT_EQ(m->instruments[1].samples[0]->data[0], -5 * 256);
        EXPECT_EQ(m->instruments[1].samples[0]->data[1], 5 * 256);
    }
}

TEST(XmLoader, AdpcmSamplesDecodeTheirNibbles) {
    const xm_loader_songs::Adpcm a = xm_loader_songs::adpcm_wave();
    ASSERT_EQ(a.frames.size() % 2, 1u);
    const Song song = xm_loader_songs::adpcm_song();
    Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(song, &layout);
    xm_loader_songs::mark_adpcm(bytes, layout, 0, 0);
    EXPECT_EQ(bytes, xm_loader_songs::adpcm_file());
    {
        const SongPtr m = load(bytes);
        ASSERT_TRUE(m);
        // The packed sample loads as its plain twin of the right instrument (but for the pan),
        // and that one is found after the packed data's 16 + 32 bytes.
        Sample twin = song.instruments[1].samples[0];
        expect_sample(twin, m->instruments[1].samples[0], "plain");
        twin.pan = 0;
        expect_sample(twin, m->instruments[0].samples[0], "packed");
    }
    {
        // Cut in the middle of the nibbles: the frames whose nibbles are there, two a byte.
        bytes.resize(layout.sample_data[0][0] + 16 + 10);
        const SongPtr m = load(bytes);
        ASSERT_TRUE(m);
        const ::Sample& s = *m->instruments[0].samples[0];
        ASSERT_EQ(s.length, 20u);
        for (size_t k = 0; k < 20; ++k) EXPECT_EQ(s.data[k], a.frames[k] * 256) << k;
        EXPECT_EQ(s.loop_mode, 2);
        EXPECT_EQ(s.loop_start + s.loop_length, 20u);
    }
    {
        // Only 16-bit samples of the mark stay plain: ModPlug packed 8-bit ones alone. The marked
        // one plays on the left, its plain twin on the right.
        Sample right = Sample::from_frames16({300, -9000, 7, 12000, -3000, 20000, -20000, 5});
        right.with_loop(Loop::forward, 0, 8);
        Song wide = xm_loader_songs::two_sided(right);
        Sample left = wide.instruments[1].samples[0];
        left.pan = 0;
        wide.instruments[0].samples.push_back(left);
        Layout layout;
        std::vector<uint8_t> b = xmwriter::write_xm(wide, &layout);
        xm_loader_songs::mark_adpcm(b, layout, 0, 0);
        const SongPtr m = load(b);
        ASSERT_TRUE(m);
        expect_sample(left, m->instruments[0].samples[0], "16-bit");
        expect_sample(wide.instruments[1].samples[0], m->instruments[1].samples[0], "after it");
    }
}

// The cells of a pattern start where its header's stored length says, even among the header's own
// fields when it is shorter than they are; a length reaching past the end of the file is not
// believed and the cells follow the fields.
TEST(XmLoader, PatternHeaderLengthIsHonoured) {
    const SongPtr plain = load(xm_loader_songs::layout_song());
    ASSERT_TRUE(plain);
    const auto expect_plain = [&](const SongPtr& m, const char* what) {
        ASSERT_TRUE(m) << what;
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(m->patterns[p].row_count, 32) << what;
            for (int k = 0; k < 32 * 2; ++k)
                EXPECT_TRUE(same_cell(m->patterns[p].cells[k], plain->patterns[p].cells[k]))
                    << what << " pattern " << p << " cell " << k;
        }
        expect_sample(xm_loader_songs::layout_song().instruments[1].samples[0],
                      m->instruments[1].samples[0], what);
    };
    for (const uint32_t extra : {1u, 4u, 100u})
        expect_plain(load(xm_loader_songs::longer_pattern_headers(extra)), "longer header");

    Layout layout;
    const std::vector<uint8_t> written =
        xmwriter::write_xm(xm_loader_songs::layout_song(), &layout);
    const size_t at = layout.pattern_headers[0];
    const size_t packed = written[at + 7] | written[at + 8] << 8;
    for (const uint32_t length : {0u, 5u, 8u}) {
        // The pattern holds what the bytes from `length` on unpack to, as a pattern whose packed
        // data were those bytes would.
        std::vector<uint8_t> bytes = written;
        xmwriter::put_u32(bytes, at, length);
        xmwriter::Song twin = xm_loader_songs::layout_song();
        twin.patterns[0].raw_data =
            std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at + length),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + length + packed));
        const SongPtr m = load(bytes);
        const SongPtr t = load(twin);
        ASSERT_TRUE(m && t) << length;
        ASSERT_EQ(m->patterns[0].row_count, 32) << length;
        for (int k = 0; k < 32 * 2; ++k)
            EXPECT_TRUE(same_cell(m->patterns[0].cells[k], t->patterns[0].cells[k]))
                << length << " cell " << k;
    }
    for (const uint32_t past : {1u, 0xFFFFFFFFu - static_cast<uint32_t>(written.size())}) {
        std::vector<uint8_t> bytes = written;
        xmwriter::put_u32(bytes, at, static_cast<uint32_t>(written.size() - at) + past);
        expect_plain(load(bytes), "past the end");
    }
    {
        // Just up to the end: believed, and nothing is left for the cells or what follows.
        std::vector<uint8_t> bytes = written;
        xmwriter::put_u32(bytes, at, static_cast<uint32_t>(written.size() - at));
        const SongPtr m = load(bytes);
        ASSERT_TRUE(m);
        for (int k = 0; k < 32 * 2; ++k)
            EXPECT_TRUE(same_cell(m->patterns[0].cells[k], NoteCell{})) << k;
        EXPECT_EQ(m->instruments[1].sample_count, 0);
    }
}

// A pattern's packed size bounds its cells and places what follows: bytes it covers after the
// cells are passed over, cells past it are not read, and a pattern of 0 rows reads 64 rows' cells.
TEST(XmLoader, PackedSizePlacesTheNextPattern) {
    const SongPtr plain = load(xm_loader_songs::layout_song());
    ASSERT_TRUE(plain);
    for (const uint32_t extra : {1u, 3u, 200u}) {
        const SongPtr m = load(xm_loader_songs::padded_pattern_data(extra));
        ASSERT_TRUE(m) << extra;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 32 * 2; ++k)
                EXPECT_TRUE(same_cell(m->patterns[p].cells[k], plain->patterns[p].cells[k]))
                    << extra << " pattern " << p << " cell " << k;
        expect_sample(xm_loader_songs::layout_song().instruments[1].samples[0],
                      m->instruments[1].samples[0], "after the patterns");
    }
    Song song;
    song.channel_count = 1;
    song.orders = {0, 1};
    song.add_pattern(0).raw_data = std::vector<uint8_t>{0x80, 0x83, 61, 1};
    auto& cut = song.add_pattern(4);
    cut.raw_data = std::vector<uint8_t>{0x83, 49, 1, 0x81, 50, 0x81, 51};
    cut.packed_size = 5;  // the third row's cell lies past it
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->patterns[0].row_count, 64);
    EXPECT_TRUE(same_cell(m->patterns[0].cells[1], NoteCell{61, 1, 0, 0, 0}));
    EXPECT_TRUE(same_cell(m->patterns[1].cells[0], NoteCell{49, 1, 0, 0, 0}));
    EXPECT_TRUE(same_cell(m->patterns[1].cells[1], NoteCell{50, 0, 0, 0, 0}));
    EXPECT_TRUE(same_cell(m->patterns[1].cells[2], NoteCell{}));
}

// Other players take every sample header as 40 bytes whatever the instrument's field says, and
// so does the loader: the field's value moves nothing.
TEST(XmLoader, SampleHeaderSizeFieldMovesNothing) {
    const Song song = xm_loader_songs::layout_song();
    for (const uint32_t size : {0u, 26u, 48u, 200u}) {
        Layout layout;
        std::vector<uint8_t> bytes = xmwriter::write_xm(song, &layout);
        for (const size_t at : layout.instrument_headers) xmwriter::put_u32(bytes, at + 29, size);
        const SongPtr m = load(bytes);
        ASSERT_TRUE(m) << size;
        expect_sample(song.instruments[0].samples[0], m->instruments[0].samples[0], "left");
        expect_sample(song.instruments[1].samples[0], m->instruments[1].samples[0], "right");
    }
}

// Versions 1.02 and 1.03 put the instruments' headers before the patterns and all sample data
// after them; 1.02 stores a pattern's rows, less one, in one byte. Read as 1.04, both are noise.
TEST(XmLoader, OlderVersionsLoadAsTheSameSong) {
    const Song song = xm_loader_songs::layout_song();
    const SongPtr plain = load(song);
    ASSERT_TRUE(plain);
    for (const uint16_t version : {0x0102, 0x0103}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = xm_loader_songs::old_version(version);
        const SongPtr m = load(bytes);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->pattern_count, 2);
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(m->patterns[p].row_count, 32);
            for (int k = 0; k < 32 * 2; ++k)
                EXPECT_TRUE(same_cell(m->patterns[p].cells[k], plain->patterns[p].cells[k])) << k;
        }
        expect_sample(song.instruments[0].samples[0], m->instruments[0].samples[0], "left");
        expect_sample(song.instruments[1].samples[0], m->instruments[1].samples[0], "right");
        EXPECT_EQ(m->instruments[1].volume_envelope[0].tick, 0);
        // The same bytes, called 1.04, are not this song.
        std::vector<uint8_t> renamed = bytes;
        xmwriter::put_u16(renamed, 58, 0x0104);
        const SongPtr wrong = load(renamed);
        EXPECT_FALSE(wrong && wrong->instruments != nullptr &&
                     wrong->instruments[1].sample_count == 1 &&
                     wrong->instruments[1].samples[0]->length == 32);
    }
}

// Rendered, through the library and the greeting's layer: each odd form plays on the left what
// its plain twin plays on the right (the same frames, so the two sides are equal), and each
// layout plays exactly as the plain song. Both other players read all of these alike.
TEST(XmLoader, OddFormsPlayAsTheirPlainForms) {
    const size_t frames = 44100 * 4;
    const auto renders = [&](const std::vector<uint8_t>& bytes) {
        std::vector<std::vector<int16_t>> out;
        library_songs::Player p = library_songs::load(bytes);
        if (p == nullptr) return out;
        // FastTracker 2's pan law leaves a little of a hard-panned side on the other: the
        // greeting's rules keep the two sides apart, so that they can be compared.
        EXPECT_EQ(yolka_set_replay_rules(p.get(), YOLKA_RULES_GREETING), YOLKA_OK);
        out.push_back(library_songs::render(p.get(), frames));
        const SongPtr m = load(bytes);
        if (!m) return out;
        out.push_back(yolka::render_song(*m, frames));
        return out;
    };
    const std::pair<const char*, std::vector<uint8_t>> two_sided[] = {
        {"more than 16 samples", xmwriter::write_xm(xm_loader_songs::many_samples())},
        {"ADPCM", xm_loader_songs::adpcm_file()},
    };
    for (const auto& [name, bytes] : two_sided) {
        const auto got = renders(bytes);
        ASSERT_EQ(got.size(), 2u) << name;
        for (const std::vector<int16_t>& out : got) {
            ASSERT_GT(out.size(), 44100u * 3 * 2) << name;
            double energy = 0;
            size_t differ = 0;
            for (size_t i = 0; i + 1 < out.size(); i += 2) {
                energy += static_cast<double>(out[i + 1]) * out[i + 1];
                differ += out[i] != out[i + 1];
            }
            EXPECT_EQ(differ, 0u) << name;
            EXPECT_GT(energy / (out.size() / 2.0), 1000.0 * 1000.0) << name;
        }
    }
    const auto plain = renders(xmwriter::write_xm(xm_loader_songs::layout_song()));
    ASSERT_EQ(plain.size(), 2u);
    Layout layout;
    std::vector<uint8_t> odd_field = xmwriter::write_xm(xm_loader_songs::layout_song(), &layout);
    for (const size_t at : layout.instrument_headers) xmwriter::put_u32(odd_field, at + 29, 48);
    const std::pair<const char*, std::vector<uint8_t>> layouts[] = {
        {"pattern headers of 13 bytes", xm_loader_songs::longer_pattern_headers(4)},
        {"pattern data padded inside its packed size", xm_loader_songs::padded_pattern_data(7)},
        {"sample header size field 48", odd_field},
        {"version 1.02", xm_loader_songs::old_version(0x0102)},
        {"version 1.03", xm_loader_songs::old_version(0x0103)},
    };
    for (const auto& [name, bytes] : layouts) {
        const auto got = renders(bytes);
        ASSERT_EQ(got.size(), 2u) << name;
        EXPECT_TRUE(got[0] == plain[0]) << name << " in the library";
        EXPECT_TRUE(got[1] == plain[1]) << name << " in the greeting's layer";
    }
}

// A keyboard map may name a slot past the instrument's samples. FastTracker 2's instrument has 16
// slots, those not stored empty: such a note stops the one playing and sounds nothing, and the
// next note of a stored slot plays again. Track 0 (left) has the map; track 1 (right) plays the
// same sample throughout. The plain equivalent: the middle note a stored slot's at volume 0.
TEST(XmLoader, KeyboardMapSlotWithoutASampleStopsTheNote) {
    const auto song_with = [](Cell middle) {
        Song song = xm_loader_songs::two_sided(xm_loader_songs::sine8(255));
        song.patterns.resize(1);
        song.orders = {0};
        auto& p = song.patterns[0];
        p.cells.assign(p.cells.size(), Cell{});
        for (int k = 0; k < 3; ++k) {
            p.at(k * 8, 0) = k == 1 ? middle : Cell{49, 1, 0, 0, 0};
            p.at(k * 8, 1) = {49, 2, 0, 0, 0};
        }
        auto& ins = song.instruments[0];
        for (int j = 0; j < 2; ++j) ins.samples.push_back(xm_loader_songs::sine8(0));
        ins.sample_map.fill(0);
        for (int n = 60; n < 72; ++n) ins.sample_map[n] = 5;  // two samples: slot 5 is empty
        return xmwriter::write_xm(song);
    };
    const std::vector<uint8_t> rule = song_with({61, 1, 0, 0, 0});
    const std::vector<uint8_t> plain = song_with({49, 1, 0x10, 0, 0});

    constexpr size_t tick = 882;  // 125 BPM
    constexpr size_t row = 3 * tick;
    // Per row of 24, the RMS of one side, leaving out each row's first tick (volume ramps).
    const auto rows_of = [&](const std::vector<int16_t>& out, int side) {
        std::vector<double> rms;
        for (size_t r = 0; r < 24; ++r) {
            double sum = 0;
            for (size_t i = r * row + tick; i < (r + 1) * row; ++i)
                sum += static_cast<double>(out.at(i * 2 + side)) * out.at(i * 2 + side);
            rms.push_back(std::sqrt(sum / (row - tick)));
        }
        return rms;
    };
    const auto renders = [&](const std::vector<uint8_t>& bytes) {
        std::vector<std::vector<int16_t>> out;
        for (const yolka_rules rules : {YOLKA_RULES_TRACKER, YOLKA_RULES_GREETING}) {
            library_songs::Player player = library_songs::load(bytes);
            EXPECT_NE(player, nullptr);
            if (player == nullptr) return out;
            EXPECT_EQ(yolka_set_replay_rules(player.get(), rules), YOLKA_OK);
            out.push_back(library_songs::render(player.get(), 24 * row));
        }
        const SongPtr m = load(bytes);
        EXPECT_TRUE(m);
        if (m) out.push_back(yolka::render_song(*m, 24 * row));
        return out;
    };
    const auto got = renders(rule);
    const auto want = renders(plain);
    const char* names[] = {"tracker rules", "greeting rules", "greeting's layer"};
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(want.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_GE(got[k].size(), 24 * row * 2) << names[k];
        ASSERT_GE(want[k].size(), 24 * row * 2) << names[k];
        for (const int side : {0, 1}) {
            const std::vector<double> g = rows_of(got[k], side);
            const std::vector<double> w = rows_of(want[k], side);
            for (size_t r = 0; r < 24; ++r)
                EXPECT_NEAR(g[r], w[r], 0.02 * w[0])
                    << names[k] << ", side " << side << ", row " << r;
        }
        const std::vector<double> left = rows_of(want[k], 0);
        EXPECT_LT(left[12], 0.1 * left[4]) << names[k] << ": the plain middle note sounds";
    }
}

TEST(XmLoader, VersionsBefore102AreRefused) {
    for (const uint16_t version : {0x0000, 0x0100, 0x0101}) {
        Song song = xm_loader_songs::layout_song();
        song.version = version;
        EXPECT_FALSE(load(song)) << version;
    }
    // 1.04 and anything later read as 1.04.
    for (const uint16_t version : {0x0104, 0x0105, 0x0200, 0xFFFF}) {
        Song song = xm_loader_songs::layout_song();
        song.version = version;
        const SongPtr m = load(song);
        ASSERT_TRUE(m) << version;
        EXPECT_EQ(m->instruments[1].samples[0]->length, 32u) << version;
    }
    // A file cut before the version field loads mended, as cuts elsewhere do.
    const std::vector<uint8_t> bytes = xmwriter::write_xm(xm_loader_songs::layout_song());
    EXPECT_TRUE(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50)));
}

TEST(XmLoader, OddSixteenBitLengthDoesNotShiftTheNextSample) {
    Song song;
    auto& ins = song.add_instrument();
    Sample odd = Sample::from_frames16({});
    // Five bytes give two frames, decoded from the steps 16 and 16 to 16 and 32. The fifth must be
    // passed over: if the next sample started at it, its byte pairs would be split in the wrong
    // place, and the following instrument would be misread too.
    odd.length_bytes = 5;  // two frames and one stray byte
    odd.raw_data = std::vector<uint8_t>{0x10, 0x00, 0x10, 0x00, 0x77};
    ins.samples.push_back(odd);
    ins.samples.push_back(Sample::from_frames16({1000, 2000, -3000}));
    auto& next = song.add_instrument();
    next.samples.push_back(Sample::from_frames8({-1, 1}));
    const SongPtr m = load(song);
    ASSERT_TRUE(m);
    const ::Sample& a = *m->instruments[0].samples[0];
    EXPECT_EQ(a.length, 2u);
    EXPECT_EQ(a.data[0], 16);
    EXPECT_EQ(a.data[1], 32);
    const ::Sample& b = *m->instruments[0].samples[1];
    EXPECT_EQ(std::vector<int16_t>(b.data, b.data + 3), (std::vector<int16_t>{1000, 2000, -3000}));
    EXPECT_EQ(m->instruments[1].samples[0]->data[1], 256);
}

TEST(XmLoader, WrongSignatureReadsNothingElse) {
    Song song;
    song.add_instrument().samples.push_back(Sample::from_frames8({1}));
    auto bytes = xmwriter::write_xm(song);
    // Changes the case of one letter in the signature, so the comparison has to be exact. The
    // bytes are passed as copies and can be cut down for the next load. These loads return null,
    // not a partly filled module.
    bytes[9] = 'm';
    EXPECT_FALSE(load(bytes));
    EXPECT_FALSE(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)));
    EXPECT_FALSE(load(std::vector<uint8_t>{}));
}

}  // namespace
