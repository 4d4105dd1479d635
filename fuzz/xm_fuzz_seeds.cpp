// Writes small songs that reach every part of the formats (XM, MOD, S3M, IT) and most effects: the
// fuzzer's seeds.
//   xm_fuzz_seeds DIR
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "songwriter/it.h"
#include "songwriter/mod.h"
#include "songwriter/s3m.h"
#include "songwriter/xm.h"
#include "xm_loader_songs.h"

namespace {

using xmwriter::Loop;
using xmwriter::Sample;
using xmwriter::Song;

// A square wave with a small ramp of 0 to 6 added, so frames within a half period differ. For
// amplitude 100 and period 16, frame 0 is 100, frame 6 is 106 and frame 8 is -99. Callers that
// make 8-bit samples need an amplitude of at most 121 to stay within 127.
std::vector<int16_t> wave(int frames, int amplitude, int period) {
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k)
        v[static_cast<size_t>(k)] =
            static_cast<int16_t>((k % period < period / 2 ? amplitude : -amplitude) + k % 7);
    return v;
}

void add_instruments(Song& song) {
    auto& a = song.add_instrument("loops");
    // Points are {tick, value}, while sustain and the loop ends are indexes into them: the loop
    // runs from point 1 (tick 3) to point 3 (tick 16), with the sustain point inside it. In XM the
    // flag bits are 1 for on, 2 for sustain and 4 for loop, so 7 is all three and the panning
    // envelope's 5 leaves sustain out.
    a.volume_envelope.points = {{0, 0}, {3, 64}, {8, 30}, {16, 50}, {40, 0}};
    a.volume_envelope.sustain = 2;
    a.volume_envelope.loop_start = 1;
    a.volume_envelope.loop_end = 3;
    a.volume_envelope.flags = 7;
    a.panning_envelope.points = {{0, 0}, {6, 64}, {12, 32}};
    a.panning_envelope.loop_end = 2;
    a.panning_envelope.flags = 5;
    a.vibrato_type = 1;
    a.vibrato_sweep = 4;
    a.vibrato_depth = 8;
    a.vibrato_rate = 30;
    a.fadeout = 0x400;
    // Neighbouring notes take different samples, so one instrument reaches all four: 8-bit and
    // 16-bit, forward, ping-pong and unlooped.
    for (int n = 0; n < 96; ++n) a.sample_map[n] = static_cast<uint8_t>(n % 4);
    a.samples.push_back(Sample::from_frames8(wave(64, 100, 16)).with_loop(Loop::forward, 16, 32));
    a.samples.push_back(Sample::from_frames8(wave(48, 60, 8)).with_loop(Loop::ping_pong, 4, 20));
    a.samples.push_back(Sample::from_frames16(wave(80, 20000, 20)));
    a.samples.push_back(
        Sample::from_frames16(wave(40, 9000, 10)).with_loop(Loop::ping_pong, 0, 40));
    a.samples[2].relative_note = -12;
    a.samples[3].finetune = -50;
    auto& b = song.add_instrument("short");
    // The loop covers the whole two-frame sample, so a playback step of more than two frames
    // passes all of it at once.
    b.samples.push_back(Sample::from_frames8({100, -100}).with_loop(Loop::forward, 0, 2));
    b.samples[0].pan = 20;
    b.fadeout = 0xFFF;
    // An instrument without samples, for notes or key-offs that have nothing to play.
    song.add_instrument("none");
}

