// Every tick of a row after the first: envelopes, fade-out, the running volume-column commands
// and the effects' later-tick part.
#include <algorithm>

#include "effects.h"
#include "replay.h"
#include "track_row.h"

namespace yolka {

namespace {

// The volume-column commands that keep acting after the row tick.
void volume_column_tick(MusicChannel& ch, uint8_t v) {
    const int32_t y = v & 0x0F;
    switch (v >> 4) {
        case 0x6:
            ch.volume = std::max(ch.volume - y, 0);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0x7:
            ch.volume = std::min(ch.volume + y, 64);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0xB:
            ch.vibrato_depth = y;
            apply_vibrato(ch);
            advance_vibrato(ch);
            return;
        case 0xD:
            slide_pan(ch, -y);
            return;
        case 0xE:
            slide_pan(ch, y);
            return;
        case 0xF:
            tone_porta_step(ch);
            return;
        default:
            return;  // the rest act at the row tick only
    }
}

void process_track(Module& module, MusicChannel& ch, const NoteCell& c, const StepScale& steps) {
    const RowSelection selected = select_row_sample(module, ch);
    const Instrument& instrument = *selected.instrument;
    Sample& sample = *selected.sample;

    ch.volume_offset = 0;
    ch.period_offset = 0;
    ch.update_flags = 0;

    step_envelopes(ch, instrument);
    step_fadeout(ch, instrument);
    volume_column_tick(ch, c.volume);

    EffectContext effect{module, ch, c, instrument, sample, steps.rate};
    effect_later_tick(effect);

    auto_vibrato(ch, instrument);
    update_voice(ch, &sample, module, steps);
}

}  // namespace

void process_tick(Engine& engine) {
    Module& module = *engine.song;
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    const int tracks = tracks_in_use(module);
    const StepScale& steps = engine.steps;
    for (int i = 0; i < tracks; ++i) {
        process_track(module, engine.channels[i], cells[i], steps);
    }
}

}  // namespace yolka
