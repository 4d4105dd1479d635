// The arrangement of "V lesu rodilas yolochka" (L. Bekman, 1903): an intro, seven turns of the
// tune in F and then G major with changing orchestration, a quiet turn with a pattern loop, a
// build-up, and an outro that leads back into the first verse through a C7 chord.
#include <algorithm>
#include <array>

#include "instruments.h"
#include "song.h"
#include "synth.h"

namespace summer {
namespace {

// Tracks.
enum Track {
    T_LEAD,
    T_MELODY2,  // celesta or bells: melody, harmony or counter-line
    T_ECHO,     // delayed copy of the melody
    T_CHIP,
    T_PAD1,
    T_PAD2,
    T_PAD3,
    T_BASS,
    T_KICK,
    T_SNARE,
    T_HAT,
    T_SLEIGH,
    TRACK_COUNT
};

// Effect numbers of the XM format.
enum Effect : uint8_t {
    ARPEGGIO = 0x0,
    PORTA_UP = 0x1,
    TONE_PORTA = 0x3,
    VIBRATO = 0x4,
    TONE_PORTA_SLIDE = 0x5,
    VIBRATO_SLIDE = 0x6,
    SET_PAN = 0x8,
    VOLUME_SLIDE = 0xA,
    EXTENDED = 0xE,
    SPEED = 0xF,
    KEY_OFF_EFFECT = 0x14,
    PAN_SLIDE = 0x19,
    MULTI_RETRIG = 0x1B,
};

constexpr uint8_t KEY_OFF = 255;
constexpr int ROWS = 64;
constexpr int BAR = 8;   // 2/4 time, a row is a sixteenth note
constexpr int BEAT = 4;  // rows

// XM note number: C-0 is 1.
constexpr int note(int octave, int semitone) {
    return 1 + 12 * octave + semitone;
}
enum Pitch { C = 0, Cs, D, Eb, E, F, Fs, G, Ab, A, Bb, B };

// The arrangement's volumes are written for a mix with headroom; the master gain lifts them
// together, short of clipping (the tests check the render).
constexpr double master_gain = 1.25;
constexpr uint8_t vol(int v) {
    return uint8_t(0x10 + std::min(64, int(v * master_gain + 0.5)));
}

struct Cell {
    int row;
    int note;
    int length;  // rows
};

// The tune in F major, one verse in 64 rows. Its pickup (the upbeat C before bar 1) belongs to the
// pattern before; see add_pickup().
const std::array<Cell, 28> verse_tune = {{
    {0, note(4, A), 2},   {2, note(4, A), 2},   {4, note(4, G), 2},   {6, note(4, A), 2},
    {8, note(4, F), 2},   {10, note(4, C), 2},  {12, note(4, C), 2},  {14, note(4, C), 2},
    {16, note(4, A), 2},  {18, note(4, A), 2},  {20, note(4, Bb), 2}, {22, note(4, G), 2},
    {24, note(5, C), 6},  {30, note(5, C), 2},  {32, note(5, D), 2},  {34, note(5, D), 2},
    {36, note(5, C), 2},  {38, note(4, Bb), 2}, {40, note(4, A), 2},  {42, note(4, F), 2},
    {44, note(4, C), 2},  {46, note(4, C), 2},  {48, note(4, A), 2},  {50, note(4, A), 2},
    {52, note(4, Bb), 2}, {54, note(4, G), 2},  {56, note(4, F), 6},  {62, note(4, C), 2},
}};
// The last cell above is the pickup into the next turn.
constexpr int PICKUP_ROW = 62;
constexpr int PICKUP_NOTE = note(4, C);

// Chords, one per beat (16 beats), as pitch classes in F major.
struct Chord {
    int root;                  // XM note of the bass root, octave 2
    std::array<int, 3> pad;    // pad voicing around middle C
    std::array<int, 3> tones;  // pitch classes
};
const Chord F_MAJ = {note(2, F), {note(3, A), note(4, C), note(4, F)}, {F, A, C}};
const Chord G_MIN = {note(2, G), {note(3, Bb), note(4, D), note(4, G)}, {G, Bb, D}};
const Chord C_MAJ = {note(2, C), {note(3, G), note(4, C), note(4, E)}, {C, E, G}};
const Chord C_7 = {note(2, C), {note(3, G), note(3, Bb), note(4, E)}, {C, E, Bb}};
const Chord BB_MAJ = {note(1, Bb), {note(3, Bb), note(4, D), note(4, F)}, {Bb, D, F}};
const std::array<const Chord*, 16> verse_chords = {&F_MAJ, &F_MAJ, &F_MAJ,  &F_MAJ,  &F_MAJ, &G_MIN,
                                                   &C_MAJ, &C_7,   &BB_MAJ, &BB_MAJ, &F_MAJ, &F_MAJ,
                                                   &F_MAJ, &C_7,   &F_MAJ,  &F_MAJ};

struct Builder {
    SongPattern& p;
    int key;  // semitones above F major

