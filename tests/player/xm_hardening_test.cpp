// Values no playback could survive, and sizes no file can back, are clamped at load time: each case
// writes a song with one odd field and checks what the loader made of it, that the records keep
// every rule, and that the loader's allocation stayed within what the file can justify.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "song_bytes.h"
#include "song_invariants.h"
#include "songwriter/xm.h"
#include "xm_loader.h"
#include "xm_loader_songs.h"

namespace {

using xmwriter::Layout;
using xmwriter::Loop;
using xmwriter::Sample;
using xmwriter::Song;

// Builds the small, valid song that the cases start from; the test writes it, may alter it before
// or after writing, loads it and compares the result. The expected numbers further down rest on
// its values: two channels, patterns of 4 and 2 rows, and one 8-bit sample of 10 frames looping
// over 4 frames from frame 2. Note 50 in the second pattern sits at row 1, track 1, so it is
// cells[3] once loaded, and cases look there to see whether the loader found that pattern. A
// change here shifts those expectations.
Song base_song() {
    Song song;
    song.channel_count = 2;
    song.orders = {0, 1};
    auto& p = song.add_pattern(4);
    p.at(0, 0) = {49, 1, 0, 0, 0};
    auto& q = song.add_pattern(2);
    q.at(1, 1) = {50, 1, 0, 0, 0};
    auto& ins = song.add_instrument("a");
    ins.volume_envelope.points = {{0, 64}, {10, 32}, {20, 0}};
    ins.volume_envelope.flags = 7;
    ins.volume_envelope.sustain = 1;
    ins.volume_envelope.loop_end = 2;
    ins.samples.push_back(
        Sample::from_frames8({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).with_loop(Loop::forward, 2, 4));
    return song;
}

// One odd input and what must come of it. Either edit or patch may be nullptr and is then skipped,
// but check is called without a test for emptiness, so every case has to supply it.
struct Case {
    // Also becomes the suffix of the test's name, so it has to be unique among the cases and made
    // of letters, digits and underscores.
    const char* name;
    std::function<void(Song&)> edit;                                  // on the description
    // Runs after the writer, for values set straight into the bytes and for files cut short. The
    // Layout gives the offsets at which the writer put each header and each block of data.
    std::function<void(std::vector<uint8_t>&, const Layout&)> patch;  // on the written bytes
    std::function<void(const Module&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class XmHardening : public ::testing::TestWithParam<Case> {};

// The order is edit, write, patch, load, then the general rules and last the case's own check. The
// allocation bound and the invariants are therefore tested for every case, including those whose
// check looks at a single field.
TEST_P(XmHardening, ClampsAndStaysBounded) {
    const Case& c = GetParam();
    Song song = base_song();
    if (c.edit) c.edit(song);
    Layout layout;
    std::vector<uint8_t> bytes = xmwriter::write_xm(song, &layout);
    if (c.patch) c.patch(bytes, layout);
    // Taken after the patch, which may shorten or lengthen the file, and before the move below,
    // after which the vector's size can't be relied on. The allocation bound is computed from it.
    const size_t size = bytes.size();
    // The counter is a global shared by all cases, so it is set to zero right before the load to
    // measure that load alone.
    yolka::loader_allocated_bytes = 0;
    Module* m = song_bytes::load(std::move(bytes));
    ASSERT_NE(m, nullptr);
    EXPECT_LE(yolka::loader_allocated_bytes, song_invariants::allocation_bound(size));
    const auto broken = song_invariants::violations(*m);
    EXPECT_TRUE(broken.empty()) << song_invariants::describe(broken);
    c.check(*m);
    // Still reached when an ASSERT inside check fails, because that returns from the lambda only.
    module_free(m);
}

// The leading :: picks the loader's record; plain Sample here is the writer's description, through
// the using declaration above. Only valid when the module has a first instrument.
const ::Sample& first_sample(const Module& m) {
    return *m.instruments[0].samples[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmHardening,
    ::testing::Values(
        Case{"forty_channels_keep_the_first_32",
             [](Song& s) {
                 // The count is set before the new pattern is added, since the base patterns were
                 // laid out for two channels. Each stored row holds 40 cells, of which the loader
                 // keeps 32 but must still read the other 8: the note at row 1, track 0 is the
                 // 41st cell stored and lands at 1 * 32 + 0 = 32.
                 s.channel_count = 40;
                 s.patterns.clear();
                 auto& p = s.add_pattern(2);
                 p.at(0, 31) = {31, 0, 0, 0, 0};
                 p.at(0, 35) = {35, 0, 0, 0, 0};
                 p.at(1, 0) = {40, 0, 0, 0, 0};
                 s.orders = {0};
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(m.channel_count, 32);
                 EXPECT_EQ(m.patterns[0].cells[31].note, 31);
                 EXPECT_EQ(m.patterns[0].cells[32].note, 40);  // row 1 after the dropped cells
                 EXPECT_EQ(first_sample(m).length, 10u);       // instruments found after them
             }},
        Case{"huge_channel_count_in_a_small_file", nullptr,
             [](std::vector<uint8_t>& b, const Layout&) { xmwriter::put_u16(b, 68, 65535); },
             [](const Module& m) { EXPECT_EQ(m.channel_count, 32); }},
        Case{"song_length_above_256", [](Song& s) { s.song_length = 300; }, nullptr,
             [](const Module& m) { EXPECT_EQ(m.song_length, 256); }},
        Case{"song_length_0_plays_the_first_order",
             [](Song& s) {
                 s.song_length = 0;
                 s.orders = {1};
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(m.song_length, 1);
                 // The one order that plays names pattern 1, and the count is the highest pattern
                 // named plus one.
                 EXPECT_EQ(m.pattern_count, 2);
             }},
        Case{"restart_past_the_song", [](Song& s) { s.restart_position = 2; }, nullptr,
             [](const Module& m) { EXPECT_EQ(m.restart_position, 0); }},
        Case{"restart_inside_the_song_kept", [](Song& s) { s.restart_position = 1; }, nullptr,
             [](const Module& m) { EXPECT_EQ(m.restart_position, 1); }},
        Case{"envelope_counts_and_indices",
             [](Song& s) {
                 // The description keeps its three points while the stored count claims 200. The
                 // count is cut to 12 first, and the indices are then held to the last point that
                 // remains: 255, 20 and 13 all become 11. The panning envelope has a true count of
                 // 3, so its sustain of 3, one past the end, becomes 2.
                 auto& e = s.instruments[0].volume_envelope;
                 e.point_count = 200;
                 e.sustain = 255;
                 e.loop_start = 20;
                 e.loop_end = 13;
                 auto& p = s.instruments[0].panning_envelope;
                 p.points = {{0, 1}, {1, 2}, {2, 3}};
                 p.sustain = 3;
                 p.flags = 3;
             },
             nullptr,
             [](const Module& m) {
                 const Instrument& i = m.instruments[0];
                 EXPECT_EQ(i.volume_point_count, 12);
                 EXPECT_EQ(i.volume_sustain, 11);
                 EXPECT_EQ(i.volume_loop_start, 11);
                 EXPECT_EQ(i.volume_loop_end, 11);
                 // Pulling the indices into range leaves the flags as they were: sustain and loop
                 // stay on and now refer to points that exist.
                 EXPECT_EQ(i.volume_flags, 7);
                 EXPECT_EQ(i.panning_sustain, 2);
                 EXPECT_EQ(i.panning_flags, 3);
             }},
        Case{"envelope_values_and_falling_ticks",
             [](Song& s) {
                 // Values are capped at 64, and 65535 must be capped too, not taken as a signed
                 // -1. Ticks may not run backwards: the third point's 5 is raised to the 10 before
                 // it, while the fourth keeps its 30.
                 s.instruments[0].volume_envelope.points = {
                     {0, 1000}, {10, 64}, {5, 0}, {30, 65535}};
             },
             nullptr,
             [](const Module& m) {
                 const Instrument& i = m.instruments[0];
                 EXPECT_EQ(i.volume_envelope[0].value, 64);
                 EXPECT_EQ(i.volume_envelope[3].value, 64);
                 EXPECT_EQ(i.volume_envelope[2].tick, 10);
                 EXPECT_EQ(i.volume_envelope[3].tick, 30);
             }},
        Case{"loop_past_the_end_is_cut",
             [](Song& s) { s.instruments[0].samples[0].with_loop(Loop::ping_pong, 2, 100); },
             nullptr,
             [](const Module& m) {
                 // Mode 4 is ping-pong, which survives the cut; only the length shrinks, to the 10
                 // - 2 = 8 frames left after the loop start.
                 EXPECT_EQ(first_sample(m).loop_mode, 4);
                 EXPECT_EQ(first_sample(m).loop_start, 2u);
                 EXPECT_EQ(first_sample(m).loop_length, 8u);
             }},
        Case{"loop_starting_past_the_end_is_no_loop",
             [](Song& s) { s.instruments[0].samples[0].with_loop(Loop::forward, 10, 4); }, nullptr,
             [](const Module& m) {
                 // A start of 10 in a sample of 10 frames leaves nothing to repeat. Mode 1 means
                 // no loop, and the loop fields then span the whole sample.
                 EXPECT_EQ(first_sample(m).loop_mode, 1);
                 EXPECT_EQ(first_sample(m).loop_start, 0u);
                 EXPECT_EQ(first_sample(m).loop_length, 10u);
             }},
        Case{"huge_loop_values_do_not_wrap",
             [](Song& s) {
                 // Added in 32 bits, 4 + 0xFFFFFFFE wraps to 2, which would pass as an end inside
                 // the sample. The length has to be compared with what remains instead, giving 10
                 // - 4 = 6.
                 auto& x = s.instruments[0].samples[0];
                 x.loop = Loop::forward;
                 x.loop_start_bytes = 4;
                 x.loop_length_bytes = 0xFFFFFFFEu;
             },
             nullptr, [](const Module& m) { EXPECT_EQ(first_sample(m).loop_length, 6u); }},
        Case{"pattern_of_0_rows_gets_64",
             [](Song& s) {
                 s.patterns[0].rows = 0;
                 // Two empty cells fill row 0 of the two tracks, so the third cell, note 61,
                 // belongs to row 1, track 0, at index 2. The data stops there and the remaining
                 // rows stay empty.
                 s.patterns[0].raw_data = std::vector<uint8_t>{0x80, 0x80, 0x81, 61};
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(m.patterns[0].row_count, 64);
                 EXPECT_EQ(m.patterns[0].cells[2].note, 61);  // row 1, read as one of 64
                 EXPECT_EQ(m.patterns[1].cells[3].note, 50);
             }},
        Case{"rows_past_256_are_read_and_dropped",
             [](Song& s) {
                 // Replaces the first pattern with one built by hand, leaving the second as it
                 // was. Rows, channels and the 300 * 2 = 600 cells are all set here because
                 // add_pattern isn't used.
                 s.patterns.erase(s.patterns.begin());
                 auto& p = s.patterns.emplace(s.patterns.begin())[0];
                 p.rows = 300;
                 p.channels = 2;
                 p.cells.assign(600, {});
                 // Row 255 is the last one kept, at index 255 * 2 + 1 = 511. The note in row 299
                 // is dropped, but its bytes still have to be passed over for the second pattern
                 // to be found.
                 p.at(255, 1) = {7, 0, 0, 0, 0};
                 p.at(299, 1) = {8, 0, 0, 0, 0};
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(m.patterns[0].row_count, 256);
                 EXPECT_EQ(m.patterns[0].cells[511].note, 7);
                 EXPECT_EQ(m.patterns[1].cells[3].note, 50);
             }},
        Case{"tempo_zero_falls_back",
             [](Song& s) {
                 s.bpm = 0;
                 s.speed = 0;
             },
             nullptr,
             [](const Module& m) {
                 // Zero would leave playback without a usable tick length or row length, so each
                 // gets its default.
                 EXPECT_EQ(m.default_bpm, 125);
                 EXPECT_EQ(m.default_speed, 6);
             }},
        Case{"tempo_huge_is_capped",
             [](Song& s) {
                 s.bpm = 65535;
                 s.speed = 65535;
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(m.default_bpm, 1000);
                 EXPECT_EQ(m.default_speed, 255);
             }},
        Case{"slow_tempi_kept",
             [](Song& s) {
                 s.bpm = 1;
                 s.speed = 31;
             },
             nullptr,
             [](const Module& m) {
                 // The lowest nonzero tempo must not be swept up by the fallback for zero, and a
                 // speed of 31 is well under the cap of 255.
                 EXPECT_EQ(m.default_bpm, 1);
                 EXPECT_EQ(m.default_speed, 31);
             }},
        Case{"instrument_count_above_128", [](Song& s) { s.instrument_count = 200; }, nullptr,
             [](const Module& m) {
                 // The file holds a single instrument. The slots declared beyond it exist up to
                 // the limit of 128 and have no samples, as the last one shows.
                 EXPECT_EQ(m.instrument_count, 128);
                 EXPECT_EQ(first_sample(m).length, 10u);
                 EXPECT_EQ(m.instruments[127].sample_count, 0);
             }},
        Case{"pattern_count_above_256",
             [](Song& s) {
                 s.channel_count = 1;
                 s.patterns.clear();
                 for (int i = 0; i < 300; ++i) s.add_pattern(1).at(0, 0) = {1, 0, 0, 0, 0};
                 s.orders = {255};
             },
             nullptr,
             [](const Module& m) {
                 // An order is one byte, so no song can name a pattern above 255 and further slots
                 // would never be reached.
                 EXPECT_EQ(m.pattern_slots, 256);
                 EXPECT_EQ(m.patterns[255].cells[0].note, 1);
                 EXPECT_EQ(first_sample(m).length, 10u);  // found after all 300 patterns
             }},
        Case{"four_gigabyte_sample_in_a_small_file", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 // The sample's length comes first in its header and the loop length 8 bytes in.
                 // Sample data is the last thing in this file, so the length is cut to the 10
                 // bytes present, and the loop must then be fitted to that cut length: 10 - 2 = 8.
                 xmwriter::put_u32(b, l.sample_headers[0][0], 0xFFFFFFFFu);
                 xmwriter::put_u32(b, l.sample_headers[0][0] + 8, 0xFFFFFFF0u);
             },
             [](const Module& m) {
                 EXPECT_EQ(first_sample(m).length, 10u);  // what the file holds
                 EXPECT_EQ(first_sample(m).loop_length, 8u);
             }},
        Case{"sixteen_bit_sample_of_one_byte",
             [](Song& s) {
                 auto& x = s.instruments[0].samples[0];
                 x = Sample::from_frames16({});
                 // One byte is half a 16-bit frame, so the sample ends up with no frames and no
                 // buffer. That byte still counts as consumed, or the next sample would be read
                 // one byte early.
                 x.length_bytes = 1;
                 x.raw_data = std::vector<uint8_t>{0x55};
                 // This may reallocate the vector and leave x dangling, so x must not be used
                 // after it.
                 s.instruments[0].samples.push_back(Sample::from_frames8({3}));
             },
             nullptr,
             [](const Module& m) {
                 EXPECT_EQ(first_sample(m).length, 0u);
                 EXPECT_EQ(first_sample(m).data, nullptr);
                 EXPECT_EQ(m.instruments[0].samples[1]->data[0], 3 * 256);
             }},
        Case{"huge_header_size_finds_no_patterns", nullptr,
             [](std::vector<uint8_t>& b, const Layout&) { xmwriter::put_u32(b, 60, 0xFFFFFFF0u); },
             [](const Module& m) {
                 // The header size counts from offset 60, and 60 + 0xFFFFFFF0 would wrap to 44 in
                 // 32 bits, back inside the file. Patterns must be looked for past the end
                 // instead, where a row count of 0 becomes 64.
                 EXPECT_EQ(m.patterns[0].row_count, 64);  // rows read as 0
                 EXPECT_EQ(m.instruments[0].sample_count, 0);
             }},
        Case{"huge_instrument_header_size", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 xmwriter::put_u32(b, l.instrument_headers[0], 0x7FFFFFFFu);
             },
             [](const Module& m) {
                 // The instrument's own fields are read from where it starts, so the sample count
                 // holds; its size only decides where the sample headers begin.
                 EXPECT_EQ(m.instruments[0].sample_count, 1);
                 EXPECT_EQ(first_sample(m).length, 0u);  // its header lies past the end
             }},
        Case{"file_ends_inside_sample_data", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) { b.resize(l.sample_data[0][0] + 3); },
             [](const Module& m) {
                 // Three 8-bit frames are left. The loop starts at frame 2, still inside, so it
                 // stays a forward loop and shrinks to 3 - 2 = 1 frame.
                 EXPECT_EQ(first_sample(m).length, 3u);
                 EXPECT_EQ(first_sample(m).loop_mode, 2);
                 EXPECT_EQ(first_sample(m).loop_length, 1u);
             }},
        Case{"file_ends_inside_a_pattern", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) { b.resize(l.pattern_data[0] + 2); },
             [](const Module& m) {
                 // The two bytes kept are the cell's flag byte and its note.
                 EXPECT_EQ(m.patterns[0].cells[0].note, 49);
                 EXPECT_EQ(m.patterns[0].cells[0].instrument, 0);  // its byte is missing
                 EXPECT_EQ(m.patterns[1].row_count, 64);
                 EXPECT_EQ(m.instruments[0].sample_count, 0);
             }},
        Case{"file_ends_inside_a_pattern_of_many_rows_and_tracks", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 // Together these declare 3.6 billion cells with two bytes left to read. The
                 // records must stop at 256 rows of 32 tracks, and the allocation bound holds the
                 // loader to it.
                 xmwriter::put_u16(b, 68, 60000);                        // tracks
                 xmwriter::put_u16(b, l.pattern_headers[0] + 5, 60000);  // rows
                 b.resize(l.pattern_data[0] + 2);  // its packed size reaches past the end
             },
             [](const Module& m) {
                 EXPECT_EQ(m.channel_count, 32);
                 EXPECT_EQ(m.patterns[0].row_count, 256);
                 EXPECT_EQ(m.patterns[0].cells[0].note, 49);
                 EXPECT_EQ(m.patterns[0].cells[1].note, 0);
                 EXPECT_EQ(m.instruments[0].sample_count, 0);
             }},
        Case{"file_ends_inside_the_header", nullptr,
             [](std::vector<uint8_t>& b, const Layout&) { b.resize(70); },
             [](const Module& m) {
                 EXPECT_EQ(m.channel_count, 2);
                 EXPECT_EQ(m.instrument_count, 0);
                 // The cut falls right after the channel count at offset 68, so the tempo reads as
                 // zero and takes the same default as a stored zero.
                 EXPECT_EQ(m.default_bpm, 125);
                 EXPECT_EQ(m.pattern_slots, 1);
             }},
        Case{"pattern_header_length_past_the_end", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 // Added in 32 bits, this length would wrap to 16 bytes before the header itself,
                 // so a check on the wrapped sum would accept it.
                 xmwriter::put_u32(b, l.pattern_headers[0], 0xFFFFFFF0u);
             },
             [](const Module& m) {
                 EXPECT_EQ(m.patterns[0].row_count, 4);  // not believed: the cells follow
                 EXPECT_EQ(m.patterns[0].cells[0].note, 49);
                 EXPECT_EQ(m.patterns[1].cells[3].note, 50);
                 EXPECT_EQ(m.instruments[0].sample_count, 1);
             }},
        Case{"samples_declared_by_the_thousand", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 // Headers of 40 bytes for 60000 samples would take 2.4 million bytes, far more
                 // than the file has.
                 xmwriter::put_u16(b, l.instrument_headers[0] + 27, 60000);
             },
             [](const Module& m) {
                 // The map reaches slot 0 only, and its data would start past the end.
                 EXPECT_EQ(m.instruments[0].sample_count, 1);
                 EXPECT_EQ(first_sample(m).length, 0u);
             }},
        Case{"adpcm_sample_longer_than_the_file", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 xm_loader_songs::mark_adpcm(b, l, 0, 0);
                 xmwriter::put_u32(b, l.sample_headers[0][0], 0xFFFFFFFFu);
             },
             [](const Module& m) {
                 // The 10 bytes after the sample header: no 16-byte table, so no frames.
                 EXPECT_EQ(first_sample(m).length, 0u);
             }},
        Case{"adpcm_sample_cut_by_the_end", nullptr,
             [](std::vector<uint8_t>& b, const Layout& l) {
                 xm_loader_songs::mark_adpcm(b, l, 0, 0);
                 xmwriter::put_u32(b, l.sample_headers[0][0], 1000);
                 // The base sample's 10 bytes plus these make 20. After the 16-byte table, 4 bytes
                 // of two nibbles each give 8 frames, and the loop from 2 to 6 still fits, so it
                 // is left alone.
                 b.insert(b.end(), 10, 0x11);  // 20 bytes of data: the table and 4 bytes
             },
             [](const Module& m) {
                 EXPECT_EQ(first_sample(m).length, 8u);
                 EXPECT_EQ(first_sample(m).loop_start, 2u);
                 EXPECT_EQ(first_sample(m).loop_length, 4u);
             }},
        Case{"version_103_cut_in_its_patterns", nullptr,
             [](std::vector<uint8_t>& b, const Layout&) {
                 // Replaces the base song entirely, so the Layout no longer describes these bytes.
                 // In this version sample data comes last: the cut takes both 32-byte samples and
                 // 40 bytes of the patterns, while the instrument headers ahead of them stay
                 // whole.
                 b = xm_loader_songs::old_version(0x0103);
                 b.resize(b.size() - 32 - 32 - 40);
             },
             [](const Module& m) {
                 ASSERT_EQ(m.instrument_count, 2);
                 EXPECT_EQ(m.instruments[1].sample_count, 1);
                 EXPECT_EQ(m.instruments[1].samples[0]->length, 0u);  // its data is missing
             }},
        Case{"version_102_pattern_of_256_rows", nullptr,
             [](std::vector<uint8_t>& b, const Layout&) {
                 b = xm_loader_songs::old_version(0x0102);
                 // The first pattern header, after the two instruments' headers.
                 const size_t at = 336 + 2 * (263 + 40);
                 // Confirms that the computed offset, 336 + 606 = 942, is a pattern header by its
                 // length of 8, before a byte is changed there. A failure leaves only this lambda;
                 // the load and the check still run.
                 ASSERT_EQ(xm_loader_songs::get_u32(b, at), 8u);
                 // This version stores the rows less one in a single byte, so 255 means 256.
                 // Adding the one in 8 bits would wrap to 0.
                 xmwriter::put_u8(b, at + 5, 255);
             },
             [](const Module& m) { EXPECT_EQ(m.patterns[0].row_count, 256); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
