// Snapshots of the whole playing state a few seconds apart, from which any frame is reached by a
// short silent run. A silent engine of their own plays the song ahead to make them, only as far
// as a seek asks.
#ifndef YOLKA_LIBRARY_SEEK_SNAPSHOTS_H
#define YOLKA_LIBRARY_SEEK_SNAPSHOTS_H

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
    // The engine's channels and voices in use (the others never sound). IT's: only the channels
    // touched so far and their voices (the rest are as playback started).
    std::vector<MusicChannel> channels;
    std::vector<MixVoice> voices;
    std::vector<MixVoice> partners;  // IT: voices engine_channel_count on, of those channels
    int32_t channels_touched;
    std::vector<int8_t> finetunes;  // of every sample, when the song uses E5x
};

class SeekSnapshots {
  public:
    // `song` is the loaded song. `finetunes` point to the finetunes of every sample when the song
    // changes them as it plays (E5x), and `loaded` holds their values as loaded.
    SeekSnapshots(const Module& song, int32_t rate, std::vector<int8_t*> finetunes,
                  std::vector<int8_t> loaded);

    // The last snapshot at or before block `block`, playing ahead as far as needed. Throws
    // std::bad_alloc.
    const Snapshot* before(int64_t block);
    // Puts a snapshot's state into `engine` (its song copy, channels, voices) and the samples'
    // finetunes.
    void restore(const Snapshot& snapshot, Engine& engine) const;

  private:
    void play_block();
    void take();
    // The samples' finetunes belong to whichever engine plays: the silent engine's are swapped
    // in and out around its runs.
    void swap_finetunes();

    Module song_;
    Engine engine_;
    int32_t block_frames_;
    int64_t next_block_ = 0;  // the next block the silent engine plays
    TickInfo playing_{};
    std::vector<std::unique_ptr<Snapshot>> snapshots_;
    int64_t interval_;  // blocks
    std::vector<int8_t*> finetunes_;
    std::vector<int8_t> own_finetunes_;
};

}  // namespace yolka

#endif