// Every cell is worked out from its pattern, row and channel, so the same call gives the same song
// each time. linear sets the header bit that chooses XM's linear frequency table over the Amiga
// one.
Song effects_song(bool linear) {
    Song song;
    song.channel_count = 8;
    song.flags = linear ? 1 : 0;
    song.orders = {0, 1, 0, 2};
    song.restart_position = 1;
    for (int p = 0; p < 3; ++p) {
        auto& pat = song.add_pattern(p == 2 ? 16 : 32);
        for (int r = 0; r < pat.rows; ++r) {
            for (int c = 0; c < 8; ++c) {
                // Numbers the cells modulo 37, which shares no factor with the 8 channels, so an
                // effect turns up in different columns. Row 0 of pattern 0 has effects 0 to 7; at
                // row 4, channel 2, k is 34 and the effect starts again at 0. Each later pattern
                // begins 13 further on.
                const int k = (r * 8 + c + p * 13) % 37;
                xmwriter::Cell cell{};
                if ((r + c) % 3 == 0) cell.note = static_cast<uint8_t>(1 + (r * 5 + c * 7) % 96);
                // 97 is XM's key-off, one above the 96 playable notes that the line before can
                // give.
                if (r % 16 == 15 && c == 1) cell.note = 97;
                if (cell.note) cell.instrument = static_cast<uint8_t>(1 + (r + c) % 3);
                // Runs from 0x10 at k = 0 to 0xE1 at k = 19, through volumes and volume-column
                // commands. From k = 20 the column is left empty.
                cell.volume = static_cast<uint8_t>(k < 20 ? 0x10 + k * 11 : 0);
                cell.effect = static_cast<uint8_t>(k % 34);
                cell.param = static_cast<uint8_t>((r * 29 + c * 17) & 0xFF);
                // Position jumps and pattern breaks keep a parameter of 0 to 3, which stays within
                // the four orders and the first rows. Speed and tempo get 1 or more, never 0.
                if (cell.effect == 0x0B || cell.effect == 0x0D) cell.param &= 0x03;
                if (cell.effect == 0x0F) cell.param = static_cast<uint8_t>(1 + r % 40);
                pat.at(r, c) = cell;
            }
        }
    }
    add_instruments(song);
    return song;
}

// An S3M song with every command letter, both sample widths, a stereo sample, an AdLib
// instrument, skip and end markers and a default-pan table.
s3mwriter::Song s3m_song(uint16_t ffi, uint16_t flags) {
    s3mwriter::Song song;
    song.ffi = ffi;
    song.flags = flags;
    song.use_channels(8);
    song.channels[6] = 16;    // AdLib
    song.channels[7] = 0x83;  // disabled
    std::array<uint8_t, 32> pans{};
    // In S3M the bit 0x20 marks a table entry as set and the low four bits are the position:
    // channel 4 gets 20 % 16 = 4, stored as 0x24.
    for (size_t c = 0; c < pans.size(); ++c) pans[c] = static_cast<uint8_t>(0x20 | (c * 5 % 16));
    song.pans = pans;
    // 254 is S3M's skip marker and 255 its end marker, so plain play takes patterns 0, 1 and 0,
    // and pattern 2 lies behind the end.
    song.orders = {0, 254, 1, 0, 255, 2};
    for (int p = 0; p < 3; ++p) {
        auto& pat = song.add_pattern();
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 8; ++c) {
                const int k = (r * 8 + c + p * 11) % 31;
                s3mwriter::Cell cell{};
                if ((r + c) % 3 == 0) {
                    cell.note = s3mwriter::note((r + c) % 9, (r * 5 + c) % 12);
                    cell.instrument = static_cast<uint8_t>(1 + (r + c) % 4);
                }
                // Overrides any note chosen above, so every sixteenth row cuts all channels at
                // once. The instrument number, if there is one, stays in the cell.
                if (r % 16 == 15) cell.note = s3mwriter::note_cut;
                // Reaches 66 at k = 11, just above S3M's highest volume of 64, so the loader also
                // meets a value out of range.
                if (k < 12) cell.volume = static_cast<uint8_t>(k * 6);
                // 0 is no command and 1 to 26 are the letters A to Z. For k from 27 to 30 it
                // begins again at 0.
                cell.command = static_cast<uint8_t>(k % 27);
                cell.info = static_cast<uint8_t>((r * 29 + c * 17) & 0xFF);
                // Commands 2 and 3 are the order jump B and the pattern break C, held to targets 0
                // to 3. Command 1, the speed A, gets 1 to 12.
                if (cell.command == 2 || cell.command == 3) cell.info &= 0x03;
                if (cell.command == 1) cell.info = static_cast<uint8_t>(1 + r % 12);
                pat.at(r, c) = cell;
            }
        }
    }
    song.instruments.push_back(s3mwriter::Instrument::pcm8(wave(64, 100, 16)).with_loop(16, 48));
    song.instruments.push_back(s3mwriter::Instrument::pcm16(wave(80, 20000, 20)));
    auto stereo = s3mwriter::Instrument::pcm8(wave(96, 60, 8)).with_loop(0, 48);
    stereo.stereo = true;
    stereo.c2spd = 0;
    song.instruments.push_back(stereo);
    // This becomes instrument 4, which the cells do ask for when (r + c) % 4 is 3, so notes also
    // meet an instrument without sample data.
    s3mwriter::Instrument adlib;
    adlib.type = s3mwriter::InstrumentType::adlib_melody;
    song.instruments.push_back(adlib);
    return song;
}