    NoteCell& at(int row, int track) { return p.at(row, track); }
    void play(int row, int track, int n, uint8_t instrument, uint8_t volume = 0, uint8_t effect = 0,
              uint8_t param = 0) {
        NoteCell& c = at(row, track);
        c.note = uint8_t(n == KEY_OFF ? KEY_OFF : n + key);
        c.instrument = instrument;
        c.volume = volume;
        c.effect = effect;
        c.param = param;
    }
    // Drums keep their pitch whatever the key.
    void hit(int row, int track, uint8_t instrument, uint8_t volume, uint8_t effect = 0,
             uint8_t param = 0) {
        at(row, track) = NoteCell{uint8_t(note(4, C)), instrument, volume, effect, param};
    }
    void effect(int row, int track, uint8_t effect, uint8_t param) {
        NoteCell& c = at(row, track);
        c.effect = effect;
        c.param = param;
    }
    void off(int row, int track) { at(row, track).note = KEY_OFF; }
};

// The highest chord tone at least a minor third below `melody`.
int harmony_below(int melody, const Chord& chord) {
    for (int n = melody - 3; n > melody - 15; --n) {
        int cls = (n - 1) % 12;
        for (int t : chord.tones) {
            if (t == cls) return n;
        }
    }
    return melody - 12;
}

// ---- Layers -----------------------------------------------------------------------------

enum class Tune { FULL, FIRST_HALF, SECOND_HALF };

bool in_part(int row, Tune part) {
    if (part == Tune::FIRST_HALF) return row < 32;
    if (part == Tune::SECOND_HALF) return row >= 32;
    return true;
}

// What the held notes of a tune do after their first half beat.
enum class LongNotes { PLAIN, VIBRATO, VIBRATO_FADING };

// The tune on one track; key-offs close the long notes and the pickup is left out (it goes into
// the pattern before the next turn).
void melody(Builder& b, int track, uint8_t instrument, int octave_shift, int volume,
            Tune part = Tune::FULL, LongNotes held = LongNotes::PLAIN) {
    for (const Cell& c : verse_tune) {
        if (c.row == PICKUP_ROW || !in_part(c.row, part)) continue;
        // The pickups inside the verse (rows 14, 30, 46) are part of it.
        b.play(c.row, track, c.note + 12 * octave_shift, instrument, vol(volume));
        if (c.length > 2) {
            if (held != LongNotes::PLAIN) {
                b.effect(c.row + 2, track, VIBRATO, 0x53);
                for (int r = c.row + 3; r < c.row + c.length - 1; ++r) {
                    if (held == LongNotes::VIBRATO) b.effect(r, track, VIBRATO, 0x00);
                    if (held == LongNotes::VIBRATO_FADING) b.effect(r, track, VIBRATO_SLIDE, 0x02);
                }
            }
            b.off(c.row + c.length - 1, track);
        }
    }
}

// A softer copy of the tune one and a half rows late: an echo made with note delays.
void echo(Builder& b, uint8_t instrument, int octave_shift, int volume, Tune part = Tune::FULL) {
    for (const Cell& c : verse_tune) {
        if (c.row == PICKUP_ROW || !in_part(c.row, part)) continue;
        int row = c.row + 1;
        b.play(row, T_ECHO, c.note + 12 * octave_shift, instrument, vol(volume), EXTENDED, 0xD3);
    }
}

// A second voice from the chord of each beat: the highest chord tone at least a minor third
// below the tune, moved by `octave_shift` (so the bells sing a sixth above the lead).
void harmony(Builder& b, uint8_t instrument, int octave_shift, int volume, Tune part = Tune::FULL) {
    for (const Cell& c : verse_tune) {
        if (c.row == PICKUP_ROW || !in_part(c.row, part)) continue;
        const Chord& chord = *verse_chords[c.row / BEAT];
        int n = harmony_below(c.note, chord) + 12 * octave_shift;
        b.play(c.row, T_MELODY2, n, instrument, vol(volume));
    }
}

// Sustained chords on three tracks. The intro starts the pad once; from then on every chord
// glides in by tone portamento, so the pad never restarts and its panning envelope keeps
// swinging through the whole song. `volume` is set at the first beat of the range.
void pad_chords(Builder& b, const std::array<const Chord*, 16>& chords, int volume,
                bool start = false, int first_beat = 0, int end_beat = 16) {
    const Chord* last = nullptr;
    for (int beat = first_beat; beat < end_beat; ++beat) {
        const Chord* chord = chords[beat];
        if (chord == last) continue;
        for (int v = 0; v < 3; ++v) {
            int track = T_PAD1 + v;
            int row = beat * BEAT;
            if (start && !last) {
                // Three voices in three places.
                const uint8_t pans[] = {0x50, 0x80, 0xB0};
                b.play(row, track, chord->pad[v], PAD, vol(volume), SET_PAN, pans[v]);
            } else {
                b.play(row, track, chord->pad[v], 0, last ? 0 : vol(volume), TONE_PORTA, 0x10);
            }
        }
        last = chord;
    }
}

enum class BassStyle { NONE, HALF_NOTES, POLKA };

void bass_line(Builder& b, const std::array<const Chord*, 16>& chords, BassStyle style, int volume,
               int first_beat = 0, int end_beat = 16) {
    if (style == BassStyle::NONE) return;
    for (int beat = first_beat; beat < end_beat; ++beat) {
        const Chord& chord = *chords[beat];
        int row = beat * BEAT;
        if (style == BassStyle::HALF_NOTES) {
            if (beat == first_beat || beat % 2 == 0 || chords[beat] != chords[beat - 1]) {
                b.play(row, T_BASS, chord.root, BASS, vol(volume));
            }
        } else {
            // Oom-pah: the root on the beat, its fifth (below, when above B-2) on the off-beat.
            int fifth = chord.root + 7 > note(2, B) ? chord.root - 5 : chord.root + 7;
            b.play(row, T_BASS, chord.root, BASS, vol(volume));
            b.play(row + 2, T_BASS, fifth, BASS, vol(volume - 10));
        }
    }
}

enum class Drums { NONE, LIGHT, HALF_TIME, POLKA };

void drums(Builder& b, Drums style, bool fill) {
    if (style == Drums::NONE) return;
    for (int bar = 0; bar < 8; ++bar) {
        int r = bar * BAR;
        bool fill_bar = fill && bar == 7;
        switch (style) {
            case Drums::LIGHT:
                b.hit(r, T_KICK, KICK, vol(44));
                b.hit(r + 2, T_HAT, HAT, vol(24));
                b.hit(r + 6, T_HAT, HAT, vol(24));
                b.hit(r + 4, T_SLEIGH, SLEIGH, vol(20), EXTENDED, 0x93);
                break;
            case Drums::HALF_TIME:
                b.hit(r, T_KICK, KICK, vol(48));
                if (bar % 2 == 1) b.hit(r + 4, T_SNARE, SNARE, vol(36));
                for (int i = 0; i < BAR; i += 2) {
                    b.hit(r + i, T_HAT, HAT, vol(i % 4 ? 26 : 16));
                }
                break;
            case Drums::POLKA:
                b.hit(r, T_KICK, KICK, vol(56));
                b.hit(r + 4, T_KICK, KICK, vol(48));
                if (!fill_bar) {
                    b.hit(r + 2, T_SNARE, SNARE, vol(34));
                    b.hit(r + 6, T_SNARE, SNARE, vol(38));
                }
                for (int i = 0; i < BAR; ++i) {
                    // Off-beat hats open a little: cut short on the beat, left ringing between.
                    int v = i % 2 ? 18 : (i % 4 == 2 ? 30 : 22);
                    if (i % 4 == 0) {
                        b.hit(r + i, T_HAT, HAT, vol(v), EXTENDED, 0xC2);
                    } else {
                        b.hit(r + i, T_HAT, HAT, vol(v));
                    }
                }
                b.hit(r + 2, T_SLEIGH, SLEIGH, vol(18));
                b.hit(r + 6, T_SLEIGH, SLEIGH, vol(18), EXTENDED, 0x93);
                break;
            case Drums::NONE:
                break;
        }
        if (fill_bar) {
            // A snare run into the next turn, rising in volume.
            const int rows[] = {1, 2, 3, 4, 5, 6, 7};
            int v = 20;
            for (int i : rows) {
                b.hit(r + i, T_SNARE, SNARE, vol(v));
                v += 4;
            }
        }
    }
}

// Broken chords on the chip, each beat one note and its octave with an arpeggio of the chord's
// shape. Only the first note names the instrument: the others keep the held envelope, the
// volume and the panning, which the volume column swings from side to side bar by bar.
void chip_arps(Builder& b, const std::array<const Chord*, 16>& chords, int volume) {
    for (int beat = 0; beat < 16; ++beat) {
        const Chord& chord = *chords[beat];
        int base = chord.pad[0] + 12;
        int third = (chord.pad[1] - chord.pad[0] + 12) % 12;
        int fifth = (chord.pad[2] - chord.pad[0] + 12) % 12;
        uint8_t shape = uint8_t(third << 4 | fifth);
        int row = beat * BEAT;
        b.play(row, T_CHIP, base, beat ? 0 : CHIP, 0, ARPEGGIO, shape);
        b.effect(row + 1, T_CHIP, ARPEGGIO, shape);
        b.play(row + 2, T_CHIP, base + 12, 0, 0, ARPEGGIO, shape);
        b.effect(row + 3, T_CHIP, ARPEGGIO, shape);
    }
    for (int r = 0; r < ROWS; ++r) {
        bool out = (r % BAR < BEAT) == ((r / BAR) % 2 == 0);
        b.at(r, T_CHIP).volume = uint8_t(out ? 0xE3 : 0xD3);
    }
    b.at(0, T_CHIP).volume = vol(volume);
    // The held envelope would keep the last note ringing into the next turn.
    b.off(63, T_CHIP);
}

// ---- Sections ---------------------------------------------------------------------------

struct NextTune {
    int track;
    uint8_t instrument;
    int octave_shift;
    int volume;
    int key;
};

// The upbeat of the next turn, at the end of the pattern before it.
void add_pickup(SongPattern& p, const NextTune& next) {
    NoteCell& c = p.at(PICKUP_ROW, next.track);
    c.note = uint8_t(PICKUP_NOTE + 12 * next.octave_shift + next.key);
    c.instrument = next.instrument;
    c.volume = vol(next.volume);
}

const std::array<const Chord*, 16> intro_chords = {&F_MAJ, &F_MAJ, &F_MAJ, &F_MAJ, &BB_MAJ, &BB_MAJ,
                                                   &F_MAJ, &F_MAJ, &G_MIN, &G_MIN, &C_7,    &C_7,
                                                   &F_MAJ, &F_MAJ, &C_7,   &C_7};

void intro(Builder& b) {
    pad_chords(b, intro_chords, 12, true);
    // The pad swells in over the first two bars.
    for (int r = 1; r < 16; r += 2) b.at(r, T_PAD1 + r / 2 % 3).volume = 0x71;
    // A music-box figure on the celesta in eighths, the chord rising through each bar, louder
    // over the first two bars.
    for (int row = 0; row < ROWS; row += 2) {
        const Chord& chord = *intro_chords[row / BEAT];
        const int figure[] = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12,
                              chord.pad[0] + 24};
        b.play(row, T_MELODY2, figure[row / 2 % 4], CELESTA, vol(row < 16 ? 20 + row : 34));
    }
    for (int bar = 0; bar < 8; ++bar) {
        int v = 10 + 2 * bar;
        b.hit(bar * BAR, T_SLEIGH, SLEIGH, vol(v), EXTENDED, 0x93);
        b.hit(bar * BAR + 4, T_SLEIGH, SLEIGH, vol(v), EXTENDED, 0x93);
        // The ring drifts right between the shakes.
        b.effect(bar * BAR + 1, T_SLEIGH, PAN_SLIDE, 0x06);
        b.effect(bar * BAR + 5, T_SLEIGH, PAN_SLIDE, 0x06);
    }
    bass_line(b, intro_chords, BassStyle::HALF_NOTES, 40);
    // A snare roll into the first verse, a little louder at each retrigger.
    for (int r = 56; r < 62; ++r) {
        b.hit(r, T_SNARE, SNARE, vol(12 + 4 * (r - 56)), MULTI_RETRIG, 0xB3);
    }
}

void verse_one(Builder& b) {
    melody(b, T_MELODY2, CELESTA, 1, 44);
    pad_chords(b, verse_chords, 24);
    bass_line(b, verse_chords, BassStyle::HALF_NOTES, 44);
    drums(b, Drums::LIGHT, false);
}

void verse_lead(Builder& b, bool bells_harmony, bool fill) {
    melody(b, T_LEAD, LEAD, 0, 48, Tune::FULL, LongNotes::VIBRATO);
    echo(b, CELESTA, 1, 22);
    if (bells_harmony) harmony(b, BELLS, 1, 30);
    pad_chords(b, verse_chords, 20);
    bass_line(b, verse_chords, BassStyle::POLKA, 48);
    drums(b, Drums::POLKA, fill);
}

void interlude(Builder& b) {
    // The tune on the bells an octave up, the chip arpeggios swinging across the stereo field.
    melody(b, T_MELODY2, BELLS, 1, 40);
    chip_arps(b, verse_chords, 26);
    pad_chords(b, verse_chords, 18);
    bass_line(b, verse_chords, BassStyle::POLKA, 46);
    drums(b, Drums::POLKA, true);
}

// A quiet turn: the lead glides from note to note by tone portamento, its long notes fade with
// volume slides, and the first two bars are played twice through a pattern loop.
void breakdown(Builder& b) {
    bool first = true;
    for (const Cell& c : verse_tune) {
        if (c.row == PICKUP_ROW) continue;
        if (first) {
            b.play(c.row, T_LEAD, c.note, LEAD, vol(36));
            first = false;
        } else {
            // Each note restores the volume that the fades below take away.
            b.play(c.row, T_LEAD, c.note, 0, vol(36), TONE_PORTA, 0x0C);
        }
        if (c.length > 2) {
            // Held notes fade: volume-column slides on the first, tone portamento with volume
            // slide on the second.
            for (int r = c.row + 1; r < c.row + c.length; ++r) {
                if (c.row < 32) {
                    b.at(r, T_LEAD).volume = 0x61;
                } else {
                    b.effect(r, T_LEAD, TONE_PORTA_SLIDE, 0x01);
                }
            }
        }
    }
    b.effect(61, T_LEAD, KEY_OFF_EFFECT, 0);
    pad_chords(b, verse_chords, 24);
    bass_line(b, verse_chords, BassStyle::HALF_NOTES, 42);
    drums(b, Drums::HALF_TIME, false);
    // Celesta answers on the held notes, fading with a volume slide.
    b.play(26, T_MELODY2, note(6, F), CELESTA, vol(30), VOLUME_SLIDE, 0x02);
    b.play(28, T_MELODY2, note(6, C), CELESTA, 0, VOLUME_SLIDE, 0x02);
    b.play(58, T_MELODY2, note(5, A), CELESTA, vol(30), VOLUME_SLIDE, 0x02);
    b.play(60, T_MELODY2, note(5, F), CELESTA, 0, VOLUME_SLIDE, 0x02);
}

// The tune on the chip with octave arpeggios on its long notes, over half-time drums.
void chip_verse(Builder& b) {
    for (const Cell& c : verse_tune) {
        if (c.row == PICKUP_ROW) continue;
        b.play(c.row, T_CHIP, c.note, CHIP, vol(40));
        if (c.length > 2) {
            for (int r = c.row; r < c.row + c.length - 1; ++r) b.effect(r, T_CHIP, ARPEGGIO, 0x0C);
            b.off(c.row + c.length - 1, T_CHIP);
        }
    }
    harmony(b, CELESTA, 1, 26);
    pad_chords(b, verse_chords, 24);
    bass_line(b, verse_chords, BassStyle::POLKA, 44);
    drums(b, Drums::HALF_TIME, true);
}

// Builds toward the key change: the first half of the tune on the bells, the second on the
// lead, then a rising chip sweep over a snare roll that doubles its pace in the last bar.
void build_up(Builder& b) {
    melody(b, T_MELODY2, BELLS, 1, 40, Tune::FIRST_HALF);
    melody(b, T_LEAD, LEAD, 0, 40, Tune::SECOND_HALF, LongNotes::VIBRATO);
    pad_chords(b, verse_chords, 24);
    bass_line(b, verse_chords, BassStyle::POLKA, 46);
    drums(b, Drums::POLKA, false);
    for (int r = 48; r < 64; ++r) {
        b.at(r, T_SNARE) = NoteCell{};
        b.at(r, T_HAT) = NoteCell{};
    }
    for (int r = 48; r < 56; ++r) b.hit(r, T_SNARE, SNARE, vol(16 + 2 * (r - 48)));
    for (int r = 56; r < 62; ++r) {
        b.hit(r, T_SNARE, SNARE, vol(32 + 2 * (r - 56)), MULTI_RETRIG, 0x93);
    }
    // Chip rising through most of an octave while it swells.
    b.play(48, T_CHIP, note(4, C), CHIP, vol(4), PORTA_UP, 0x02);
    for (int r = 49; r < 62; ++r) {
        b.effect(r, T_CHIP, PORTA_UP, 0);
        if (r % 2) b.at(r, T_CHIP).volume = 0x71;
    }
    b.off(62, T_CHIP);
}

// The last turn: the first half of the tune in G on the celesta and the lead, then D7 turns
// to G minor and C7, and the song starts again in F. The last bar slows down.
const std::array<const Chord*, 16> outro_chords = {&F_MAJ, &F_MAJ, &F_MAJ, &F_MAJ, &F_MAJ, &G_MIN,
                                                   &C_MAJ, &C_7,   &G_MIN, &G_MIN, &G_MIN, &G_MIN,
                                                   &C_7,   &C_7,   &C_7,   &C_7};

void outro(Builder& b) {
    Builder g{b.p, 2};
    melody(g, T_MELODY2, CELESTA, 1, 40, Tune::FIRST_HALF);
    echo(g, CELESTA, 1, 18, Tune::FIRST_HALF);
    melody(g, T_LEAD, LEAD, 0, 30, Tune::FIRST_HALF, LongNotes::VIBRATO_FADING);
    pad_chords(g, outro_chords, 22, false, 0, 8);
    pad_chords(b, outro_chords, 22, false, 8, 16);
    bass_line(g, outro_chords, BassStyle::HALF_NOTES, 40, 0, 8);
    bass_line(b, outro_chords, BassStyle::HALF_NOTES, 40, 8, 16);
    drums(b, Drums::LIGHT, false);
    // Celesta over G minor and C7.
    const Cell line[] = {{32, note(5, D), 4},  {36, note(5, Bb), 4}, {40, note(5, G), 4},
                         {44, note(5, D), 4},  {48, note(5, E), 4},  {52, note(5, G), 4},
                         {56, note(5, Bb), 4}, {60, note(6, C), 2}};
    for (const Cell& c : line) b.play(c.row, T_ECHO, c.note, CELESTA, vol(30));
    b.effect(56, T_ECHO, SPEED, 104);
    b.effect(60, T_ECHO, SPEED, 96);
}

// A track whose cells at all of `rows` carry no effect.
int free_track(SongPattern& p, std::initializer_list<int> rows) {
    for (int t = 0; t < p.channels; ++t) {
        bool free = true;
        for (int r : rows) free = free && p.at(r, t).effect == 0 && p.at(r, t).param == 0;
        if (free) return t;
    }
    fail("no free effect column");
}

void put_effect(SongPattern& p, int track, uint8_t effect, uint8_t param) {
    p.at(0, track).effect = effect;
    p.at(0, track).param = param;
}

}  // namespace

