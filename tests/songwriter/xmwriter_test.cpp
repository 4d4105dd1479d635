// The XM writer's byte layout, checked against the file format directly (the loader's round trip
// lives with the loader's tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "songwriter/xm.h"

namespace {

using xmwriter::Cell;
using xmwriter::Layout;
using xmwriter::Loop;
using xmwriter::Packing;
using xmwriter::Sample;
using xmwriter::Song;

// Reads a little-endian 16-bit value, so bytes 04 01 give 0x0104. Going through at() means an
// offset past the end throws and fails the test instead of reading stray memory.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    // The high half is widened to uint32_t before the shift, because a uint16_t promotes to int
    // and a value of 0x8000 or more would not fit in int once moved up 16 bits.
    return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}
// Unlike u16 and u32 this does no bounds check, so at + n must not exceed b.size().
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return {b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)};
}

TEST(XmWriter, HeaderFieldsAndOrderTable) {
    Song song;
    song.name = "carol";
    song.channel_count = 6;
    song.flags = 1;
    song.speed = 3;
    song.bpm = 140;
    song.restart_position = 1;
    song.orders = {0, 1, 0};
    song.add_pattern(16);
    song.add_pattern(8);
    song.add_instrument("a");
    const auto b = xmwriter::write_xm(song);

    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 22), "carol");
    // The name field takes 20 bytes from offset 17, which puts the marker byte at 37 however short
    // the name is.
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(u16(b, 58), 0x0104);
    // The header size counts from its own offset, 60: 20 bytes of fields up to offset 80, then a
    // 256-byte order table.
    EXPECT_EQ(u32(b, 60), 276u);
    EXPECT_EQ(u16(b, 64), 3);  // song length
    EXPECT_EQ(u16(b, 66), 1);
    EXPECT_EQ(u16(b, 68), 6);
    EXPECT_EQ(u16(b, 70), 2);  // patterns
    EXPECT_EQ(u16(b, 72), 1);  // instruments
    EXPECT_EQ(u16(b, 74), 1);
    EXPECT_EQ(u16(b, 76), 3);
    EXPECT_EQ(u16(b, 78), 140);
    // The fourth byte lies past the three orders and shows that unused table entries are written
    // as zero.
    EXPECT_EQ(slice(b, 80, 4), (std::vector<uint8_t>{0, 1, 0, 0}));
}

TEST(XmWriter, RawHeaderOverridesAndHeaderSize) {
    Song song;
    // These counts deliberately disagree with the content, one pattern and no instruments. They
    // must reach the header unchanged rather than be recomputed from the lists.
    song.song_length = 300;
    song.pattern_count = 9;
    song.instrument_count = 200;
    song.header_size = 300;  // 24 bytes of padding before the first pattern
    song.add_pattern(1);
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    EXPECT_EQ(u16(b, 64), 300);
    EXPECT_EQ(u16(b, 70), 9);
    EXPECT_EQ(u16(b, 72), 200);
    // Patterns start at 60 + 300, so the padding is really written and not just declared.
    EXPECT_EQ(layout.patterns_start, 360u);
    // ASSERT rather than EXPECT, since the next line indexes the vector and must not run if it is
    // empty.
    ASSERT_EQ(layout.pattern_headers.size(), 1u);
    EXPECT_EQ(layout.pattern_headers[0], 360u);
}

