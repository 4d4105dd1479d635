/* The JavaScript module reads the library's records from WebAssembly memory at these offsets
 * (library.js): a change to the header that moves them fails the web build here. */
#include <stddef.h>

#include "yolka/yolka.h"

/* Every check here is settled while compiling and leaves no code or data in the module; a false
   one stops the build with its string as the message. The pointer size comes first, so a 64-bit
   build is refused on that ground whatever the record checks find. */
_Static_assert(sizeof(void*) == 4, "the module reads 32-bit pointers");
_Static_assert(sizeof(yolka_options) == 8, "yolka_options");
_Static_assert(offsetof(yolka_options, repeat_count) == 4, "yolka_options");

/* The message names only the record, so the failing line tells which field moved. */
_Static_assert(offsetof(yolka_song_info, title) == 0, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, tracker) == 4, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, channels) == 8, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, orders) == 12, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, restart_order) == 16, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, patterns) == 20, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, instruments) == 24, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, samples) == 28, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, frequency_table) == 32, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, initial_speed) == 36, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, initial_bpm) == 40, "yolka_song_info");
/* The step here is eight bytes, from 40 to 48, so a reader counting on four-byte steps would look
   at 44 and miss this field. */
_Static_assert(offsetof(yolka_song_info, pass_ms) == 48, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, duration_ms) == 56, "yolka_song_info");
_Static_assert(offsetof(yolka_song_info, sample_rate) == 64, "yolka_song_info");
/* The size also guards additions after the last checked field, which move no offset. */
_Static_assert(sizeof(yolka_song_info) == 72, "yolka_song_info");

_Static_assert(offsetof(yolka_position, order) == 0, "yolka_position");
_Static_assert(offsetof(yolka_position, pattern) == 4, "yolka_position");
_Static_assert(offsetof(yolka_position, row) == 8, "yolka_position");
_Static_assert(offsetof(yolka_position, tick) == 12, "yolka_position");
_Static_assert(offsetof(yolka_position, speed) == 16, "yolka_position");
_Static_assert(offsetof(yolka_position, bpm) == 20, "yolka_position");
/* From here time_ms and frame are eight bytes apart from their successors: 24, 32, 40. */
_Static_assert(offsetof(yolka_position, time_ms) == 24, "yolka_position");
_Static_assert(offsetof(yolka_position, frame) == 32, "yolka_position");
_Static_assert(offsetof(yolka_position, pass) == 40, "yolka_position");
_Static_assert(offsetof(yolka_position, ended) == 44, "yolka_position");
_Static_assert(sizeof(yolka_position) == 48, "yolka_position");

/* Five bytes with no padding set the stride of consecutive cells: cell 3 starts at byte 15, and
   its volume is at 17. */
_Static_assert(sizeof(yolka_cell) == 5, "yolka_cell");
_Static_assert(offsetof(yolka_cell, instrument) == 1, "yolka_cell");
_Static_assert(offsetof(yolka_cell, volume) == 2, "yolka_cell");
_Static_assert(offsetof(yolka_cell, effect) == 3, "yolka_cell");
_Static_assert(offsetof(yolka_cell, parameter) == 4, "yolka_cell");