// A MOD of the given form whose cells run through every effect and parameter range.
std::vector<uint8_t> mod_song(const char* tag, int channels, bool fifteen) {
    modwriter::Song song;
    song.tag = tag;
    song.channels = channels;
    song.fifteen_samples = fifteen;
    song.restart = fifteen ? 0x78 : 0x7F;
    song.orders = {0, 1, 0};
    static const char* const notes[] = {"C-1", "E-2", "G#3", "B-3", "C-0", "A-4"};
    for (int p = 0; p < 2; ++p) {
        auto& pat = song.add_pattern();
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < channels; ++c) {
                // The p * 7 brings other effects into a column. With 4 channels, column 0 meets
                // effects 0, 4, 8 and 12 in pattern 0, but 7, 11, 15 and 3 in pattern 1.
                const int k = r * channels + c + p * 7;
                modwriter::Cell cell{};
                if (k % 3 == 0) cell.period = modwriter::period(notes[k % 6]);
                // Goes through all 15 or 31 sample numbers though only two samples are added
                // below, so many cells name an empty one.
                if (k % 4 == 0) cell.sample = static_cast<uint8_t>(1 + k % (fifteen ? 15 : 31));
                cell.effect = static_cast<uint8_t>(k % 16);
                cell.param = static_cast<uint8_t>((r * 29 + c * 17) & 0xFF);
                if (cell.effect == 0x0B) cell.param &= 0x01;
                // 1 to 40 crosses 0x20, where this effect changes from setting the speed to
                // setting the tempo.
                if (cell.effect == 0x0F) cell.param = static_cast<uint8_t>(1 + r % 40);
                pat.at(r, c) = cell;
            }
        }
    }
    song.samples.push_back(modwriter::Sample::square("square", 32));
    modwriter::Sample plain = modwriter::Sample::square("unlooped", 20, 8);
    plain.loop_length = 0;
    if (!fifteen) plain.finetune = -3;
    song.samples.push_back(plain);
    return modwriter::write_mod(song);
}

