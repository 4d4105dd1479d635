/*
 * Turns cells, times, names and positions into text for the terminal. cell_text picks the notation
 * by style: ProTracker cells are built in place, Impulse Tracker cells go to a helper of their
 * own, and the other two styles share the last path with different field helpers. Fields are added
 * from left to right with early returns for the narrower widths, and the length must agree with
 * cell_columns, or the columns of the pattern view drift apart.
 */
#include "text.h"

#include <algorithm>
#include <cstdio>

namespace play {

// Fractions of a second are dropped: 65999 gives "1:05" and 3725000 gives "1:02:05".
std::string clock_text(int64_t ms) {
    if (ms < 0) return "--:--";
    const int64_t seconds = ms / 1000;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

std::string note_text(uint8_t note) {
    if (note == 0) return "...";
    if (note == 97 || note == 255) return "===";
    if (note > 97) return "???";
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    // Notes count from 1, twelve to an octave: 49 gives 48 % 12 = 0 and 48 / 12 = 4, so "C-4".
    return std::string(names[(note - 1) % 12]) + static_cast<char>('0' + (note - 1) / 12);
}

namespace {

char digit36(int value) {
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

// The volume column as FastTracker 2 writes it: a level, or an effect letter and its value.
std::string volume_text(uint8_t volume) {
    // Levels are stored 0x10 higher, so that 0 can mean an empty column: 0x50 is shown as "40",
    // the full level.
    if (volume < 0x10) return "..";
    char text[3] = {0, 0, 0};
    if (volume <= 0x50) {
        std::snprintf(text, sizeof text, "%02X", volume - 0x10);
        return text;
    }
    static const char letters[] = "......-+DUSVPLRM";
    // The high four bits choose the letter and the low four the digit: 0xC8 takes entry 12, 'P',
    // and becomes "P8". Entries 0 to 5 are dots because levels were handled above, except 0x51 to
    // 0x5F, which show a dot and a digit.
    text[0] = letters[volume >> 4];
    text[1] = digit36(volume & 0x0F);
    return text;
}

std::string effect_text(uint8_t effect, uint8_t param) {
    if (effect == 0 && param == 0) return "...";
    char text[4];
    // Effects past 9 go on as letters, so effect 10 with parameter 0x0F reads "A0F"; from 36 on
    // there is no digit left and '?' stands in.
    std::snprintf(text, sizeof text, "%c%02X", effect < 36 ? digit36(effect) : '?', param);
    return text;
}

// ScreamTracker's cell fields: notes up to octave 9 and the cut, the volume in decimal, the
// command by its letter.
std::string scream_note_text(uint8_t note) {
    if (note == 254) return "^^^";
    if (note > 120) return "???";
    if (note == 0) return "...";
    // The note is folded into the first octave to borrow its name from note_text, whose range ends
    // at 96, and the octave digit is added here: 120 becomes note 12, "B-", and 119 / 12 = 9, so
    // "B-9".
    return note_text(static_cast<uint8_t>((note - 1) % 12 + 1)).substr(0, 2) +
           static_cast<char>('0' + (note - 1) / 12);
}

std::string scream_volume_text(uint8_t volume) {
    if (volume < 0x10) return "..";
    // Capped at 99 to keep the column two characters wide.
    char text[8];
    std::snprintf(text, sizeof text, "%02d", std::min(volume - 0x10, 99));
    return text;
}

std::string scream_effect_text(uint8_t effect, uint8_t param) {
    if (effect == 0 && param == 0) return "...";
    char text[8];
    // '@' comes just before 'A' in ASCII, so commands 1 to 26 become 'A' to 'Z'.
    std::snprintf(text, sizeof text, "%c%02X", effect >= 1 && effect <= 26 ? '@' + effect : '?',
                  param);
    return text;
}

// Impulse Tracker's cells: notes C-0..B-9, "===" note off, "^^^" cut, "~~~" fade; instruments
// in decimal; the volume column as a letter and two digits; commands by their letters.
std::string impulse_cell_text(const Cell& cell, CellWidth width) {
    std::string text;
    if (cell.note == 255) {
        text = "===";
    } else if (cell.note == 254) {
        text = "^^^";
    } else if (cell.note > 120) {
        text = "~~~";
    } else {
        // Cut, off and fade are already handled, so only 0 to 120 gets here.
        text = scream_note_text(cell.note);
    }
    if (width == CellWidth::note) return text;
    char field[8];
    if (cell.instrument == 0) {
        text += " ..";
    } else {
        std::snprintf(field, sizeof field, " %02d", std::min<int>(cell.instrument, 99));
        text += field;
    }
    if (width == CellWidth::note_instrument) return text;
    // The column is stored one higher than the tracker's own byte, which leaves 0 for empty; a
    // stored 65 is volume 64.
    const int v = cell.volume - 1;
    if (cell.volume == 0 || v > 212) {
        text += " ...";
    } else {
        // v volume, a/b fine volume up/down, c/d volume slide up/down, e/f pitch down/up,
        // p panning, g tone portamento, h vibrato depth.
        char letter = 'v';
        int value = v;
        if (v >= 65 && v <= 124) {
            // Six commands of ten values each: v = 87 gives 22 / 10 = 2, so 'c', and value 2,
            // shown as "c02".
            letter = "abcdef"[(v - 65) / 10];
            value = (v - 65) % 10;
        } else if (v >= 128 && v <= 192) {
            letter = 'p';
            value = v - 128;
        } else if (v >= 193) {
            letter = v <= 202 ? 'g' : 'h';
            // One formula serves both letters, since 'g' covers 193 to 202 and 'h' the next ten: v
            // = 205 is "h02".
            value = (v - 193) % 10;
        } else if (v > 64) {
            // Only 125 to 127 are left here, values that belong to no command.
            letter = '?';
            value = 0;
        }
        std::snprintf(field, sizeof field, " %c%02d", letter, value);
        text += field;
    }
    return text + " " + scream_effect_text(cell.effect, cell.param);
}

}  // namespace

// The enum values are themselves the column counts. Only the full width differs by style:
// ProTracker has no volume column, and Impulse Tracker's is one character wider.
int cell_columns(CellWidth width, CellStyle style) {
    if (style == CellStyle::protracker && width == CellWidth::full) return 10;
    if (style == CellStyle::impulsetracker && width == CellWidth::full) return 14;
    return static_cast<int>(width);
}

std::string cell_text(const Cell& cell, CellWidth width, CellStyle style) {
    if (style == CellStyle::protracker) {
        static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                              "F#", "G-", "G#", "A-", "A#", "B-"};
        // The player keeps ProTracker's C-1 as note 37.
        std::string text = "---";
        if (cell.note >= 25 && cell.note <= 96) {
            // Octaves count from note 25, so 37 gives 12 / 12 = 1, "C-1". Notes outside 25 to 96
            // stay "---".
            text = std::string(names[(cell.note - 1) % 12]) +
                   static_cast<char>('0' + (cell.note - 25) / 12);
        }
        if (width == CellWidth::note) return text;
        char rest[12];
        std::snprintf(rest, sizeof rest, " %02X", cell.instrument);
        text += rest;
        if (width == CellWidth::note_instrument) return text;
        std::snprintf(rest, sizeof rest, " %X%02X", cell.effect & 0x0F, cell.param);
        return text + rest;
    }
    if (style == CellStyle::impulsetracker) return impulse_cell_text(cell, width);
    const bool scream = style == CellStyle::screamtracker;
    std::string text = scream ? scream_note_text(cell.note) : note_text(cell.note);
    if (width == CellWidth::note) return text;
    if (cell.instrument == 0) {
        text += " ..";
    } else {
        char number[8];
        if (scream) {
            std::snprintf(number, sizeof number, " %02d", std::min<int>(cell.instrument, 99));
        } else {
            std::snprintf(number, sizeof number, " %02X", cell.instrument);
        }
        text += number;
    }
    if (width == CellWidth::note_instrument) return text;
    if (scream) {
        return text + " " + scream_volume_text(cell.volume) + " " +
               scream_effect_text(cell.effect, cell.param);
    }
    return text + " " + volume_text(cell.volume) + " " + effect_text(cell.effect, cell.param);
}

std::string song_text(const std::string& raw) {
    std::string text = raw;
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return text;
}

std::string file_text(const std::string& raw) {
    std::string text = raw;
    for (char& c : text) {
        // The cast keeps the bytes of UTF-8 names, all 0x80 or higher, from passing for control
        // bytes where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

std::string progress_line(const SongFacts& facts, const Moment& moment) {
    const yolka_position& p = moment.position;
    // The cut from --seconds wins over the song's own length; when neither is known the total
    // reads "--:--".
    std::string total = clock_text(facts.end_ms >= 0 ? facts.end_ms : facts.duration_ms);
    char text[512];
    // snprintf cuts a very long file name short at the buffer's end, and with it the fields that
    // follow.
    std::snprintf(text, sizeof text, "%s  %s / %s  order %d/%d  pattern %d  row %d%s",
                  facts.file.c_str(), clock_text(p.time_ms).c_str(), total.c_str(), p.order,
                  facts.orders, p.pattern, p.row, moment.paused ? "  paused" : "");
    return text;
}

}  // namespace play
