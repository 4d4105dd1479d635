// IT's first tick of a row: the timing cells, then per track the cell's note, instrument and
// volume (unless an SDx delays them), the effects' first tick, and the voice update.
#include "format.h"
#include "it_loader.h"
#include "it_replay.h"
#include "track_row.h"

namespace yolka {

namespace {

// Runs once per track, on the first tick that finds started at 0. In cut_tick and delay_tick, -1
// means nothing is pending.
void start_track(const ItSong& song, ItTrack& t, int track) {
    t.started = 1;
    t.channel_volume = song.channel_volume[track];
    const uint8_t pan = song.channel_pan[track];
    // A channel pan of 100 marks surround rather than a position, so the track then sits at the
    // middle, 32 of 0..64.
    t.surround = pan == 100 ? 1 : 0;
    t.pan = pan == 100 ? 32 : pan;
    t.note_pan = t.pan;
    t.cut_tick = -1;
    t.delay_tick = -1;
    // The top of the range, so a volume envelope paused before its first step holds the note at
    // full volume.
    t.env_value[it_volume_env] = 64;
    t.cutoff = 127;
    t.resonance = 0;
    t.macro = 0;
    t.random = 0x2545F491u * static_cast<uint32_t>(track + 1);
}

}  // namespace

void it_row_tick(Engine& engine) {
    Module& module = *engine.song;
    const ItSong& song = it_song(module);
    // Cleared before the timing pass, which reads -1 as "no jump or break asked for yet".
    module.next_order = -1;
    module.next_row = -1;
    const NoteCell* cells = current_row_cells(module);
    const int tracks = tracks_in_use(module);
    if (cells == nullptr) {
        for (int i = 0; i < tracks; ++i) {
            MusicChannel& ch = engine.channels[i];
            if (ch.it.started == 0) start_track(song, ch.it, i);
            const NoteCell none{};
            ItContext c{engine, module, song, ch, none, 0};
            it_update_track(c);
        }
        it_update_background(engine, song);
        return;
    }
    bool jump_seen = false;
    // All timing cells run before any track plays, left to right, sharing jump_seen. With B05 then
    // C10 further right, the jump sets order 5, row 0, and the break changes only the row, to 16.
    for (int i = 0; i < tracks; ++i) {
        if (it_format.decides_timing(cells[i])) {
            MusicChannel& ch = engine.channels[i];
            it_format.timing_cell(module, cells[i], ch.loop_row, ch.loop_count, jump_seen,
                                  engine.rate);
            it_tempo_cell(module, cells[i], ch.it.mem_t, engine.rate);
        }
    }
    for (int i = 0; i < tracks; ++i) {
        MusicChannel& ch = engine.channels[i];
        ItTrack& t = ch.it;
        if (t.started == 0) start_track(song, t, i);
        const NoteCell& cell = cells[i];
        ItContext c{engine, module, song, ch, cell, 0};
        // A delay longer than its row, such as SDF at speed 6, never comes due and must not fire
        // in this one.
        t.cut_tick = -1;
        t.delay_tick = -1;
        bool delayed = false;
        if (cell.effect == it_s && (cell.param >> 4) == 0xD) {
            const int x = cell.param & 0x0F;
            t.delay_tick = x == 0 ? 1 : x;
            t.delayed = cell;
            delayed = true;
        }
        const bool note = !delayed && cell.note >= 1 && cell.note <= 120;
        if (!delayed) it_take_cell(c);
        it_effects_first_tick(c, note);
        it_update_track(c);
    }
    // Comes after the tracks because it_take_cell may just have moved an old note to a background
    // channel, which needs its update this tick too.
    it_update_background(engine, song);
}

void it_later_tick(Engine& engine) {
    Module& module = *engine.song;
    const ItSong& song = it_song(module);
    const NoteCell* cells = current_row_cells(module);
    const int tracks = tracks_in_use(module);
    const NoteCell none{};
    for (int i = 0; i < tracks; ++i) {
        MusicChannel& ch = engine.channels[i];
        ItTrack& t = ch.it;
        if (t.started == 0) start_track(song, t, i);
        const NoteCell& cell = cells != nullptr ? cells[i] : none;
        // Ticks count on through the row's repeats (SEx), the effects seeing each repeat anew.
        const int32_t tick = module.speed > 0 ? module.tick % module.speed : module.tick;
        ItContext c{engine, module, song, ch, cell, module.tick};
        // Compares the unwrapped tick, so a delayed cell plays once per row, not once per repeat:
        // at speed 6 with SE1, SD7 fires on the second pass.
        if (t.delay_tick >= 0 && module.tick == t.delay_tick) {
            t.delay_tick = -1;
            ItContext d{engine, module, song, ch, t.delayed, module.tick};
            it_take_cell(d);
            it_effects_first_tick(d, t.delayed.note >= 1 && t.delayed.note <= 120);
        } else if (t.delay_tick >= 0 && module.tick < t.delay_tick) {
            // The delayed cell's effects, the volume column's too, wait for it.
        } else if (tick == 0) {
            // The cell is not taken again, so a repeat restarts the effects without setting off
            // the note anew.
            c.repeat = true;
            it_effects_first_tick(c, false);
        } else {
            it_effects_later_tick(c);
        }
        // Reached from every branch, so a note still sounding keeps its envelopes and fade-out
        // moving while a delayed cell waits.
        it_update_track(c);
    }
    it_update_background(engine, song);
}

}  // namespace yolka