// An IT song with every command letter and volume-column command, envelopes with loops, sustain
// loops and carry, new-note actions, and samples of every kind (compressed both ways, 16-bit,
// stereo, unsigned, sustain and ping-pong loops); instrument mode, or sample mode.
std::vector<uint8_t> it_song(bool instruments, uint16_t flags, uint16_t cmwt) {
    itwriter::Song song;
    song.channels = 6;
    // 0x04 is IT's instrument-mode bit. Without it the cells' instrument numbers pick samples
    // directly, which is why there are four of each.
    song.flags = static_cast<uint16_t>(flags | (instruments ? 0x04 : 0));
    song.cmwt = cmwt;
    song.orders = {0, 254, 1, 0};
    for (int p = 0; p < 2; ++p) {
        auto& pat = song.add_pattern(p == 0 ? 64 : 32);
        for (int r = 0; r < pat.rows; ++r) {
            for (int c = 0; c < 6; ++c) {
                const int k = (r * 6 + c + p * 5) % 27;
                itwriter::Cell cell;
                if ((r + c) % 3 == 0) {
                    cell.note = static_cast<int16_t>((r * 7 + c * 5) % 120);
                    cell.instrument = static_cast<uint8_t>(1 + (r + c) % 4);
                }
                // Row 15 gets 253, row 31 gets 254 (IT's note cut), row 47 gets 255 (note off) and
                // row 63 gets 253 again.
                if (r % 16 == 15) cell.note = static_cast<int16_t>(253 + (r / 16) % 3);
                // 0 to 212 spans IT's volume column: volumes, slides, pannings, portamento and
                // vibrato, with the undefined values 125 to 127 among them.
                if ((r + c) % 2 == 0) cell.volume = static_cast<int16_t>((r * 37 + c * 11) % 213);
                // k = 0 leaves the cell without an effect, and 1 to 26 give 'A' to 'Z': k = 20 is
                // 'T'.
                if (k != 0) cell.effect = static_cast<char>('A' + k - 1);
                cell.param = static_cast<uint8_t>((r * 29 + c * 17) & 0xFF);
                if (cell.effect == 'A') cell.param = static_cast<uint8_t>(1 + r % 12);
                if (cell.effect == 'B' || cell.effect == 'C') cell.param &= 0x03;
                // Below 0x20 a T command slides the tempo instead of setting it. The largest
                // value, at row 63, is 32 + 189 = 221, so it still fits a byte.
                if (cell.effect == 'T') cell.param = static_cast<uint8_t>(0x20 + r * 3);
                pat.at(r, c) = cell;
            }
        }
    }
    itwriter::Sample a = itwriter::Sample::square("a", 32, 16, 100);
    a.compression = itwriter::Compression::it214;
    a.vibrato_speed = 8;
    a.vibrato_depth = 4;
    a.vibrato_rate = 30;
    itwriter::Sample b = itwriter::Sample::square("b", 40, 16, 20000);
    b.sixteen_bit = true;
    b.compression = itwriter::Compression::it215;
    b.sustain = true;
    b.sustain_start = 40;
    b.sustain_end = 200;
    b.ping_pong = true;
    itwriter::Sample c = itwriter::Sample::square("c", 24, 8, 60);
    c.stereo = true;
    c.data.insert(c.data.end(), c.data.begin(), c.data.end());
    c.unsigned_data = true;
    // Bit 0x80 tells IT to use the default pan, here 10. The instrument's filter values below
    // carry the same bit for the same reason.
    c.default_pan = 0x80 | 10;
    itwriter::Sample d = itwriter::Sample::square("d", 16, 4, 30);
    d.loop = false;
    d.c5speed = 22050;
    song.samples = {a, b, c, d};
    if (instruments) {
        for (uint8_t i = 1; i <= 4; ++i) {
            itwriter::Instrument ins = itwriter::Instrument::of_sample("i", i);
            // For i = 1 to 4 this gives 1, 2, 3 and 0, so each new-note action has its instrument.
            // The duplicate check takes the same values.
            ins.nna = static_cast<uint8_t>(i % 4);
            ins.dct = static_cast<uint8_t>(i % 4);
            ins.dca = static_cast<uint8_t>(i % 3);
            ins.fadeout = static_cast<uint16_t>(i * 100);
            ins.pitch_pan_separation = static_cast<int8_t>(i * 4 - 8);
            ins.random_volume = 20;
            ins.random_pan = 10;
            ins.filter_cutoff = static_cast<uint8_t>(0x80 | (i * 20));
            ins.filter_resonance = static_cast<uint8_t>(0x80 | (i * 10));
            // Key 60 plays note 72 from another sample than the rest of the keyboard was set up
            // with: instrument 1 takes sample 4 there, instrument 4 sample 1.
            ins.keyboard[60] = {72, static_cast<uint8_t>(5 - i)};
            // Bit 0x01 is on, 0x02 loop, 0x04 sustain loop and 0x08 carry: instruments 1 to 4 get
            // 0x03, 0x05, 0x0B and 0x05.
            ins.volume.flags =
                static_cast<uint8_t>(0x01 | (i & 1 ? 0x02 : 0x04) | (i == 3 ? 0x08 : 0));
            // Nodes here are {value, tick}, the other way round from the XM points above.
            ins.volume.nodes = {{64, 0}, {40, 5}, {50, 9}, {0, 20}};
            ins.volume.loop_start = ins.volume.sustain_start = 1;
            ins.volume.loop_end = ins.volume.sustain_end = 2;
            ins.panning.flags = 0x01 | 0x02;
            ins.panning.nodes = {{-32, 0}, {32, 6}};
            ins.panning.loop_end = 1;
            // 0x80 turns instrument 2's pitch envelope into a filter envelope; the others bend the
            // pitch.
            ins.pitch.flags = static_cast<uint8_t>(0x01 | (i == 2 ? 0x80 : 0));
            ins.pitch.nodes = {{0, 0}, {12, 4}, {-12, 8}};
            song.instruments.push_back(ins);
        }
    }
    return itwriter::write_it(song);
}

