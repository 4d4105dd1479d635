// IT's rules table and timing cells: Axx speed, Bxx jump, Cxx break (hexadecimal row), Txx
// tempo and tempo slides, SBx pattern loop, S6x extra ticks, SEx row repeats.
#include "format.h"
#include "it_loader.h"
#include "it_replay.h"
#include "song_position.h"
#include "track_row.h"

namespace yolka {

namespace {

bool decides(const NoteCell& c) {
    switch (c.effect) {
        case it_a:
        case it_b:
        case it_c:
        case it_t:
            return true;
        case it_s:
            return (c.param >> 4) == 0x6 || (c.param >> 4) == 0xB || (c.param >> 4) == 0xE;
        default:
            return false;
    }
}

void timing(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count, bool& jump_seen,
            int32_t /*rate*/) {
    switch (c.effect) {
        case it_a:
            if (c.param != 0) m.speed = c.param;
            return;
        case it_b:
            m.next_order = c.param >= orders_in_use(m) ? 0 : c.param;
            if (m.next_row == -1) m.next_row = 0;
            jump_seen = true;
            return;
        case it_c:
            // A pattern loop going back on this row (SBx on a track to the left) plays first;
            // the break waits for the loop's last pass.
            if (m.next_row != -1 && m.next_order == -1) return;
            m.next_row = c.param;
            if (!jump_seen) {
                m.next_order = m.order_position + 1 >= orders_in_use(m) ? 0 : m.order_position + 1;
            }
            return;
        default:
            break;
    }
    const int x = c.param & 0x0F;
    switch (c.param >> 4) {
        case 0x6:
            m.pattern_delay_ticks += x;
            return;
        case 0xE:
            // The first SEx of the row counts.
            if (pending_delay_rows(m) == 0) request_pattern_delay_rows(m, static_cast<uint8_t>(x));
            return;
        case 0xB:
            if (x == 0) {
                loop_row = m.row;
            } else if (loop_count == 0) {
                loop_count = x;
                m.next_row = loop_row;
            } else if (--loop_count != 0) {
                m.next_row = loop_row;
            } else {
                // A finished loop starts again after itself: a later SBx without SB0 repeats only
                // what follows.
                loop_row = m.row + 1;
            }
            // Going back wins over a break or a jump to its left: they wait for its last pass.
            if (m.next_row == loop_row && loop_count != 0) m.next_order = -1;
            return;
        default:
            return;
    }
}

}  // namespace

void it_timing_cell(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count,
                    bool& jump_seen, int32_t rate) {
    timing(m, c, loop_row, loop_count, jump_seen, rate);
}

bool it_decides_timing(const NoteCell& c) {
    return decides(c);
}

int32_t it_tempo_slide(uint8_t memory) {
    if (memory >= 0x20) return 0;
    return (memory >> 4) != 0 ? memory & 0x0F : -(memory & 0x0F);
}

// T00 repeats the track's last Txx, a tempo set as well as a slide.
int32_t it_tempo_cell(Module& m, const NoteCell& c, uint8_t& memory, int32_t rate) {
    if (c.effect != it_t) return 0;
    if (c.param != 0) memory = c.param;
    if (memory >= 0x20) set_bpm(m, memory, rate);
    return it_tempo_slide(memory);
}

void it_row_tick(Engine& engine);
void it_later_tick(Engine& engine);

const ModuleFormat it_format{"IT",           it_row_tick,     it_later_tick, it_decides_timing,
                             it_timing_cell, it_period_clock, nullptr,       it_tempo_cell,
                             nullptr,        false,           true};

}  // namespace yolka