struct PackCase {
    // Becomes the test name suffix through the lambda below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    Cell cell;
    Packing packing;
    std::vector<uint8_t> bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// PackCase. Without it a failing case would be printed as a raw byte dump.
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class XmWriterPacking : public ::testing::TestWithParam<PackCase> {};

TEST_P(XmWriterPacking, CellBytes) {
    const PackCase& c = GetParam();
    Song song;
    song.channel_count = 1;
    auto& p = song.add_pattern(1);
    p.packing = c.packing;
    p.at(0, 0) = c.cell;
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    const size_t h = layout.pattern_headers[0];
    // The pattern header is 9 bytes: length (4), packing type (1), rows (2) and packed data size
    // (2).
    EXPECT_EQ(u32(b, h), 9u);
    EXPECT_EQ(u16(b, h + 5), 1);  // rows
    EXPECT_EQ(u16(b, h + 7), c.bytes.size());
    EXPECT_EQ(slice(b, layout.pattern_data[0], c.bytes.size()), c.bytes);
    // With no instruments in the song, the file must end right after the packed cell.
    EXPECT_EQ(b.size(), layout.pattern_data[0] + c.bytes.size());
}

// A flag byte is 0x80 plus one bit per field present: 1 note, 2 instrument, 4 volume, 8 effect, 16
// parameter. So note and instrument give 0x83, effect and parameter 0x98, all five 0x9F. Tracker
// packing drops the flag byte when all five are set, which works because a note stays below 0x80.
// Note 255 is stored as key off, 0x61.
INSTANTIATE_TEST_SUITE_P(
    Cells, XmWriterPacking,
    ::testing::Values(
        PackCase{"empty", {0, 0, 0, 0, 0}, Packing::tracker, {0x80}},
        PackCase{"note_and_instrument", {49, 1, 0, 0, 0}, Packing::tracker, {0x83, 49, 1}},
        PackCase{
            "key_off_from_player_value", {255, 5, 0, 0, 0}, Packing::tracker, {0x83, 0x61, 0x05}},
        PackCase{"effect_only", {0, 0, 0, 0x0F, 0x06}, Packing::tracker, {0x98, 0x0F, 0x06}},
        PackCase{"all_fields_plain",
                 {0x31, 1, 0x10, 0x0F, 6},
                 Packing::tracker,
                 {0x31, 1, 0x10, 0x0F, 6}},
        PackCase{"all_fields_flagged",
                 {0x31, 1, 0x10, 0x0F, 6},
                 Packing::flags_only,
                 {0x9F, 0x31, 1, 0x10, 0x0F, 6}},
        PackCase{"full_empty", {0, 0, 0, 0, 0}, Packing::full, {0, 0, 0, 0, 0}},
        PackCase{"full_partial", {0, 7, 0, 0, 0}, Packing::full, {0, 7, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmWriter, OmittedAndRawPatternData) {
    Song song;
    song.channel_count = 2;
    auto& a = song.add_pattern(4);
    a.omit_data = true;
    auto& b2 = song.add_pattern(2);
    b2.raw_data = std::vector<uint8_t>{0x80, 0x81};
    // Changes only the size in the pattern header; the two raw bytes are still what gets written.
    b2.packed_size = 77;
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    EXPECT_EQ(u16(b, layout.pattern_headers[0] + 7), 0);
    // An omitted pattern takes up its 9-byte header and nothing else.
    EXPECT_EQ(layout.pattern_headers[1], layout.pattern_headers[0] + 9);
    EXPECT_EQ(u16(b, layout.pattern_headers[1] + 7), 77);
    EXPECT_EQ(slice(b, layout.pattern_data[1], 2), (std::vector<uint8_t>{0x80, 0x81}));
}

TEST(XmWriter, CellsBeyondThePatternsOwnChannelsAreEmpty) {
    Song song;
    song.channel_count = 1;
    auto& p = song.add_pattern(2);
    p.at(1, 0) = {1, 0, 0, 0, 0};
    song.channel_count = 2;  // widened after the pattern was made
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    // Cells go row by row, channel by channel: row 0 is two empties, row 1 is the note (0x81, 1)
    // and then an empty for the added channel.
    EXPECT_EQ(slice(b, layout.pattern_data[0], 5),
              (std::vector<uint8_t>{0x80, 0x80, 0x81, 1, 0x80}));
}

TEST(XmWriter, EightBitSampleIsDeltaCodedBytes) {
    Song song;
    auto& ins = song.add_instrument("piano");
    ins.fadeout = 0x8001;
    ins.vibrato_type = 1;
    ins.vibrato_sweep = 2;
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 4;
    // The last of 96 note entries. The map starts at offset 33, so this lands at 128, just before
    // the volume envelope at 129.
    ins.sample_map[95] = 1;
    ins.volume_envelope.points = {{0, 64}, {10, 32}, {20, 0}};
    ins.volume_envelope.sustain = 1;
    ins.volume_envelope.loop_start = 0;
    ins.volume_envelope.loop_end = 2;
    ins.volume_envelope.flags = 7;
    ins.panning_envelope.points = {{0, 32}, {5, 40}};
    ins.panning_envelope.flags = 1;
    Sample s = Sample::from_frames8({1, 2, 2, -128, 127});
    s.with_loop(Loop::forward, 1, 3);
    s.volume = 40;
    s.finetune = -16;
    s.pan = 200;
    s.relative_note = -12;
    s.name = "hammer";
    ins.samples.push_back(s);
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);

    const size_t i = layout.instrument_headers.at(0);
    EXPECT_EQ(u32(b, i), 263u);
    EXPECT_EQ(
        std::string(b.begin() + static_cast<long>(i) + 4, b.begin() + static_cast<long>(i) + 9),
        "piano");
    EXPECT_EQ(u16(b, i + 27), 1);
    EXPECT_EQ(u32(b, i + 29), 40u);
    EXPECT_EQ(b[i + 33 + 95], 1);
    EXPECT_EQ(u16(b, i + 129 + 4), 10);  // second volume point tick
    EXPECT_EQ(u16(b, i + 129 + 6), 32);
    // Each envelope has room for 12 points of 4 bytes (tick, then value), hence 129 + 48 = 177 and
    // 177 + 48 = 225.
    EXPECT_EQ(u16(b, i + 177), 0);
    EXPECT_EQ(u16(b, i + 177 + 2), 32);
    // In order: volume and panning point counts, volume sustain, loop start and end, the same
    // three for panning, both flag bytes, vibrato type, sweep, depth and rate, then fadeout low
    // byte first.
    EXPECT_EQ(slice(b, i + 225, 16),
              (std::vector<uint8_t>{3, 2, 1, 0, 2, 0, 0, 0, 7, 1, 1, 2, 3, 4, 0x01, 0x80}));

    const size_t h = layout.sample_headers[0][0];
    EXPECT_EQ(h, i + 263);
    EXPECT_EQ(u32(b, h), 5u);
    EXPECT_EQ(u32(b, h + 4), 1u);
    EXPECT_EQ(u32(b, h + 8), 3u);
    // Volume, finetune, type, pan, relative note. The signed ones are two's complement: -16 is
    // 0xF0 and -12 is 0xF4.
    EXPECT_EQ(slice(b, h + 12, 5), (std::vector<uint8_t>{40, 0xF0, 0x01, 200, 0xF4}));
    EXPECT_EQ(
        std::string(b.begin() + static_cast<long>(h) + 18, b.begin() + static_cast<long>(h) + 24),
        "hammer");
    EXPECT_EQ(layout.sample_data[0][0], h + 40);
    // 1, +1, 0, -128-2 wrapped, 127-(-128) wrapped
    EXPECT_EQ(slice(b, h + 40, 5), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x7E, 0xFF}));
    EXPECT_EQ(b.size(), h + 45);
}

TEST(XmWriter, SixteenBitSampleIsDeltaCodedWordsWithByteLengths) {
    Song song;
    auto& ins = song.add_instrument();
    ins.samples.push_back(
        Sample::from_frames16({1000, -1000, 32767, -32768}).with_loop(Loop::ping_pong, 1, 2));
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    const size_t h = layout.sample_headers[0][0];
    // Loop points are given in frames but stored in bytes, so 4 frames become 8 and the loop 1, 2
    // becomes 2, 4.
    EXPECT_EQ(u32(b, h), 8u);
    EXPECT_EQ(u32(b, h + 4), 2u);
    EXPECT_EQ(u32(b, h + 8), 4u);
    // 0x10 marks 16-bit data and 2 the ping-pong loop.
    EXPECT_EQ(b[h + 14], 0x12);
    const size_t d = layout.sample_data[0][0];
    EXPECT_EQ(u16(b, d), 1000);
    EXPECT_EQ(u16(b, d + 2), static_cast<uint16_t>(-2000));
    EXPECT_EQ(u16(b, d + 4), static_cast<uint16_t>(32767 + 1000));
    EXPECT_EQ(u16(b, d + 6), 1);  // -32768 - 32767 wraps to 1
}

TEST(XmWriter, InstrumentWithoutSamplesIsShortAndSamplesFollowEachOther) {
    Song song;
    song.add_instrument("empty");
    auto& two = song.add_instrument("two");
    two.samples.push_back(Sample::from_frames8({1, 2, 3}));
    two.samples.push_back(Sample::from_frames16({4, 5}));
    two.samples[1].type = 0x13;
    two.samples[1].length_bytes = 5;
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    ASSERT_EQ(layout.instrument_headers.size(), 2u);
    EXPECT_EQ(u32(b, layout.instrument_headers[0]), 29u);
    EXPECT_EQ(layout.instrument_headers[1], layout.instrument_headers[0] + 29);
    // The outer index is the instrument, and the empty one keeps its slot, so the second
    // instrument's samples are at 1.
    const auto& h = layout.sample_headers[1];
    EXPECT_EQ(h[1], h[0] + 40);
    EXPECT_EQ(u32(b, h[1]), 5u);
    EXPECT_EQ(b[h[1] + 14], 0x13);
    const auto& d = layout.sample_data[1];
    // All sample headers of an instrument come first, then all their data.
    EXPECT_EQ(d[0], h[1] + 40);
    EXPECT_EQ(d[1], d[0] + 3);
    // The data is still two whole 16-bit frames, 4 bytes, although the header claims 5.
    EXPECT_EQ(layout.end, d[1] + 4);
    EXPECT_EQ(layout.end, b.size());
}

TEST(XmWriter, ShortInstrumentHeaderSizeIsLaidOutLiterally) {
    Song song;
    auto& ins = song.add_instrument();
    ins.samples.push_back(Sample::from_frames8({9}));
    // 20 less than the usual 263. The fields checked above end at 241, so only trailing bytes are
    // given up.
    ins.header_size = 243;
    Layout layout;
    const auto b = xmwriter::write_xm(song, &layout);
    EXPECT_EQ(layout.sample_headers[0][0], layout.instrument_headers[0] + 243);
    EXPECT_EQ(u32(b, layout.instrument_headers[0]), 243u);
}

TEST(XmWriter, PatchHelpersAndFileOutput) {
    Song song;
    song.orders = {0};
    song.add_pattern(4);
    auto b = xmwriter::write_xm(song);
    xmwriter::put_u32(b, 60, 0xFFFFFFFFu);
    xmwriter::put_u16(b, 68, 0xBEEF);
    xmwriter::put_u8(b, 80, 7);
    EXPECT_EQ(u32(b, 60), 0xFFFFFFFFu);
    EXPECT_EQ(u16(b, 68), 0xBEEF);
    EXPECT_EQ(b[80], 7);
    // Only one byte is left at that offset and a 16-bit write needs two.
    EXPECT_THROW(xmwriter::put_u16(b, b.size() - 1, 1), std::out_of_range);

    const std::string path = ::testing::TempDir() + "xmwriter_test.xm";
    ASSERT_TRUE(xmwriter::write_xm_file(song, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Must be larger than the written file, or the read is cut short and the comparison fails.
    std::vector<uint8_t> read(4096);
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    // Written afresh from the song, because b was patched above and no longer matches it.
    EXPECT_EQ(read, xmwriter::write_xm(song));
    EXPECT_FALSE(xmwriter::write_xm_file(song, "/nonexistent-dir/x.xm"));
}

}  // namespace
