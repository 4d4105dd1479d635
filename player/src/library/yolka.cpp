// The library's C interface on the engine: each player an Engine of its own, fed block by
// block, with a timeline walked for durations and snapshots made for seeking.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "format.h"
#include "ft2_rules.h"
#include "memory_stream.h"
#include "mod_loader.h"
#include "pcm16.h"
#include "player_record.h"
#include "replay.h"
#include "short_text.h"
#include "track_row.h"

using namespace yolka;

// The timeline goes first because it holds a reference to the song and pointers to its samples'
// finetunes. The text is freed with std::free because load() gets it from calloc.
yolka_player::~yolka_player() {
    timeline.reset();
    song_release(song);
    std::free(text);
}

namespace {

// Why this thread's last load failed (yolka_load_error); only loads set it.
thread_local char load_error[sizeof SongText::problem];

// The outcome of a load: in *status, and, for a failure, in load_error (the status's own text
// unless the loader gave a reason).
void set_status(yolka_status* status, yolka_status value, const char* reason = nullptr) {
    if (status != nullptr) *status = value;
    // A success empties load_error, so an earlier failure's reason does not linger on the thread.
    // The reason is copied, so it need not outlive the call.
    const char* text = value == YOLKA_OK   ? ""
                       : reason != nullptr ? reason
                                           : yolka_status_text(value);
    ShortText(load_error).text(text);
}

// True when a cell in a stored pattern carries E5x, whether or not playback ever reaches it.
// Patterns that have no cells of their own (null, or one of the two shared arrays) are passed
// over.
bool uses_set_finetune(const Module& song) {
    for (int p = 0; p < song.pattern_slots; ++p) {
        const Pattern& pattern = song.patterns[p];
        if (pattern.cells == nullptr || pattern.cells == empty_pattern_cells ||
            pattern.cells == missing_pattern_cells) {
            continue;
        }
        const int64_t count = static_cast<int64_t>(pattern.row_count) * song.channel_count;
        for (int64_t i = 0; i < count; ++i) {
            const NoteCell& c = pattern.cells[i];
            // Effect 14 is E, and the high half of the parameter picks the subcommand: a parameter
            // of 0x53 gives 5 and matches, 0x35 gives 3 and does not.
            if (c.effect == 14 && (c.param >> 4) == 5) return true;
        }
    }
    return false;
}

// Pointers to the finetunes themselves, so a seek can write the old values back into the samples.
// They stay valid as long as the song does. The list is empty when no cell uses E5x, and the
// timeline then has no finetunes to keep.
std::vector<int8_t*> sample_finetunes(const Module& song) {
    std::vector<int8_t*> out;
    if (!uses_set_finetune(song)) return out;
    for (int i = 0; i < song.instrument_count; ++i) {
        const Instrument& ins = song.instruments[i];
        for (int j = 0; j < ins.sample_count && j < 16; ++j) {
            // The shared empty_sample belongs to no instrument in particular, so it is left out
            // along with null entries. The loop reads at most 16 entries, whatever sample_count
            // says.
            if (ins.samples[j] != nullptr && ins.samples[j] != &empty_sample) {
                out.push_back(&ins.samples[j]->finetune);
            }
        }
    }
    return out;
}

// Mixes the player's next block: aloud into p.block, or silently (only moving the state on).
void mix_block(yolka_player& p, bool aloud) {
    if (aloud) {
        // The last tick of the outgoing block is still sounding when the new block begins, until
        // that block's own first tick. A block without ticks leaves playing_at_start as it was.
        // This has to come before tick_count is cleared.
        p.playing_at_start = p.tick_count > 0 ? p.ticks[p.tick_count - 1].info : p.playing_at_start;
        p.tick_count = 0;
        std::fill(p.block.begin(), p.block.end(), 0.0f);
    }
    // The callback runs at each tick that falls in the block, with `at` as the tick's frame offset
    // there. It advances the song and, when aloud, records what plays from that frame on for
    // yolka_get_position.
    mix_song(p.live, aloud ? p.block.data() : nullptr, p.block_frames, [&p, aloud](int32_t at) {
        // Read before replay_tick, which moves the song on; tick_info_after needs the number of
        // the tick being played.
        const int32_t tick = p.live_song.tick;
        replay_tick(p.live);
        const TickInfo info = tick_info_after(p.live_song, tick);
        if (!aloud) {
            // A silent block keeps no tick list, so the latest tick goes straight to
            // playing_at_start, ready for the block that follows.
            p.playing_at_start = info;
            return;
        }
        // A block holds a handful of ticks at most; should it hold more, the last one wins.
        const int slot = std::min(p.tick_count, yolka_player::tick_capacity - 1);
        p.ticks[slot] = {at, info};
        p.tick_count = slot + 1;
    });
}

// Puts the player at `frame` of the timeline, exactly as an uninterrupted render would be there.
yolka_status seek_frame(yolka_player& p, int64_t frame) {
    // A target past the end is pulled back to the end, where render hands out nothing more. An
    // endless player has end_frame -1 and no such limit.
    const int64_t target = p.end_frame >= 0 ? std::min(frame, p.end_frame) : frame;
    const int64_t block = target / p.block_frames;
    const Snapshot* snapshot = p.timeline->snapshot_before(block);
    if (snapshot == nullptr) return YOLKA_ERROR_MEMORY;
    p.timeline->restore(*snapshot, p.live);
    p.playing_at_start = snapshot->playing;
    // Forgets the ticks of the block played before the seek; otherwise the next aloud mix_block
    // would take the last of them for the tick playing at its start, over the snapshot's.
    p.tick_count = 0;
    // Runs silently from the snapshot to the target's block, then mixes that block aloud. With
    // blocks of 1000 frames, target 2500 and a snapshot at block 0, blocks 0 and 1 run silently,
    // block 2 is mixed, and offset becomes 500.
    for (int64_t b = snapshot->block; b < block; ++b) mix_block(p, false);
    mix_block(p, true);
    p.block_index = block;
    p.offset = static_cast<int32_t>(target - block * p.block_frames);
    p.frame = target;
    return YOLKA_OK;
}

// Sets end_frame to where the first unwanted pass would begin: a repeat_count of 0 ends at the
// start of pass 1, a count of 2 at the start of pass 3, after three passes. A negative count means
// no end, stored as -1. When memory runs out, end_frame keeps its old value.
yolka_status find_end(yolka_player& p) {
    if (p.repeat_count < 0) {
        p.end_frame = -1;
        return YOLKA_OK;
    }
    const int64_t end = p.timeline->pass_start(static_cast<int64_t>(p.repeat_count) + 1);
    if (end < 0) return YOLKA_ERROR_MEMORY;
    p.end_frame = end;
    return YOLKA_OK;
}

// The rules table a song plays by under `rules`: FastTracker 2's own for XM and the
// multi-channel MODs unless the greeting's are asked for; the loader's for every other form.
const ModuleFormat* rules_table(const yolka_player& p, yolka_rules rules) {
    // Tests loaded_format and not song->format, because the latter holds the chosen table once
    // loading is done and could no longer tell which form was loaded. A null loaded_format is
    // treated as XM.
    if (rules == YOLKA_RULES_TRACKER) {
        if (p.loaded_format == nullptr || p.loaded_format == &xm_format) return &xm_ft2_format;
        if (p.loaded_format == &mod_fasttracker_format) return &mod_ft2_format;
    }
    return p.loaded_format;
}

// Playback from the song's start under the song's rules table: the live engine, the timeline
// and the first block, as loading leaves them.
yolka_status start_playback(yolka_player& p) {
    const uint32_t muted = p.live.muted_tracks;
    // The engine plays on a copy, so p.song keeps its loaded state for the timeline and for a
    // later restart. The copy also carries song->format, which callers must therefore set before
    // calling this.
    p.live_song = *p.song;
    p.live.song = &p.live_song;
    p.live.rate = p.rate;
    reset_playback(p.live);
    p.live.muted_tracks = muted;
    // Built before the first block is mixed: the timeline takes the samples' finetunes as loaded,
    // and mixing runs ticks that may change them through E5x.
    p.timeline = std::make_unique<Timeline>(*p.song, p.rate, sample_finetunes(*p.song));
    const yolka_status result = find_end(p);
    if (result != YOLKA_OK) return result;
    // The start needs no snapshot: the live engine is there already.
    p.playing_at_start = tick_info_after(p.live_song, 0);
    p.tick_count = 0;
    p.block_index = 0;
    p.offset = 0;
    p.frame = 0;
    mix_block(p, true);
    return YOLKA_OK;
}

// The common path of both load functions. It returns a player that the caller owns, or null with
// the status and load_error set; once the player is allocated, each failure deletes it before
// returning.
yolka_player* load(MemoryFile& file, const yolka_options* options, yolka_status* status) {
    // A sample_rate of 0 asks for the default rate, and null options mean that rate and a single
    // pass. Repeats may be -1 for endless play but nothing lower.
    const int rate =
        options != nullptr && options->sample_rate != 0 ? options->sample_rate : YOLKA_DEFAULT_RATE;
    const int repeats = options != nullptr ? options->repeat_count : 0;
    if (rate < YOLKA_MIN_RATE || rate > YOLKA_MAX_RATE || repeats < -1) {
        set_status(status, YOLKA_ERROR_ARGUMENT);
        return nullptr;
    }
    auto* p = new (std::nothrow) yolka_player;
    if (p == nullptr) {
        set_status(status, YOLKA_ERROR_MEMORY);
        return nullptr;
    }
    try {
        p->song = static_cast<Module*>(song_alloc(sizeof(Module)));
        p->text = static_cast<SongText*>(std::calloc(1, sizeof(SongText)));
        // Thrown so that a failed allocation here, a no_memory outcome from the loader and a
        // failed vector all end in the one handler below.
        if (p->song == nullptr || p->text == nullptr) throw std::bad_alloc();
        FileStream stream = memory_stream(file);
        switch (song_load(*p->song, &stream, p->text)) {
            case LoadOutcome::ok:
                break;
            case LoadOutcome::not_xm:
                delete p;
                set_status(status, YOLKA_ERROR_FORMAT);
                return nullptr;
            case LoadOutcome::unreadable: {
                char reason[sizeof SongText::problem];
                // The reason lives in the player's text, which the delete frees, so it is copied
                // out first for set_status.
                ShortText(reason).text(p->text->problem);
                delete p;
                set_status(status, YOLKA_ERROR_UNREADABLE, reason);
                return nullptr;
            }
            case LoadOutcome::no_memory:
                throw std::bad_alloc();
        }
        // This is not a failure: the song loads and plays, and the text is kept for
        // yolka_song_warning.
        if (p->song->adlib_instruments > 0) {
            ShortText(p->warning)
                .text("AdLib instruments are not played: ")
                .number(p->song->adlib_instruments)
                .text(" of ")
                .number(p->song->instrument_count)
                .text(" stay silent.");
        }
        p->rate = rate;
        p->repeat_count = repeats;
        p->block_frames = block_frames_at(rate);
        // Two floats per frame, left then right; mix_block relies on this size when it passes the
        // block to the mixer.
        p->block.assign(static_cast<size_t>(p->block_frames) * 2, 0.0f);
        // Saved before the next line replaces song->format, since rules_table needs the loader's
        // own table to switch rules in either direction.
        p->loaded_format = p->song->format;
        p->song->format = rules_table(*p, p->rules);
        const yolka_status result = start_playback(*p);
        if (result != YOLKA_OK) {
            delete p;
            set_status(status, result);
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        delete p;
        set_status(status, YOLKA_ERROR_MEMORY);
        return nullptr;
    }
    set_status(status, YOLKA_OK);
    return p;
}

// Hands out frames of the mixed blocks through `convert(from, count, out_at)`.
template <typename Convert>
size_t render(yolka_player* p, size_t frames, Convert&& convert) {
    // Returns the number of frames handed out, which is less than asked only when the song ends.
    // The offset runs from 0 to block_frames, and frame moves in step with it.
    if (p == nullptr || frames == 0) return 0;
    size_t written = 0;
    while (written < frames) {
        if (p->end_frame >= 0 && p->frame >= p->end_frame) break;
        // Reached when a request runs across blocks, and also when the player had stopped at its
        // end exactly on a block's edge and a larger repeat count has since moved that end.
        if (p->offset == p->block_frames) {
            mix_block(*p, true);
            ++p->block_index;
            p->offset = 0;
        }
        // The least of what is still wanted, what is left in the block and what is left before the
        // end. With 1000-frame blocks, offset 900 and 250 frames asked, the first turn gives 100
        // and the next 150. It is at least 1 here, so the loop always moves on.
        int64_t n =
            std::min<int64_t>(static_cast<int64_t>(frames - written), p->block_frames - p->offset);
        if (p->end_frame >= 0) n = std::min(n, p->end_frame - p->frame);
        convert(p->block.data() + static_cast<size_t>(p->offset) * 2, static_cast<int32_t>(n),
                written);
        p->offset += static_cast<int32_t>(n);
        p->frame += n;
        written += static_cast<size_t>(n);
    }
    // Mix ahead, so that the position always names the tick of the next frame.
    if (p->offset == p->block_frames && !(p->end_frame >= 0 && p->frame >= p->end_frame)) {
        mix_block(*p, true);
        ++p->block_index;
        p->offset = 0;
    }
    return written;
}

// The block's frames through the stereo separation and times the gain; the block itself when
// both leave them as they are.
const float* scaled(yolka_player& p, const float* from, int32_t frames) {
    // The mixed block itself is never altered, so a new gain or separation applies to the next
    // frame handed out, even within a block already mixed. The result may be p.scaled's storage,
    // which the next call overwrites.
    if (p.gain == 1.0f && p.separation == 100) return from;
    p.scaled.resize(static_cast<size_t>(frames) * 2);
    if (p.separation == 100) {
        for (size_t i = 0; i < p.scaled.size(); ++i) p.scaled[i] = from[i] * p.gain;
        return p.scaled.data();
    }
    // Each side keeps (1 + s) / 2 of itself and takes (1 - s) / 2 of the other: s = 0 is mono,
    // 1 the song's own panning, 2 each side less half the other.
    const float s = static_cast<float>(p.separation) / 100.0f;
    // Separation 50 at gain 1 gives own 0.75 and other 0.25, so a left of 100 against a right of 0
    // becomes 75 and 25.
    const float own = (1.0f + s) * 0.5f * p.gain;
    const float other = (1.0f - s) * 0.5f * p.gain;
    for (size_t i = 0; i < p.scaled.size(); i += 2) {
        const float left = from[i];
        const float right = from[i + 1];
        p.scaled[i] = left * own + right * other;
        p.scaled[i + 1] = right * own + left * other;
    }
    return p.scaled.data();
}

// Rounds down: at 44100 Hz, frame 44099 is still 999 ms and frame 44100 is 1000.
int64_t frames_to_ms(const yolka_player& p, int64_t frames) {
    return frames * 1000 / p.rate;
}

}  // namespace

extern "C" {

yolka_player* yolka_load_memory(const void* data, size_t size, const yolka_options* options,
                                yolka_status* status) {
    if (data == nullptr) {
        set_status(status, YOLKA_ERROR_ARGUMENT);
        return nullptr;
    }
    // The length is held in 32 signed bits, so a larger size is cut to INT32_MAX rather than
    // wrapping to a negative one.
    MemoryFile file{static_cast<const uint8_t*>(data),
                    static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)), 0};
    return load(file, options, status);
}