Song compose_song() {
    Song song;
    song.name = "Yolochka (Bekman)";
    song.channel_count = TRACK_COUNT;
    song.flags = 1;  // linear frequency table
    song.speed = 6;
    song.bpm = 112;
    song.instruments = make_instruments();

    struct Section {
        void (*build)(Builder&);
        int key;
        NextTune tune;  // how the turn starts, for the upbeat before it
    };
    const int G_KEY = 2;
    const Section sections[] = {
        {intro, 0, {}},
        {verse_one, 0, {T_MELODY2, CELESTA, 1, 44, 0}},
        {[](Builder& b) { verse_lead(b, false, true); }, 0, {T_LEAD, LEAD, 0, 48, 0}},
        {interlude, 0, {T_MELODY2, BELLS, 1, 40, 0}},
        {[](Builder& b) { verse_lead(b, true, false); }, 0, {T_LEAD, LEAD, 0, 48, 0}},
        {breakdown, 0, {T_LEAD, LEAD, 0, 36, 0}},
        {chip_verse, 0, {T_CHIP, CHIP, 0, 40, 0}},
        {build_up, 0, {T_MELODY2, BELLS, 1, 40, 0}},
        {[](Builder& b) { verse_lead(b, true, true); }, G_KEY, {T_LEAD, LEAD, 0, 48, G_KEY}},
        {interlude, G_KEY, {T_MELODY2, BELLS, 1, 40, G_KEY}},
        {[](Builder& b) { verse_lead(b, true, true); }, G_KEY, {T_LEAD, LEAD, 0, 48, G_KEY}},
        {outro, 0, {T_MELODY2, CELESTA, 1, 40, G_KEY}},
    };
    const int count = int(std::size(sections));
    const int restart = 1;
    for (int i = 0; i < count; ++i) {
        Builder b{song.add_pattern(ROWS), sections[i].key};
        sections[i].build(b);
        song.orders.push_back(uint8_t(i));
    }
    for (int i = 0; i < count; ++i) {
        int next = i + 1 < count ? i + 1 : restart;
        add_pickup(song.patterns[i], sections[next].tune);
    }
    // The tempo is set where the song starts and where it starts again (the outro slows down).
    for (int i : {0, restart}) {
        SongPattern& p = song.patterns[i];
        put_effect(p, free_track(p, {0}), SPEED, uint8_t(song.speed));
        put_effect(p, free_track(p, {0}), SPEED, uint8_t(song.bpm));
    }
    // The breakdown plays its first two bars twice.
    SongPattern& quiet = song.patterns[5];
    int track = free_track(quiet, {0, 15});
    put_effect(quiet, track, EXTENDED, 0x60);
    quiet.at(15, track).effect = EXTENDED;
    quiet.at(15, track).param = 0x61;
    song.restart_position = restart;
    return song;
}

}  // namespace summer