// A short IT song of IT's stereo image, also kept as tests/data/panning.it for the renders
// checked on every platform: eight rows each of a centred track (left equals right), a surround
// track (right is left inverted), a track at 16 (a quarter on the right) and a centred track that
// turns surround on with S91 for rows 28..31. Notes of falling volume on every other row.
std::vector<uint8_t> panning_song() {
    itwriter::Song song;
    song.title = "panning";
    song.channels = 4;
    song.orders = {0};
    itwriter::Sample saw;
    saw.name = "saw";
    // One rising period from -128 to 124 in steps of 4, which fills the 8-bit range.
    for (int k = 0; k < 64; ++k) saw.data.push_back(static_cast<int16_t>(k * 4 - 128));
    saw.loop = true;
    saw.loop_end = 64;
    song.samples = {saw};
    song.channel_pan[0] = 32;
    song.channel_pan[1] = 100;
    song.channel_pan[2] = 16;
    song.channel_pan[3] = 32;
    song.separation = 64;  // not heard
    auto& p = song.add_pattern(32);
    const char* notes[] = {"C-5", "E-5", "G-5", "C-6"};
    for (int r = 0; r < 32; ++r) {
        const int track = r / 8;
        if (r % 2 == 0) {
            // Rows 0, 2, 4 and 6 of each block of eight take the four notes in turn, at volumes
            // 64, 50, 36 and 22.
            p.at(r, track) = {itwriter::note(notes[r % 8 / 2]), 1,
                              static_cast<int16_t>(64 - (r % 8) * 7)};
        } else if (r % 8 == 7) {
            // The saw loops and would sound on, so the block's last row cuts it and the next track
            // is heard alone.
            p.at(r, track) = {itwriter::note_cut, 0};
        }
    }
    // Set after the loop, which assigns whole cells and would wipe the effect. Row 28 already
    // holds the third note of the last block.
    p.at(28, 3).effect = 'S';
    p.at(28, 3).param = 0x91;
    return itwriter::write_it(song);
}

