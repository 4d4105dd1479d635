#include "text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayText, Clock) {
    EXPECT_EQ(play::clock_text(0), "0:00");
    EXPECT_EQ(play::clock_text(999), "0:00");
    EXPECT_EQ(play::clock_text(61000), "1:01");
    EXPECT_EQ(play::clock_text(3599999), "59:59");
    EXPECT_EQ(play::clock_text(3600000), "1:00:00");
    EXPECT_EQ(play::clock_text(-1), "--:--");
}

TEST(PlayText, NotesAsTrackersWriteThem) {
    EXPECT_EQ(play::note_text(0), "...");
    EXPECT_EQ(play::note_text(1), "C-0");
    EXPECT_EQ(play::note_text(2), "C#0");
    EXPECT_EQ(play::note_text(49), "C-4");
    EXPECT_EQ(play::note_text(96), "B-7");
    EXPECT_EQ(play::note_text(97), "===");
    EXPECT_EQ(play::note_text(98), "???");
}

TEST(PlayText, CellsInEachWidth) {
    const play::Cell full{49, 1, 0x50, 0x0A, 0x0F};
    EXPECT_EQ(play::cell_text(full, play::CellWidth::full), "C-4 01 40 A0F");
    EXPECT_EQ(play::cell_text(full, play::CellWidth::note_instrument), "C-4 01");
    EXPECT_EQ(play::cell_text(full, play::CellWidth::note), "C-4");
    const play::Cell empty{};
    EXPECT_EQ(play::cell_text(empty, play::CellWidth::full), "... .. .. ...");
    // The volume column's effects: a letter and a nibble; an effect with a zero parameter
    // still shows (only 000 is empty); effects above 9 are letters up to Z.
    const play::Cell effects{97, 0x80, 0x6F, 0x0F, 0x00};
    EXPECT_EQ(play::cell_text(effects, play::CellWidth::full), "=== 80 -F F00");
    EXPECT_EQ(play::cell_text({0, 0, 0xF3, 35, 0x01}, play::CellWidth::full), "... .. M3 Z01");
    EXPECT_EQ(play::cell_text({0, 0, 0x10, 0, 0x37}, play::CellWidth::full), "... .. 00 037");
}

TEST(PlayText, ScreamTrackerCells) {
    struct Case {
        play::Cell cell;
        const char* text;
    };
    // S3M cells as the library gives them: notes to octave 9, 254 the cut, the volume 0x10 above
    // its level, the command by its letter (A = 1); instruments in decimal.
    const Case cases[] = {
        {{49, 1, 0x10 + 32, 4, 0x04}, "C-4 01 32 D04"},
        {{120, 99, 0x10 + 64, 26, 0xFF}, "B-9 99 64 ZFF"},
        {{254, 0, 0, 19, 0xB1}, "^^^ .. .. SB1"},
        {{0, 0, 0x10, 1, 0x00}, "... .. 00 A00"},
        {{0, 0, 0, 0, 0}, "... .. .. ..."},
        {{2, 0x0A, 0, 27, 0x01}, "C#0 10 .. ?01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play::cell_text(c.cell, play::CellWidth::full, play::CellStyle::screamtracker),
                  c.text);
    }
    EXPECT_EQ(play::cell_text(cases[0].cell, play::CellWidth::note_instrument,
                              play::CellStyle::screamtracker),
              "C-4 01");
}

TEST(PlayText, SongAndFileTextCannotMoveTheCursor) {
    EXPECT_EQ(play::song_text("ok\x1b[2J\n\t\x7f\xe9 text"), "ok?[2J???? text");
    EXPECT_EQ(play::file_text("songs/\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0\n.xm"),
              "songs/\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0?.xm");
}

TEST(PlayText, ProgressLine) {
    play::SongFacts facts;
    facts.file = "songs/a.xm";
    facts.orders = 12;
    facts.duration_ms = 185000;
    play::Moment moment;
    moment.position.time_ms = 62500;
    moment.position.order = 3;
    moment.position.pattern = 7;
    moment.position.row = 21;
    EXPECT_EQ(play::progress_line(facts, moment),
              "songs/a.xm  1:02 / 3:05  order 3/12  pattern 7  row 21");
    facts.end_ms = 90000;  // --seconds cuts it
    moment.paused = true;
    EXPECT_EQ(play::progress_line(facts, moment),
              "songs/a.xm  1:02 / 1:30  order 3/12  pattern 7  row 21  paused");
}

}  // namespace

// MOD cells as ProTracker writes them: its octaves (the player's note 37 is its C-1), the sample
// in two hex digits, no volume column, the effect in three hex digits, zeros where empty.
TEST(PlayText, ModCellsAsProTrackerWritesThem) {
    struct Case {
        play::Cell cell;
        play::CellWidth width;
        const char* text;
    };
    const play::CellStyle pt = play::CellStyle::protracker;
    for (const Case& c : {Case{{61, 1, 0, 0x0C, 0x20}, play::CellWidth::full, "C-3 01 C20"},
                          Case{{37, 0x1F, 0, 0x0E, 0xC3}, play::CellWidth::full, "C-1 1F EC3"},
                          Case{{48, 2, 0, 0, 0}, play::CellWidth::full, "B-1 02 000"},
                          Case{{}, play::CellWidth::full, "--- 00 000"},
                          Case{{50, 3, 0, 3, 4}, play::CellWidth::note_instrument, "C#2 03"},
                          Case{{25, 0, 0, 0, 0}, play::CellWidth::note, "C-0"}}) {
        EXPECT_EQ(play::cell_text(c.cell, c.width, pt), c.text);
    }
    EXPECT_EQ(play::cell_columns(play::CellWidth::full, pt), 10);
    EXPECT_EQ(play::cell_columns(play::CellWidth::full, play::CellStyle::fasttracker), 13);
}

// IT cells as Impulse Tracker writes them: notes to octave 9, "===" off, "^^^" cut, "~~~" fade,
// instruments in decimal, the volume column as a letter and two digits (the library gives its
// byte plus one), commands by their letters.
TEST(PlayText, ItCellsAsImpulseTrackerWritesThem) {
    struct Case {
        play::Cell cell;
        play::CellWidth width;
        const char* text;
    };
    const play::CellStyle it = play::CellStyle::impulsetracker;
    for (const Case& c :
         {Case{{61, 1, 64 + 1, 4, 0x04}, play::CellWidth::full, "C-5 01 v64 D04"},
          Case{{120, 99, 128 + 32 + 1, 19, 0xB1}, play::CellWidth::full, "B-9 99 p32 SB1"},
          Case{{255, 0, 85 + 3 + 1, 0, 0}, play::CellWidth::full, "=== .. c03 ..."},
          Case{{254, 0, 193 + 2 + 1, 7, 0}, play::CellWidth::full, "^^^ .. g02 G00"},
          Case{{253, 0, 203 + 9 + 1, 0, 0}, play::CellWidth::full, "~~~ .. h09 ..."},
          Case{{}, play::CellWidth::full, "... .. ... ..."},
          Case{{2, 12, 0, 0, 0}, play::CellWidth::note_instrument, "C#0 12"}}) {
        EXPECT_EQ(play::cell_text(c.cell, c.width, it), c.text);
    }
    EXPECT_EQ(play::cell_columns(play::CellWidth::full, it), 14);
}
