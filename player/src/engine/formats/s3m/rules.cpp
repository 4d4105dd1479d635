// S3M's rules table: ScreamTracker 3's row and later ticks, and its timing commands.
#include "s3m_rules.h"

#include "replay.h"
#include "song_position.h"

namespace yolka {

namespace {

constexpr uint8_t pattern_loop_command = 0xB;   // SBx
constexpr uint8_t pattern_delay_command = 0xE;  // SEx
constexpr uint8_t lowest_tempo = 0x20;          // T below it is ignored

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
                 bool& jump_seen, int32_t rate) {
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
            if (c.param >= lowest_tempo) set_bpm(m, c.param, rate);
            break;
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

const ModuleFormat s3m_format{
    "S3M",     s3m_row_tick, s3m_later_tick,    decides_timing, timing_cell, s3m_clock,
    track_pan, nullptr,      tracker_pan_gains, false,          false,       true};

}  // namespace yolka