// A short IT song of resonant filters, also kept as tests/data/filters.it for the renders checked
// on every platform: Zxx sweeps of the cut-off and resonance, the song's own MIDI macros (SF1 for
// the resonance, a fixed Z90, one with a stray byte), an instrument's cut-off and resonance, a
// looping filter envelope, and notes the new-note action keeps filtered in the background.
std::vector<uint8_t> filter_song() {
    itwriter::Song song;
    song.title = "filters";
    song.channels = 3;
    song.flags |= 0x04;
    song.orders = {0, 0};
    itwriter::Sample saw;
    saw.name = "saw";
    for (int k = 0; k < 64; ++k) saw.data.push_back(static_cast<int16_t>(k * 4 - 128));
    saw.loop = true;
    saw.loop_end = 64;
    // C-5 plays at this rate, so the 64-frame period sounds at about 261 Hz, middle C.
    saw.c5speed = 16726;
    itwriter::Sample noise;
    noise.name = "noise";
    // The fixed seed gives the same noise, and so the same file, on every run. The arithmetic
    // wraps at 32 bits, and the top byte is used because the low bits of such a generator repeat
    // quickly.
    uint32_t seed = 5;
    for (int k = 0; k < 4096; ++k) {
        seed = seed * 1664525u + 1013904223u;
        noise.data.push_back(static_cast<int16_t>(static_cast<int8_t>(seed >> 24)));
    }
    noise.loop = true;
    noise.loop_end = 4096;
    song.samples = {saw, noise};

    itwriter::Instrument lead = itwriter::Instrument::of_sample("lead", 1);
    lead.nna = 1;  // continue, filtered, in the background
    lead.fadeout = 64;
    lead.filter_resonance = 0x80 | 96;
    // Filter envelope, on and looping. Its loop ends at node 2, tick 24.
    lead.pitch.flags = 0x80 | 0x01 | 0x02;
    lead.pitch.nodes = {{-32, 0}, {24, 12}, {-8, 24}};
    lead.pitch.loop_end = 2;
    itwriter::Instrument hat = itwriter::Instrument::of_sample("hat", 2);
    hat.filter_cutoff = 0x80 | 100;
    hat.filter_resonance = 0x80 | 40;
    hat.volume.flags = 0x01;
    hat.volume.nodes = {{64, 0}, {0, 4}};
    itwriter::Instrument bass = itwriter::Instrument::of_sample("bass", 1);
    song.instruments = {lead, hat, bass};

    // IT's macro table has 9 global entries, 16 for SF0 to SFF and 128 for Z80 to ZFF. So slot 9
    // is SF0, slot 25 is Z80, and 25 + 0x10 is Z90, which sets the cut-off to a fixed 0x30.
    song.midi_config.resize(153);
    song.midi_config[9] = "F0F000z";
    song.midi_config[10] = "F0F001z";
    song.midi_config[11] = "F0F0 00 zz";  // the cut-off, then a stray byte
    song.midi_config[25 + 0x10] = "F0F00030";
    auto& p = song.add_pattern(32);
    const char* leads[] = {"C-5", "G-5", "D#5", "A#4"};
    for (int r = 0; r < 32; ++r) {
        if (r % 8 == 0) p.at(r, 0) = {itwriter::note(leads[r / 8]), 1, 48};
        // Odd rows carry no note or instrument but still set volume 40.
        p.at(r, 1) = {r % 2 == 0 ? itwriter::note("C-7") : itwriter::no_note,
                      static_cast<uint8_t>(r % 2 == 0 ? 2 : 0), 40};
        if (r % 4 == 0) p.at(r, 2) = {itwriter::note(r % 8 == 0 ? "C-3" : "G-3"), 3, 64};
        p.at(r, 2).effect = 'Z';
        // Rows 0 to 23 raise the parameter from 8 to 100 through the channel's active macro; from
        // row 24 on, values of 0x88 and up choose fixed macros instead.
        p.at(r, 2).param = static_cast<uint8_t>(r < 24 ? 0x08 + r * 4 : 0x88 + r % 8);
    }
    // The order of rows matters on this channel: SF1 makes Zxx mean resonance before Z70 at row 8,
    // Z90 at row 16 uses its fixed macro, and SF2 at row 20 selects the macro with the stray byte
    // for Z10 a row later.
    p.at(0, 1).effect = 'S';
    p.at(0, 1).param = 0xF1;
    p.at(8, 1).effect = 'Z';
    p.at(8, 1).param = 0x70;
    p.at(16, 1).effect = 'Z';
    p.at(16, 1).param = 0x90;
    p.at(20, 1).effect = 'S';
    p.at(20, 1).param = 0xF2;
    p.at(21, 1).effect = 'Z';
    p.at(21, 1).param = 0x10;
    return itwriter::write_it(song);
}

