/*
 * Resolves what a track plays and moves its envelopes on by a tick. The lookups go from order
 * position to pattern to the row's cells, and from a channel's instrument and note to a sample,
 * checking indexes on the way and ending in null or a shared placeholder. The step functions
 * change only the channel and raise update flags, from which update_voice later works out the
 * voice's volume and pan.
 */
#include "track_row.h"

#include <algorithm>

#include "format.h"
#include "replay.h"

namespace yolka {

namespace {
constexpr int sample_map_size = 96;
constexpr int sample_slots = 16;
constexpr int order_table_size = 256;
}  // namespace

const Pattern* pattern_at(const Module& module, int32_t order_position) {
    if (module.patterns == nullptr || order_position < 0 || order_position >= order_table_size) {
        return nullptr;
    }
    const int32_t number = module.order_table[order_position];
    if (number >= module.pattern_slots) return nullptr;
    return &module.patterns[number];
}

int tracks_in_use(const Module& module) {
    // IT plays up to 64 tracks; the other formats' voices leave room for 32.
    const int limit = format_of(module).background_notes ? track_limit : channel_limit;
    // A negative channel count gives 0 tracks.
    return std::clamp<int>(module.channel_count, 0, limit);
}

const NoteCell* current_row_cells(const Module& module) {
    const Pattern* pattern = pattern_at(module, module.order_position);
    if (pattern == nullptr || pattern->cells == nullptr || module.channel_count <= 0) {
        return nullptr;
    }
    if (module.row < 0 || module.row >= pattern->row_count) return nullptr;
    // Cells lie row by row, so with 8 channels row 3 starts at cell 24. The stride is the song's
    // full channel count, not tracks_in_use, or rows would slip out of line in songs with more
    // channels than are played.
    return pattern->cells + static_cast<int64_t>(module.row) * module.channel_count;
}

RowSelection select_row_sample(const Module& module, const MusicChannel& channel) {
    if (module.instruments == nullptr || channel.instrument_index >= module.instrument_count) {
        // Nothing may have been left in the placeholder's data by anyone. Only written when it
        // was: songs playing on other threads read the placeholder at the same time.
        if (empty_sample.data != nullptr) empty_sample.data = nullptr;
        return {&empty_instrument, &empty_sample, false};
    }
    const Instrument& instrument = module.instruments[channel.instrument_index];
    // Stays the placeholder if a check below fails, yet instrument_found is still true.
    Sample* sample = &empty_sample;
    if (channel.note_index < sample_map_size) {
        const uint8_t slot = instrument.sample_map[channel.note_index];
        if (slot < sample_slots && instrument.samples[slot] != nullptr) {
            sample = instrument.samples[slot];
        }
    }
    return {&instrument, sample, true};
}

void step_envelopes(MusicChannel& ch, const Instrument& ins) {
    // Reaching the last point sets the done flag, after which the value holds and no update is
    // raised here.
    if ((ins.volume_flags & 1) != 0 && ch.volume_env_done == 0) {
        envelope_step(ch, ch.volume_env_point, ch.volume_env_tick, ins.volume_flags,
                      ins.volume_point_count, ins.volume_envelope, ins.volume_loop_end,
                      ins.volume_loop_start, ins.volume_sustain, ch.volume_env_value,
                      ch.volume_env_fixed, ch.volume_env_done, ch.volume_env_step, UPDATE_VOLUME);
    }
    if ((ins.panning_flags & 1) != 0 && ch.panning_env_done == 0) {
        envelope_step(ch, ch.panning_env_point, ch.panning_env_tick, ins.panning_flags,
                      ins.panning_point_count, ins.panning_envelope, ins.panning_loop_end,
                      ins.panning_loop_start, ins.panning_sustain, ch.panning_env_value,
                      ch.panning_env_fixed, ch.panning_env_done, ch.panning_env_step, UPDATE_PAN);
    }
}

void step_fadeout(MusicChannel& ch, const Instrument& ins) {
    // Any nonzero key_off releases the envelope's sustain, but only 1 fades.
    if (ch.key_off != 1) return;
    // Stops at 0: 100 less a step of 256 gives 0, not -156.
    ch.fadeout_volume = std::max(ch.fadeout_volume - static_cast<int32_t>(ins.fadeout), 0);
    ch.update_flags |= UPDATE_VOLUME;
}

}  // namespace yolka