yolka_player* yolka_load_file(const char* path, const yolka_options* options,
                              yolka_status* status) {
    if (path == nullptr) {
        set_status(status, YOLKA_ERROR_ARGUMENT);
        return nullptr;
    }
    FILE* in = std::fopen(path, "rb");
    struct stat info {};
    // On some systems fopen succeeds on a directory and only the reads fail, so the type is
    // checked here to report an open error. The order matters: fstat needs an open file, and info
    // is filled only once fstat succeeds.
    if (in == nullptr || fstat(fileno(in), &info) != 0 || S_ISDIR(info.st_mode)) {
        if (in != nullptr) std::fclose(in);
        set_status(status, YOLKA_ERROR_OPEN);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    bool failed = false;
    try {
        uint8_t chunk[65536];
        // Songs longer than the loader can address read as if cut there.
        while (bytes.size() < static_cast<size_t>(INT32_MAX)) {
            const size_t got = std::fread(chunk, 1, sizeof chunk, in);
            bytes.insert(bytes.end(), chunk, chunk + got);
            // A short read means either the end or an error; ferror tells them apart after the
            // loop, and must be asked before the file is closed.
            if (got < sizeof chunk) break;
        }
        failed = std::ferror(in) != 0;
    } catch (const std::bad_alloc&) {
        std::fclose(in);
        set_status(status, YOLKA_ERROR_MEMORY);
        return nullptr;
    }
    std::fclose(in);
    if (failed) {
        set_status(status, YOLKA_ERROR_READ);
        return nullptr;
    }
    // An empty file has no signature either; the loader says so.
    static const uint8_t nothing = 0;
    // An empty vector's data() may be null, which yolka_load_memory refuses as a bad argument, so
    // it gets the address of a dummy byte with size 0. A read that overshot INT32_MAX is cut there
    // too.
    return yolka_load_memory(bytes.empty() ? &nothing : bytes.data(), bytes.size(), options,
                             status);
}

// Points at the calling thread's own buffer, so the text changes with that thread's next load. It
// is empty after a success.
const char* yolka_load_error(void) {
    return load_error;
}

void yolka_free(yolka_player* player) {
    delete player;
}

size_t yolka_render_s16(yolka_player* player, int16_t* stereo, size_t frames) {
    if (stereo == nullptr) return 0;
    return render(player, frames, [&](const float* from, int32_t n, size_t at) {
        // `at` counts frames already written in this call; doubled, it gives the sample position
        // in the interleaved output. render returns before calling this when player is null.
        clip_to_pcm16(stereo + at * 2, scaled(*player, from, n), n);
    });
}

size_t yolka_render_f32(yolka_player* player, float* stereo, size_t frames) {
    if (stereo == nullptr) return 0;
    return render(player, frames, [&](const float* from, int32_t n, size_t at) {
        const float* mix = scaled(*player, from, n);
        float* out = stereo + at * 2;
        for (int32_t i = 0; i < n * 2; ++i) {
            float value = mix[i];
            // Written as a negated comparison so that NaN, which compares false with everything,
            // also lands on the lower limit instead of reaching the output. The mix is on the
            // 16-bit scale: -32768 becomes -1.0, and 32767 just under 1.0.
            if (!(value > -32768.0f)) value = -32768.0f;
            if (value > 32767.0f) value = 32767.0f;
            out[i] = value * (1.0f / 32768.0f);
        }
    });
}

// Fills a zeroed local first, so the sample sum starts at 0 and *info stays untouched on a bad
// argument. The title and tracker point into the player's text and last until yolka_free.
yolka_status yolka_get_song_info(const yolka_player* player, yolka_song_info* info) {
    if (player == nullptr || info == nullptr) return YOLKA_ERROR_ARGUMENT;
    const Module& song = *player->song;
    yolka_song_info out{};
    out.title = player->text->title;
    out.tracker = player->text->tracker;
    out.channels = song.channel_count;
    out.orders = song.song_length;
    out.restart_order = song.restart_position;
    out.patterns = song.pattern_slots;
    out.instruments = song.instrument_count;
    for (int i = 0; i < song.instrument_count; ++i) out.samples += song.instruments[i].sample_count;
    out.frequency_table =
        (song.flags & 1) != 0 ? YOLKA_FREQUENCIES_LINEAR : YOLKA_FREQUENCIES_AMIGA;
    out.initial_speed = song.default_speed;
    out.initial_bpm = song.default_bpm;
    // The length of one pass, whatever the repeat count. Asking may walk the timeline further even
    // though the player is const. duration_ms covers all the passes and is -1 for endless play.
    const int64_t pass_end = player->timeline->pass_start(1);
    out.pass_ms = pass_end >= 0 ? frames_to_ms(*player, pass_end) : -1;
    out.duration_ms = player->end_frame >= 0 ? frames_to_ms(*player, player->end_frame) : -1;
    out.sample_rate = player->rate;
    *info = out;
    return YOLKA_OK;
}

const char* yolka_instrument_name(const yolka_player* player, int instrument) {
    if (player == nullptr || instrument < 0 || instrument >= player->song->instrument_count) {
        return nullptr;
    }
    return player->text->instruments[instrument];
}

int yolka_instrument_sample_count(const yolka_player* player, int instrument) {
    if (player == nullptr || instrument < 0 || instrument >= player->song->instrument_count) {
        return 0;
    }
    return player->song->instruments[instrument].sample_count;
}

const char* yolka_sample_name(const yolka_player* player, int instrument, int sample) {
    // The count is 0 for a null player or a bad instrument, so this one test also keeps the next
    // line from using either.
    if (sample < 0 || sample >= yolka_instrument_sample_count(player, instrument)) return nullptr;
    return player->text->samples[instrument][sample];
}

yolka_status yolka_get_position(const yolka_player* player, yolka_position* position) {
    if (player == nullptr || position == nullptr) return YOLKA_ERROR_ARGUMENT;
    const yolka_player& p = *player;
    TickInfo info = p.playing_at_start;
    // Picks the last tick that starts at or before the next frame. With ticks at offsets 200 and
    // 700, offset 500 gives the first, while offset 150 comes before both and keeps
    // playing_at_start.
    for (int i = 0; i < p.tick_count && p.ticks[i].offset <= p.offset; ++i) info = p.ticks[i].info;
    yolka_position out{};
    out.order = info.order;
    out.pattern = info.pattern;
    out.row = info.row;
    out.tick = info.tick;
    out.speed = info.speed;
    out.bpm = info.bpm;
    out.frame = p.frame;
    out.time_ms = frames_to_ms(p, p.frame);
    out.ended = p.end_frame >= 0 && p.frame >= p.end_frame ? 1 : 0;
    // At the end, frame is already the start of the pass after the last, so the repeat count is
    // reported instead: a song played once ends in pass 0, not pass 1.
    const int64_t pass = std::max<int64_t>(p.timeline->pass_at(p.frame), 0);
    out.pass = static_cast<int>(
        std::min<int64_t>(out.ended && p.repeat_count >= 0 ? p.repeat_count : pass, INT32_MAX));
    *position = out;
    return YOLKA_OK;
}

yolka_status yolka_seek_ms(yolka_player* player, int64_t ms) {
    if (player == nullptr) return YOLKA_ERROR_ARGUMENT;
    // Far beyond any song: keeps the product below overflow.
    const int64_t limit = INT64_MAX / YOLKA_MAX_RATE - 1000;
    const int64_t t = std::clamp<int64_t>(ms, 0, limit);
    // Rounds up, so that the position read back is not a millisecond early: 1 ms at 44100 Hz is
    // 44.1 frames, and frame 45 reads as 1 ms where frame 44 would read as 0.
    const int64_t frame = (t * player->rate + 999) / 1000;
    try {
        return seek_frame(*player, frame);
    } catch (const std::bad_alloc&) {
        return YOLKA_ERROR_MEMORY;
    }
}

yolka_status yolka_seek_order_row(yolka_player* player, int order, int row) {
    if (player == nullptr) return YOLKA_ERROR_ARGUMENT;
    // Finds the row in pass 0, so a seek from a later pass goes back to the first. A row that pass
    // never plays is refused, and the player stays where it was.
    const int64_t frame = player->timeline->first_row_frame(order, row);
    if (frame < 0) return YOLKA_ERROR_ARGUMENT;
    try {
        return seek_frame(*player, frame);
    } catch (const std::bad_alloc&) {
        return YOLKA_ERROR_MEMORY;
    }
}

// Moves the end without moving the player. If the new end lies at or before the current frame,
// render hands out nothing and the position reads as ended. On failure the previous count is put
// back.
yolka_status yolka_set_repeat_count(yolka_player* player, int repeat_count) {
    if (player == nullptr || repeat_count < -1) return YOLKA_ERROR_ARGUMENT;
    const int previous = player->repeat_count;
    player->repeat_count = repeat_count;
    const yolka_status result = find_end(*player);
    if (result != YOLKA_OK) {
        player->repeat_count = previous;
        find_end(*player);
    }
    return result;
}

int yolka_repeat_count(const yolka_player* player) {
    return player == nullptr ? 0 : player->repeat_count;
}

yolka_status yolka_set_gain(yolka_player* player, float gain) {
    // NaN would pass both range tests, since its comparisons are false, hence the separate
    // isfinite.
    if (player == nullptr || !std::isfinite(gain) || gain < 0.0f || gain > 16.0f) {
        return YOLKA_ERROR_ARGUMENT;
    }
    player->gain = gain;
    return YOLKA_OK;
}

float yolka_gain(const yolka_player* player) {
    return player == nullptr ? 0.0f : player->gain;
}

yolka_status yolka_set_stereo_separation(yolka_player* player, int percent) {
    if (player == nullptr || percent < 0 || percent > 200) return YOLKA_ERROR_ARGUMENT;
    player->separation = percent;
    return YOLKA_OK;
}

int yolka_stereo_separation(const yolka_player* player) {
    return player == nullptr ? 0 : player->separation;
}

yolka_status yolka_set_replay_rules(yolka_player* player, yolka_rules rules) {
    if (player == nullptr || (rules != YOLKA_RULES_TRACKER && rules != YOLKA_RULES_GREETING)) {
        return YOLKA_ERROR_ARGUMENT;
    }
    try {
        // Back at the start under the old rules first, so that the samples' finetunes (E5x
        // changes them as the song plays) are as loaded when the new timeline takes them.
        yolka_status result = seek_frame(*player, 0);
        if (result != YOLKA_OK) return result;
        const ModuleFormat* table = rules_table(*player, rules);
        player->rules = rules;
        // For a form that plays by the same table under both rules, nothing needs rebuilding; the
        // new choice is recorded and the player stays at the start, where the seek put it.
        if (table == player->song->format) return YOLKA_OK;
        player->song->format = table;
        result = start_playback(*player);
        // The rules asked for differ from the old ones here, since equal rules give an equal table
        // and return above; with two values, the other one is the old one.
        if (result != YOLKA_OK) {
            // Without a timeline for the new rules, the player stays on the old ones.
            player->rules =
                rules == YOLKA_RULES_TRACKER ? YOLKA_RULES_GREETING : YOLKA_RULES_TRACKER;
            player->song->format = rules_table(*player, player->rules);
            start_playback(*player);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return YOLKA_ERROR_MEMORY;
    }
}

yolka_rules yolka_replay_rules(const yolka_player* player) {
    return player == nullptr ? YOLKA_RULES_TRACKER : player->rules;
}

const char* yolka_song_format(const yolka_player* player) {
    return player == nullptr ? nullptr : format_of(*player->song).name;
}

const char* yolka_song_warning(const yolka_player* player) {
    return player == nullptr ? nullptr : player->warning;
}

yolka_status yolka_set_channel_mute(yolka_player* player, int channel, int muted) {
    if (player == nullptr || channel < 0 || channel >= player->song->channel_count) {
        return YOLKA_ERROR_ARGUMENT;
    }
    const uint64_t bit = uint64_t{1} << channel;
    const uint64_t before = player->live.muted_tracks;
    if (muted != 0) {
        player->live.muted_tracks |= bit;
    } else {
        player->live.muted_tracks &= ~bit;
    }
    // Nothing handed out yet: the block mixed ahead at load (or at a seek) is mixed again, so
    // the change is heard from the first frame.
    if (player->frame == 0 && player->live.muted_tracks != before) return seek_frame(*player, 0);
    // Past frame 0 the block already mixed is handed out as it stands, so the change is heard from
    // the next block mixed.
    return YOLKA_OK;
}

int yolka_channel_muted(const yolka_player* player, int channel) {
    if (player == nullptr || channel < 0 || channel >= player->song->channel_count) return 0;
    return static_cast<int>((player->live.muted_tracks >> channel) & 1);
}

}  // extern "C"