bool save(const std::vector<uint8_t>& bytes, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too. Its
    // result counts because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // &= does not short-circuit, so one failed file does not stop the others from being written;
    // the exit status still reports it.
    bool ok = true;
    ok &= xmwriter::write_xm_file(effects_song(true), dir + "/effects_linear.xm");
    ok &= xmwriter::write_xm_file(effects_song(false), dir + "/effects_amiga.xm");

    Song full = effects_song(true);
    for (auto& p : full.patterns) p.packing = xmwriter::Packing::full;
    // Sets both loop bits, a combination XM gives no meaning, and the 16-bit flag on data made as
    // 8-bit.
    full.instruments[1].samples[0].type = 0x13;
    ok &= xmwriter::write_xm_file(full, dir + "/unpacked.xm");

    Song wide;
    wide.channel_count = 32;
    wide.orders = {0, 0};
    auto& p = wide.add_pattern(4);
    // Spreads 32 notes over four rows, eight to a row, with channel 5 on row 1 playing note 35.
    // Effect 0xE with 0xC2 cuts each note at tick 2.
    for (int c = 0; c < 32; ++c)
        p.at(c % 4, c) = {static_cast<uint8_t>(30 + c), 1, 0x40, 0x0E, 0xC2};
    add_instruments(wide);
    ok &= xmwriter::write_xm_file(wide, dir + "/wide.xm");

    Song odd = effects_song(true);
    xmwriter::Sample stray = xmwriter::Sample::from_frames16({});
    // Seven bytes of a 16-bit sample are three frames and half of one. It is inserted first, so
    // the loader must get past it correctly to find the next sample's data.
    stray.length_bytes = 7;
    stray.raw_data = std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7};
    odd.instruments[1].samples.insert(odd.instruments[1].samples.begin(), stray);
    // The orders play pattern 0 twice, so the pattern without data is reached in play and not only
    // in loading.
    odd.patterns[0].omit_data = true;
    ok &= xmwriter::write_xm_file(odd, dir + "/odd.xm");

    // The other layouts and encodings the XM loader reads.
    ok &= save(xm_loader_songs::old_version(0x0102), dir + "/version_102.xm");
    ok &= save(xm_loader_songs::old_version(0x0103), dir + "/version_103.xm");
    ok &= save(xm_loader_songs::adpcm_file(), dir + "/adpcm.xm");
    ok &= xmwriter::write_xm_file(xm_loader_songs::many_samples(), dir + "/many_samples.xm");

    ok &= save(mod_song("M.K.", 4, false), dir + "/protracker.mod");
    ok &= save(mod_song("", 4, true), dir + "/soundtracker.mod");
    ok &= save(mod_song("6CHN", 6, false), dir + "/six.mod");
    // FLT8 keeps an eight-channel pattern as two four-channel ones in a row, so the two patterns
    // written with 4 channels make one pair.
    ok &= save(mod_song("FLT8", 4, false), dir + "/flt8.mod");
    ok &= s3mwriter::write_s3m_file(s3m_song(2, 0), dir + "/effects.s3m");
    // The 1 marks signed samples; 0x50 joins S3M's Amiga limits (0x10) and fast volume slides
    // (0x40).
    ok &= s3mwriter::write_s3m_file(s3m_song(1, 0x50), dir + "/signed_fast_amiga.s3m");
    ok &= save(it_song(true, 0x01 | 0x08, 0x0214), dir + "/instruments.it");
    // Leaving out 0x08 selects Amiga slides, 0x10 asks for old effects and 0x20 links the memory
    // of G with E and F. A cmwt below 0x200 marks IT's old instrument layout.
    ok &= save(it_song(true, 0x01 | 0x10 | 0x20, 0x0100), dir + "/old_amiga_gxx.it");
    ok &= save(it_song(false, 0x01 | 0x08, 0x0214), dir + "/samples.it");
    ok &= save(filter_song(), dir + "/filters.it");
    ok &= save(panning_song(), dir + "/panning.it");

    // A song just as constructed, with nothing added, as the smallest XM seed.
    std::vector<uint8_t> empty = xmwriter::write_xm(Song{});
    ok &= save(empty, dir + "/empty.xm");
    return ok ? 0 : 1;
}
