// Songs built in memory for replay tests: patterns of cells, instruments and samples, wired into a
// Module and started with the same resets as playback.
#ifndef YOLKA_TESTS_SONG_BUILDER_H
#define YOLKA_TESTS_SONG_BUILDER_H

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"

namespace yolka::test {

struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

class TestSong {
  public:
    // One pattern of `rows` rows at order 0; linear periods, speed 6, 125 BPM.
    explicit TestSong(int channel_count, int rows = 64) {
        module.channel_count = static_cast<int16_t>(channel_count);
        module.flags = 1;
        module.default_speed = 6;
        module.default_bpm = 125;
        module.initial_global_volume = 64;
        module.song_length = 1;
        module.tick_callback = module_tick;
        add_pattern(rows);
    }
    TestSong(const TestSong&) = delete;
    TestSong& operator=(const TestSong&) = delete;

    // Appends a pattern of empty rows; gives its number.
    int add_pattern(int rows) {
        cells_.emplace_back(static_cast<size_t>(rows) * module.channel_count, NoteCell{});
        patterns_.push_back(Pattern{rows, nullptr});
        wire();
        return static_cast<int>(patterns_.size()) - 1;
    }

    void set_orders(std::initializer_list<int> orders) {
        int i = 0;
        for (int number : orders) module.order_table[i++] = static_cast<uint8_t>(number);
        module.song_length = static_cast<int16_t>(orders.size());
        wire();
    }

    void put(int pattern, int row, int channel, Cell c) {
        cells_[pattern][static_cast<size_t>(row) * module.channel_count + channel] =
            NoteCell{c.note, c.instrument, c.volume, c.effect, c.param};
    }
    void put(int row, int channel, Cell c) { put(0, row, channel, c); }

    // Appends an instrument whose slots all name the empty sample and whose map selects slot 0;
    // gives its 1-based number as used in cells.
    int add_instrument() {
        Instrument ins{};
        for (Sample*& slot : ins.samples) slot = &empty_sample;
        instruments_.push_back(ins);
        wire();
        return static_cast<int>(instruments_.size());
    }
    Instrument& instrument(int number) { return instruments_[number - 1]; }

    // Appends a sample of `length` frames holding a square wave to the instrument's next slot.
    // Loop mode 1 plays once; 2 and 4 loop over [loop_start, loop_start + loop_length).
    Sample& add_sample(int instrument_number, uint32_t length, uint8_t loop_mode = 1,
                       uint32_t loop_start = 0, uint32_t loop_length = 0) {
        std::vector<int16_t>& data = data_.emplace_back(length + 8, 0);
        for (uint32_t i = 0; i < length; ++i) data[i] = (i / 16) % 2 ? 12000 : -12000;
        Sample& s = samples_.emplace_back();
        s.data = data.data();
        s.length = length;
        s.loop_mode = loop_mode;
        s.loop_start = loop_mode == 1 ? 0 : loop_start;
        s.loop_length = loop_mode == 1 ? length : loop_length;
        if (loop_mode == 2) data[s.loop_start + s.loop_length] = data[s.loop_start];
        if (loop_mode == 4)
            data[s.loop_start + s.loop_length] = data[s.loop_start + s.loop_length - 1];
        s.volume = 64;
        s.pan = 128;
        s.bits = 16;
        Instrument& ins = instrument(instrument_number);
        ins.samples[ins.sample_count++] = &s;
        return s;
    }

    // Playback's resets; call after building and before the first tick.
    void start() {
        wire();
        reset_playback(module);
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) module_tick(&module);
    }

    // Runs `count` whole rows: each row tick and the later ticks of its row.
    void run_rows(int count) {
        for (int i = 0; i < count; ++i) {
            tick();
            while (module.tick != 0) tick();
        }
    }

    Module module{};

  private:
    void wire() {
        for (size_t i = 0; i < patterns_.size(); ++i) patterns_[i].cells = cells_[i].data();
        module.patterns = patterns_.data();
        module.pattern_slots = static_cast<int32_t>(patterns_.size());
        module.pattern_count = module.pattern_slots;
        module.instruments = instruments_.empty() ? nullptr : instruments_.data();
        module.instrument_count = static_cast<int16_t>(instruments_.size());
    }

    std::vector<std::vector<NoteCell>> cells_;
    std::vector<Pattern> patterns_;
    std::vector<Instrument> instruments_;
    std::deque<Sample> samples_;
    std::deque<std::vector<int16_t>> data_;
};

}  // namespace yolka::test

#endif
