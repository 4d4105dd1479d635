// S3M's rules table: ScreamTracker 3's row and later ticks, and its timing commands.
#include "s3m_rules.h"

#include "replay.h"
#include "song_position.h"

namespace yolka {

namespace {

constexpr uint8_t pattern_loop_command = 0xB;   // SBx
constexpr uint8_t pattern_delay_command = 0xE;  // SEx

bool decides_timing(const NoteCell& c) {
    switch (c.effect) {
        case s3m_speed:
        case s3m_jump:
        case s3m_break:
        case s3m_tempo:
            return true;
        case s3m_special:
            return (c.param >> 4) == pattern_loop_command ||
                   (c.param >> 4) == pattern_delay_command;
        default:
            return false;
    }
}

void timing_cell(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count,
                 bool& jump_seen, int32_t) {
    switch (c.effect) {
        case s3m_speed:
            if (c.param != 0) m.speed = c.param;  // A00 changes nothing
            break;
        case s3m_jump:
            request_position_jump(m, c.param, &jump_seen);
            break;
        case s3m_break:
            request_pattern_break(m, c.param, jump_seen);
            break;
        case s3m_tempo:
            break;  // s3m_tempo_cell, with its memory
        default:
            if ((c.param >> 4) == pattern_delay_command) {
                // Only the row's first SEx counts, in the tracks' order.
                if (pending_delay_rows(m) == 0) request_pattern_delay_rows(m, c.param & 0x0F);
            } else {
                // One loop for all tracks, as ScreamTracker 3 keeps it. It starts again at row 0
                // with every new pattern: the start is kept with the order position it was set
                // at, and one set at another does not count.
                const int32_t here = m.order_position * 256;
                int32_t start = (loop_row & ~255) == here ? (loop_row & 255) : 0;
                const uint8_t count = c.param & 0x0F;
                if (count == 0) {
                    start = m.row;
                } else {
                    loop_count = loop_count == 0 ? count : loop_count - 1;
                    if (loop_count != 0) {
                        m.next_row = start;
                    } else {
                        // The next loop starts after the one that ended. A repetition an earlier
                        // track of the row asked for stands: two counts on one row loop for ever.
                        start = m.row + 1;
                    }
                }
                loop_row = here | start;
            }
            break;
    }
}

int32_t track_pan(const Module& module, int track) {
    return module.track_pans[track & 31];
}

}  // namespace

int32_t s3m_tempo_slide(uint8_t memory) {
    if (memory >= 0x20) return 0;
    return (memory >> 4) != 0 ? memory & 0x0F : -(memory & 0x0F);
}

// T20 and up set the tempo, T0x and T1x slide it on the row's later ticks, T00 repeats the
// track's last T of either kind (as openmpt123 plays them; xmp ignores T under 20).
int32_t s3m_tempo_cell(Module& m, const NoteCell& c, uint8_t& memory, int32_t rate) {
    if (c.effect != s3m_tempo) return 0;
    if (c.param != 0) memory = c.param;
    if (memory >= 0x20) set_bpm(m, memory, rate);
    return s3m_tempo_slide(memory);
}

const ModuleFormat s3m_format{
    "S3M",     s3m_row_tick,   s3m_later_tick,    decides_timing, timing_cell, s3m_clock,
    track_pan, s3m_tempo_cell, tracker_pan_gains, false,          false,       true,
    33};

}  // namespace yolka
