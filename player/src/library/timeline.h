// The song's timeline, found by playing it silently ahead of the listener: where each pass
// begins, where each row is first played, and snapshots of the whole playing state from which
// any frame can be reached by a short silent run.
#ifndef YOLKA_LIBRARY_TIMELINE_H
#define YOLKA_LIBRARY_TIMELINE_H

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine.h"

namespace yolka {

// The tick playing at some frame, as the position reports it.
struct TickInfo {
    int32_t order, pattern, row, tick, speed, bpm;
};

// The tick that just ran, given the tick counter as it stood before it ran.
TickInfo tick_info_after(const Module& song, int32_t tick);

// Everything that changes while the song plays, at the start of one block.
struct Snapshot {
    int64_t block;
    TickInfo playing;  // the tick in progress at the block's first frame
    Module song;       // its playback fields; the pointers are the loaded song's own
    MusicChannel channels[channel_limit];
    MixVoice voices[mixed_voice_count];  // the voices above these never sound
    std::vector<int8_t> finetunes;       // of every sample, when the song uses E5x
};

// What decides the song's way through its orders from a row on. Two passes that begin with the
// same one take the same time, and so do all passes after them.
struct PassStart {
    int32_t order, row, tick, speed, bpm, delay, next_order, next_row;
    int32_t loop_row[channel_limit];
    int32_t loop_count[channel_limit];
    bool operator==(const PassStart&) const = default;
};

class Timeline {
  public:
    // `song` is the loaded song; the timeline plays its own copy of the playback fields.
    Timeline(Module& song, int32_t rate, std::vector<int8_t*> finetunes);

    int32_t block_frames() const { return block_frames_; }

    // Frame where pass `pass` begins (pass 0 at 0); scans as far as needed. -1 when the
    // snapshots could not be kept (out of memory).
    int64_t pass_start(int64_t pass);
    // The pass that plays at `frame`.
    int64_t pass_at(int64_t frame);
    // Frame where row `row` of order `order` first starts in pass 0; -1 when it never does.
    int64_t first_row_frame(int order, int row);

    // The last snapshot at or before block `block` (scanning as far as needed); null when out
    // of memory.
    const Snapshot* snapshot_before(int64_t block);
    // Puts a snapshot's state into `engine` (its song copy, channels, voices) and the samples'
    // finetunes.
    void restore(const Snapshot& snapshot, Engine& engine) const;

    // The finetunes of the song's samples (which the E5x effect changes as the song plays)
    // belong to whichever engine plays: these swap the scanner's in and out around its runs.
    void swap_finetunes(std::vector<int8_t>& other) const;

    // False once memory ran out while scanning: nothing more can be found.
    bool usable() const { return !out_of_memory_; }

  private:
    bool scan_block();  // false when out of memory
    void take_snapshot();
    void end_pass(int64_t frame);
    PassStart pass_signature() const;

    Module scan_song_;
    Engine scan_;
    int32_t block_frames_;
    int64_t scan_block_ = 0;  // next block the scanner mixes
    int64_t longest_pass_frames_;
    std::bitset<256 * 256> played_;
    std::vector<int64_t> pass_starts_{0};
    std::vector<PassStart> signatures_;  // of passes 1, 2, ... as they began
    int64_t period_from_ = -1;           // passes from here on are all period_ frames long
    int64_t period_ = 0;
    std::vector<int64_t> first_row_;  // pass 0, by order * 256 + row
    std::vector<std::unique_ptr<Snapshot>> snapshots_;
    int64_t snapshot_interval_;       // blocks
    std::vector<int8_t*> finetunes_;  // of every sample, when the song uses E5x
    std::vector<int8_t> scan_finetunes_;
    TickInfo playing_{};
    bool out_of_memory_ = false;
};

}  // namespace yolka

#endif
